// Several hooks on one window: CSubclass objects and cFormSubclass hooks
// stacked, removed in random orders while messages flow, alongside a hook
// set with SetWindowLongPtr by other code.
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "backend/win32/form_subclass.h"
#include "subclass_support.h"

namespace brek::win32::subclass_test {
namespace {

// Who saw kAsk, in order: a hook object's id with 'B'(efore) or 'A'(fter),
// or the window itself as id 0 with 'O'.
struct Seen {
  int id;
  char phase;
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_trace;

std::string Show(const std::vector<Seen>& v) {
  std::string s;
  for (const Seen& e : v) s += std::to_string(e.id) + e.phase + ' ';
  return s;
}

class SubclassSink : public ISubclassEvents {
 public:
  explicit SubclassSink(int id) : m_id(id) {}
  void WindowProc(bool bBefore, bool&, LRESULT&, HWND, UINT uMsg, WPARAM, LPARAM, LONG_PTR&) override {
    if (uMsg == kAsk) g_trace.push_back({m_id, bBefore ? 'B' : 'A'});
  }

 private:
  int m_id;
};

class FrameSink : public IFormSubclassEvents {
 public:
  explicit FrameSink(int id) : m_id(id) {}
  std::function<void(bool& bHandled, LRESULT& lReturn, WPARAM& wParam)> action;
  void MsgCome(bool bBefore, bool& bHandled, LRESULT& lReturn, HWND&, UINT& uMsg, WPARAM& wParam,
               LPARAM&) override {
    if (uMsg != kAsk) return;
    g_trace.push_back({m_id, bBefore ? 'B' : 'A'});
    if (action) action(bHandled, lReturn, wParam);
  }

 private:
  int m_id;
};

// One hook-owning object of the randomized test.
struct Owner {
  int id;
  std::unique_ptr<SubclassSink> subclassSink;
  std::unique_ptr<CSubclass> subclass;
  std::unique_ptr<FrameSink> frameSink;
  std::unique_ptr<cFormSubclass> frame;
};

class Stack {
 public:
  explicit Stack(HWND w, std::mt19937& rng) : m_w(w), m_rng(rng) {}

  void AddRandom() {
    const int id = m_nextId++;
    auto owner = std::make_unique<Owner>();
    owner->id = id;
    if (m_rng() % 2) {
      owner->subclassSink = std::make_unique<SubclassSink>(id);
      owner->subclass = std::make_unique<CSubclass>(owner->subclassSink.get());
      ASSERT_TRUE(owner->subclass->ssc_Subclass(m_w));
      owner->subclass->ssc_AddMsg(m_w, m_rng() % 2 ? ALL_MESSAGES : static_cast<std::int32_t>(kAsk),
                                  MSG_BEFORE_AFTER);
      m_hooks.push_back({id, true});
    } else {
      owner->frameSink = std::make_unique<FrameSink>(id);
      owner->frame = std::make_unique<cFormSubclass>(owner->frameSink.get());
      const int n = 1 + static_cast<int>(m_rng() % 2);  // each call adds a hook of its own
      for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(owner->frame->AddWindowMsgs(m_w));
        m_hooks.push_back({id, false});
      }
    }
    m_owners[id] = std::move(owner);
  }

  void RemoveRandom() {
    if (m_owners.empty()) return;
    auto it = m_owners.begin();
    std::advance(it, m_rng() % m_owners.size());
    Owner& o = *it->second;
    if (o.subclass) {
      switch (m_rng() % 3) {
        case 0:
          o.subclass->ssc_UnSubclass(m_w);
          break;
        case 1:
          o.subclass->ssc_Terminate();
          break;
        default:
          o.subclass.reset();
          break;
      }
    }
    o.frame.reset();
    std::erase_if(m_hooks, [&](const Hook& h) { return h.id == o.id; });
    m_owners.erase(it);
  }

  // What one kAsk must give: befores from the outermost hook inwards, the
  // window once, then afters from the innermost hook outwards.
  std::vector<Seen> Expected(const std::vector<int>& removedInWindow) const {
    std::vector<Seen> e;
    for (auto it = m_hooksAtSend.rbegin(); it != m_hooksAtSend.rend(); ++it) e.push_back({it->id, 'B'});
    e.push_back({0, 'O'});
    for (const Hook& h : m_hooksAtSend)
      if (h.subclass &&
          std::find(removedInWindow.begin(), removedInWindow.end(), h.id) == removedInWindow.end())
        e.push_back({h.id, 'A'});
    return e;
  }

  void Send(int step) {
    m_hooksAtSend = m_hooks;
    std::vector<int> removedInWindow;
    const unsigned what = m_rng() % 4;
    g_onOwnAsk = [&](HWND, WPARAM) {
      g_trace.push_back({0, 'O'});
      // Changes made while the message is in the window's procedure.
      if (what == 0 && !m_owners.empty()) {
        const std::size_t before = m_owners.size();
        const int victim = std::next(m_owners.begin(), m_rng() % m_owners.size())->first;
        RemoveId(victim);
        if (m_owners.size() < before) removedInWindow.push_back(victim);
      } else if (what == 1 && m_hooks.size() < 10) {
        AddRandom();  // outermost, after the message passed: sees nothing of it
      }
    };
    g_trace.clear();
    EXPECT_EQ(SendMessageA(m_w, kAsk, 0, 0), kOwnResult);
    g_onOwnAsk = nullptr;
    const auto expected = Expected(removedInWindow);
    EXPECT_EQ(g_trace, expected) << "step " << step << ": got " << Show(g_trace) << "want " << Show(expected);
  }

  void RemoveId(int id) {
    auto it = m_owners.find(id);
    if (it == m_owners.end()) return;
    it->second->subclass.reset();
    it->second->frame.reset();
    std::erase_if(m_hooks, [&](const Hook& h) { return h.id == id; });
    m_owners.erase(it);
  }

  std::size_t Hooks() const { return m_hooks.size(); }
  void Clear() {
    while (!m_owners.empty()) RemoveRandom();
  }

 private:
  struct Hook {
    int id;
    bool subclass;  // a CSubclass hook has an after phase
  };
  HWND m_w;
  std::mt19937& m_rng;
  int m_nextId = 1;
  std::map<int, std::unique_ptr<Owner>> m_owners;
  std::vector<Hook> m_hooks;  // installation order
  std::vector<Hook> m_hooksAtSend;
};

using StackingTest = SubclassFixture;

TEST_F(StackingTest, HooksRemovedInRandomOrdersLeaveEveryOtherHookAndTheWindowWorking) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    HWND w = Window();
    {
      Stack stack(w, rng);
      for (int step = 0; step < 150 && !HasFailure(); ++step) {
        const unsigned r = rng() % 3;
        if (r == 0 && stack.Hooks() < 8)
          stack.AddRandom();
        else if (r == 1)
          stack.RemoveRandom();
        stack.Send(step);
        if (stack.Hooks() == 0) {
          // No hook left: the record is out of the chain.
          EXPECT_EQ(ProcOf(w), OwnProc(w)) << "step " << step;
        }
      }
      stack.Clear();
    }
    EXPECT_EQ(ProcOf(w), OwnProc(w));
    g_trace.clear();
    EXPECT_EQ(SendMessageA(w, kAsk, 0, 0), kOwnResult);
    EXPECT_EQ(OwnCount(w, kAsk), 151u);
    DestroyWindow(w);
    g_own.clear();
    if (HasFailure()) break;
  }
}

TEST_F(StackingTest, FrameHookSeesEveryMessageBeforeTheWindowAndMayRewriteOrStopIt) {
  HWND w = Window();
  FrameSink sink(7);
  cFormSubclass frame(&sink);
  EXPECT_FALSE(frame.AddWindowMsgs(nullptr));
  ASSERT_TRUE(frame.AddWindowMsgs(w));
  EXPECT_FALSE(frame.DeleteWindowMsg(w));
  g_onOwnAsk = [](HWND, WPARAM) { g_trace.push_back({0, 'O'}); };

  g_trace.clear();
  EXPECT_EQ(SendMessageA(w, kAsk, 0, 0), kOwnResult);
  EXPECT_EQ(g_trace, (std::vector<Seen>{{7, 'B'}, {0, 'O'}}));

  // The rewritten parameter is what the window receives.
  sink.action = [](bool&, LRESULT&, WPARAM& wParam) { wParam = 1234; };
  g_own.clear();
  SendMessageA(w, kAsk, 1, 0);
  ASSERT_EQ(OwnCount(w, kAsk), 1u);
  EXPECT_EQ(g_own.back().wParam, 1234u);

  // Handled: the window's procedure is not called and lReturn is the result.
  sink.action = [](bool& bHandled, LRESULT& lReturn, WPARAM&) {
    bHandled = true;
    lReturn = -3;
  };
  g_trace.clear();
  EXPECT_EQ(SendMessageA(w, kAsk, 0, 0), -3);
  EXPECT_EQ(g_trace, (std::vector<Seen>{{7, 'B'}}));
}

TEST_F(StackingTest, FrameHookAndSubclassComeOffInEitherOrder) {
  for (bool frameFirst : {true, false}) {
    SCOPED_TRACE(frameFirst ? "frame hook removed first" : "subclass removed first");
    HWND w = Window();
    g_onOwnAsk = [](HWND, WPARAM) { g_trace.push_back({0, 'O'}); };
    SubclassSink subSink(1);
    FrameSink frameSink(2);
    auto sub = std::make_unique<CSubclass>(&subSink);
    ASSERT_TRUE(sub->ssc_Subclass(w));
    sub->ssc_AddMsg(w, kAsk, MSG_BEFORE_AFTER);
    auto frame = std::make_unique<cFormSubclass>(&frameSink);
    ASSERT_TRUE(frame->AddWindowMsgs(w));  // installed later: outermost
    g_trace.clear();
    SendMessageA(w, kAsk, 0, 0);
    EXPECT_EQ(g_trace, (std::vector<Seen>{{2, 'B'}, {1, 'B'}, {0, 'O'}, {1, 'A'}}));
    g_trace.clear();
    if (frameFirst) {
      frame.reset();
      SendMessageA(w, kAsk, 0, 0);
      EXPECT_EQ(g_trace, (std::vector<Seen>{{1, 'B'}, {0, 'O'}, {1, 'A'}}));
    } else {
      sub.reset();
      SendMessageA(w, kAsk, 0, 0);
      EXPECT_EQ(g_trace, (std::vector<Seen>{{2, 'B'}, {0, 'O'}}));
    }
    sub.reset();
    frame.reset();
    EXPECT_EQ(ProcOf(w), OwnProc(w));
  }
}

TEST_F(StackingTest, OriginalProcedureOfAnOuterHookRunsTheInnerHooks) {
  HWND w = Window();
  g_onOwnAsk = [](HWND, WPARAM) { g_trace.push_back({0, 'O'}); };
  SubclassSink inner(1), outer(2);
  CSubclass a(&inner), b(&outer);
  ASSERT_TRUE(a.ssc_Subclass(w));
  a.ssc_AddMsg(w, kAsk, MSG_BEFORE_AFTER);
  ASSERT_TRUE(b.ssc_Subclass(w));
  b.ssc_AddMsg(w, kAsk, MSG_BEFORE_AFTER);
  g_trace.clear();
  EXPECT_EQ(b.ssc_CallOrigWndProc(w, kAsk, 0, 0), kOwnResult);
  EXPECT_EQ(g_trace, (std::vector<Seen>{{1, 'B'}, {0, 'O'}, {1, 'A'}}));
  g_trace.clear();
  EXPECT_EQ(a.ssc_CallOrigWndProc(w, kAsk, 0, 0), kOwnResult);
  EXPECT_EQ(g_trace, (std::vector<Seen>{{0, 'O'}}));
}

// A hook that other code sets with SetWindowLongPtrA, keeping what it replaced.
WNDPROC g_rawKept = nullptr;
LRESULT CALLBACK RawHookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == kAsk) g_trace.push_back({9, 'R'});
  return CallWindowProcA(g_rawKept, hwnd, msg, wParam, lParam);
}
void RawHook(HWND w) {
  g_rawKept =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RawHookProc)));
}
void RawUnhook(HWND w) {
  SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_rawKept));
}

TEST_F(StackingTest, HookSetByOtherCodeAboveTheRecordKeepsTheChainWhenTheRecordEmpties) {
  HWND w = Window();
  g_onOwnAsk = [](HWND, WPARAM) { g_trace.push_back({0, 'O'}); };
  SubclassSink sink(1);
  auto sub = std::make_unique<CSubclass>(&sink);
  ASSERT_TRUE(sub->ssc_Subclass(w));
  sub->ssc_AddMsg(w, kAsk, MSG_BEFORE);
  RawHook(w);  // on top of the record
  sub.reset();
  // The record cannot leave the chain under the other hook: it passes on.
  g_trace.clear();
  EXPECT_EQ(SendMessageA(w, kAsk, 0, 0), kOwnResult);
  EXPECT_EQ(g_trace, (std::vector<Seen>{{9, 'R'}, {0, 'O'}}));
  Pump(250);  // past the record's quiet period, a time of the code's own
  g_trace.clear();
  EXPECT_EQ(SendMessageA(w, kAsk, 0, 0), kOwnResult);
  EXPECT_EQ(g_trace, (std::vector<Seen>{{9, 'R'}, {0, 'O'}}));
  // The other code puts the record back on top; its next message takes it out.
  RawUnhook(w);
  SendMessageA(w, kAsk, 0, 0);
  EXPECT_EQ(ProcOf(w), OwnProc(w));
}

TEST_F(StackingTest, HookSetByOtherCodeBelowTheRecordsHooksStaysInTheChain) {
  HWND w = Window();
  g_onOwnAsk = [](HWND, WPARAM) { g_trace.push_back({0, 'O'}); };
  RawHook(w);  // first, like the tray hook of the main window
  SubclassSink s1(1), s2(2);
  FrameSink f3(3);
  CSubclass a(&s1), b(&s2);
  auto frame = std::make_unique<cFormSubclass>(&f3);
  ASSERT_TRUE(a.ssc_Subclass(w));
  a.ssc_AddMsg(w, kAsk, MSG_BEFORE);
  ASSERT_TRUE(frame->AddWindowMsgs(w));
  ASSERT_TRUE(b.ssc_Subclass(w));
  b.ssc_AddMsg(w, kAsk, MSG_BEFORE);
  g_trace.clear();
  SendMessageA(w, kAsk, 0, 0);
  EXPECT_EQ(g_trace, (std::vector<Seen>{{2, 'B'}, {3, 'B'}, {1, 'B'}, {9, 'R'}, {0, 'O'}}));
  a.ssc_UnSubclass(w);  // innermost of ours first
  g_trace.clear();
  SendMessageA(w, kAsk, 0, 0);
  EXPECT_EQ(g_trace, (std::vector<Seen>{{2, 'B'}, {3, 'B'}, {9, 'R'}, {0, 'O'}}));
  frame.reset();
  b.ssc_UnSubclass(w);
  g_trace.clear();
  SendMessageA(w, kAsk, 0, 0);
  EXPECT_EQ(g_trace, (std::vector<Seen>{{9, 'R'}, {0, 'O'}}));
  EXPECT_EQ(ProcOf(w), reinterpret_cast<LONG_PTR>(&RawHookProc));
  RawUnhook(w);
  EXPECT_EQ(ProcOf(w), OwnProc(w));
}

// Other code that hooked first and puts back what it kept while hooks of
// the service sit above it (the main window's tray hook comes off before the
// frame hook) cuts the record out of the chain: the record is let go when its
// last hook goes, and goes back on top when a new hook comes.
TEST_F(StackingTest, RecordCutOutByOtherCodeIsLetGoOrComesBackOnTop) {
  for (bool newHookComes : {false, true}) {
    SCOPED_TRACE(newHookComes ? "a new hook comes" : "the last hook goes");
    HWND w = Window();
    g_onOwnAsk = [](HWND, WPARAM) { g_trace.push_back({0, 'O'}); };
    SubclassSink s1(1), s2(2);
    CSubclass a(&s1), b(&s2);
    RawHook(w);
    ASSERT_TRUE(a.ssc_Subclass(w));
    a.ssc_AddMsg(w, kAsk, MSG_BEFORE);
    RawUnhook(w);  // the window's own procedure again: the record is out
    g_trace.clear();
    SendMessageA(w, kAsk, 0, 0);
    EXPECT_EQ(g_trace, (std::vector<Seen>{{0, 'O'}}));
    if (newHookComes) {
      ASSERT_TRUE(b.ssc_Subclass(w));
      b.ssc_AddMsg(w, kAsk, MSG_BEFORE);
      g_trace.clear();
      SendMessageA(w, kAsk, 0, 0);
      EXPECT_EQ(g_trace, (std::vector<Seen>{{2, 'B'}, {1, 'B'}, {0, 'O'}}));
      b.ssc_UnSubclass(w);
    }
    a.ssc_UnSubclass(w);
    EXPECT_EQ(ProcOf(w), OwnProc(w));
    EXPECT_TRUE(PumpUntil([&] { return subclass_detail::LiveWindowRecords() == m_windows0; }, 2000));
    g_trace.clear();
    EXPECT_EQ(SendMessageA(w, kAsk, 0, 0), kOwnResult);
    EXPECT_EQ(g_trace, (std::vector<Seen>{{0, 'O'}}));
  }
}

}  // namespace
}  // namespace brek::win32::subclass_test
