// The backend's one window procedure: who hears which message, what an
// exception from a handler becomes, class registration, and objects that
// go in the middle of their own messages.
#include "backend/win32/window_base.h"

#include <gtest/gtest.h>

#include "backend/win32/win.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/win32/canvas_gdi.h"
#include "backend/win32/hot_keys.h"
#include "backend/win32/window_extras.h"
#include "platform/form.h"
#include "win32/win_test_env.h"

namespace brek {
namespace {

// Sends and posts messages to real windows and checks what reaches the objects behind them. A
// ProbeWindow appends what its handler gets to a vector the fixture owns, so the record outlives
// the window. The fixture points BREKMOOR_EVENT_LOG at a temporary file, and the tests compare its
// lines with the exceptions their handlers threw. The first tests use the probe for ownership,
// registration and destruction in mid-message; the later ones ask the same of forms, posted tasks
// and watched keys. A message sent to a window of this thread is handled before SendMessageA
// returns, while a posted one needs the pump.
constexpr UINT kPoke = WM_APP + 7;

// A window that records what it hears and does what a test asks on kPoke.
class ProbeWindow final : public win32::WindowBase<ProbeWindow> {
 public:
  static constexpr char kWindowClass[] = "BrekmoorProbeWindow";

  struct Heard {
    UINT msg;
    HWND window;    // Hwnd() at the time
    LONG_PTR user;  // the window's user data at the time
  };

  // Messages arrive while CreateOwnWindow is still running, so m_heard and throwFor must hold
  // their values before the constructor's body starts.
  explicit ProbeWindow(std::vector<Heard>* heard) : m_heard(heard) {
    CreateOwnWindow(0, WS_POPUP, 10, 10, 60, 40, nullptr, nullptr, "probe");
  }
  ProbeWindow(const ProbeWindow&) = delete;
  ProbeWindow& operator=(const ProbeWindow&) = delete;
  // This body runs before the base class is torn down, so a message that still reached the handler
  // during that teardown would be recorded after the marker.
  ~ProbeWindow() { m_heard->push_back({0, nullptr, 0}); }  // marks where the object went

  // What kPoke does; kept by the test, since it may destroy this object.
  const std::function<LRESULT()>* onPoke = nullptr;
  // Zero stands for no message, so WM_NULL, whose value is 0, cannot be chosen.
  UINT throwFor = 0;  // the handler throws for this message
  using WindowBase::DestroyOwnWindow;

 private:
  // The base calls the private HandleMessage on the derived type.
  friend WindowBase;
  // Records before it throws or pokes, so a message that fails still leaves its entry. A poke may
  // delete this object, so its result is returned at once and no member is touched after the call.
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    m_heard->push_back({msg, Hwnd(), GetWindowLongPtrA(Hwnd(), GWLP_USERDATA)});
    if (throwFor != 0 && msg == throwFor) throw std::runtime_error("handler failed");
    if (msg == kPoke && onPoke) return (*onPoke)();
    return DefaultHandling(msg, wParam, lParam);
  }

  std::vector<Heard>* m_heard;
};

std::size_t CountOf(const std::vector<ProbeWindow::Heard>& heard, UINT msg) {
  std::size_t n = 0;
  for (const auto& h : heard) n += h.msg == msg;
  return n;
}

class WindowBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WinTestApp();
    char dir[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    m_logPath = std::string(dir) + "brekmoor_window_base_events.log";
    // Lines left by a run that never reached TearDown would be read as this test's own.
    std::remove(m_logPath.c_str());
    SetEnvironmentVariableA("BREKMOOR_EVENT_LOG", m_logPath.c_str());
  }
  void TearDown() override {
    // A null value removes the variable, so later tests do not log to this file.
    SetEnvironmentVariableA("BREKMOOR_EVENT_LOG", nullptr);
    std::remove(m_logPath.c_str());
  }
  // A file that was never written gives an empty list, because getline fails at once on a stream
  // that did not open.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(m_logPath);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string m_logPath;
  // A fixture member, so it is still there when a probe held by the test body writes its marker on
  // the way out.
  std::vector<ProbeWindow::Heard> heard;
};

TEST_F(WindowBaseTest, TheObjectOwnsItsWindowFromNcCreateUntilNcDestroy) {
  auto probe = std::make_unique<ProbeWindow>(&heard);
  const HWND hwnd = probe->Hwnd();
  ASSERT_NE(hwnd, nullptr);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front().msg, static_cast<UINT>(WM_NCCREATE)) << "the first message reaches the object";
  // WM_NCCREATE is among these, so the handle and the user data have to be stored before the
  // handler first runs; waiting for the create call to return would be too late.
  for (const auto& h : heard) {
    EXPECT_EQ(h.window, hwnd);
    EXPECT_EQ(h.user, reinterpret_cast<LONG_PTR>(probe.get()));
  }
  EXPECT_EQ(CountOf(heard, WM_CREATE), 1u);

  // Destroyed from outside: the object hears WM_DESTROY, not WM_NCDESTROY,
  // and lets go of the handle.
  heard.clear();
  DestroyWindow(hwnd);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(CountOf(heard, WM_DESTROY), 1u);
  EXPECT_EQ(CountOf(heard, WM_NCDESTROY), 0u);
  EXPECT_EQ(probe->Hwnd(), nullptr);
  heard.clear();
  probe.reset();
  // The one entry is the destructor's marker.
  ASSERT_EQ(heard.size(), 1u) << "the object's going sends nothing to a window that is gone";
}

TEST_F(WindowBaseTest, TheClassIsRegisteredOnceForEveryObject) {
  ProbeWindow a(&heard);
  ProbeWindow b(&heard);
  ASSERT_TRUE(a.Hwnd() && b.Hwnd());
  EXPECT_NE(a.Hwnd(), b.Hwnd());
  // The atom identifies a registered class, so equal atoms mean one registration behind both
  // windows.
  EXPECT_EQ(GetClassLongPtrA(a.Hwnd(), GCW_ATOM), GetClassLongPtrA(b.Hwnd(), GCW_ATOM));
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), ProbeWindow::kWindowClass, &wc));
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(wc.lpfnWndProc), GetWindowLongPtrA(a.Hwnd(), GWLP_WNDPROC));
  EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_ARROW)) << "the arrow unless the class says otherwise";
}

TEST_F(WindowBaseTest, AnExceptionFromTheHandlerIsLoggedAndTheMessageGetsTheDefaultHandling) {
  ProbeWindow probe(&heard);
  // The default answer to this message is the number of characters copied without the terminator,
  // 5 for "probe", so a message that was merely swallowed would show.
  probe.throwFor = WM_GETTEXT;
  char text[32] = {};
  // The default handling answers with the caption the handler never gave.
  EXPECT_EQ(SendMessageA(probe.Hwnd(), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 5);
  EXPECT_STREQ(text, "probe");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"BrekmoorProbeWindow: handler failed"}));

  // The window goes on as before.
  probe.throwFor = 0;
  const std::function<LRESULT()> poke = [] { return LRESULT{17}; };
  probe.onPoke = &poke;
  EXPECT_EQ(SendMessageA(probe.Hwnd(), kPoke, 0, 0), 17);
  // Still the line from the first failure: a handler that returns normally logs nothing.
  EXPECT_EQ(LogLines().size(), 1u);
}

// In both cases the object is deleted inside its own handler, yet the 5 must come out of
// SendMessageA. The window procedure therefore has to pass the result on without going back to the
// object.
TEST_F(WindowBaseTest, TheObjectMayGoInTheMiddleOfItsOwnMessage) {
  struct Case {
    const char* name;
    bool destroyWindowFirst;
  };
  const Case cases[] = {
      {"the object goes, taking its window", false},
      {"the window goes, then the object", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    auto probe = std::make_unique<ProbeWindow>(&heard);
    const HWND hwnd = probe->Hwnd();
    const std::function<LRESULT()> poke = [&] {
      if (c.destroyWindowFirst) probe->DestroyOwnWindow();
      probe.reset();
      return LRESULT{5};
    };
    probe->onPoke = &poke;
    EXPECT_EQ(SendMessageA(hwnd, kPoke, 0, 0), 5);
    EXPECT_EQ(probe, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    // With the window destroyed first, the living object hears WM_DESTROY once. With the object
    // gone first, the window falls after the derived part has ended, so the handler must hear
    // nothing.
    EXPECT_EQ(CountOf(heard, WM_DESTROY), c.destroyWindowFirst ? 1u : 0u);
    EXPECT_EQ(heard.back().msg, 0u) << "nothing reached the object after it went";
  }
  EXPECT_TRUE(LogLines().empty());
}

// A portable form whose handlers throw, as a core bug would.
class ThrowingEvents final : public plat::FormEvents {
 public:
  int closes = 0;
  // Counts before throwing, so a call that failed can be told from no call. The flag is left as
  // the caller set it.
  void OnQueryClose(bool&) override {
    ++closes;
    throw std::logic_error("close handler failed");
  }
};

TEST_F(WindowBaseTest, ACloseWhoseHandlerFailsKeepsTheWindowForItsOwner) {
  ThrowingEvents events;
  plat::FormOptions options;
  options.clientSize = {200, 100};
  auto form = test::WinTestApp().CreateForm(options, &events);
  const HWND hwnd = reinterpret_cast<HWND>(form->Handle());
  SendMessageA(hwnd, WM_CLOSE, 0, 0);
  SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);  // the default handling turns it into WM_CLOSE
  EXPECT_EQ(events.closes, 2);
  EXPECT_TRUE(IsWindow(hwnd)) << "the default handling would have destroyed it under its owner";
  EXPECT_EQ(LogLines(), (std::vector<std::string>(2, "BrekmoorForm: close handler failed")));
  form.reset();
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowBaseTest, AFormsThrowingHandlerEndsInOneLogLineAndTheFormGoesOn) {
  plat::FormOptions options;
  options.clientSize = {200, 100};
  auto form = test::WinTestApp().CreateForm(options, nullptr);
  int clicks = 0;
  plat::ChildEvents events;
  events.click = [&] {
    ++clicks;
    throw std::logic_error("click handler failed");
  };
  auto child = form->AddPicture({10, 10, 40, 40}, 1, Rgb(255, 255, 255), std::move(events));
  const HWND picture = reinterpret_cast<HWND>(child->Handle());
  ASSERT_NE(picture, nullptr);
  // The second click shows that the first exception left no pressed state behind to block it. The
  // point (5, 5) is in the picture's own client coordinates.
  for (int i = 0; i < 2; ++i) {
    SendMessageA(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(picture, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }
  EXPECT_EQ(clicks, 2);
  std::size_t lines = 0;
  // Looks for the text anywhere in the line, so neither the prefix nor other log lines affect the
  // count.
  for (const std::string& line : LogLines()) lines += line.find("click handler failed") != std::string::npos;
  EXPECT_EQ(lines, 2u);
  EXPECT_TRUE(IsWindow(picture));
  child.reset();
  form.reset();
}

TEST_F(WindowBaseTest, PostedTasksRunInOrderBehindTheBarrierAndUnrunOnesAreFreed) {
  win32::GdiGraphics graphics(GetModuleHandleA(nullptr));
  std::vector<int> ran;
  // Measures the task's lifetime: the count is 2 while the queue holds the lambda with its copy,
  // and 1 once that lambda is freed.
  auto held = std::make_shared<int>(0);
  {
    win32::WinWindowExtras extras(graphics);
    extras.Post([&] { ran.push_back(1); });
    extras.Post([&] {
      ran.push_back(2);
      throw std::runtime_error("task failed");
    });
    extras.Post([&] { ran.push_back(3); });
    EXPECT_TRUE(ran.empty()) << "posted work runs from the message loop";
    // Reaches 3 only if the task after the throwing one still runs; otherwise the pump gives up
    // after 2000 ms and the next check shows what did run.
    test::PumpUntil([&] { return ran.size() == 3; }, 2000);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"BrekmoorPostedTasks: task failed"}));

    // Nothing pumps messages between here and the end of the block, so this task is still waiting
    // when the queue goes.
    extras.Post([held, &ran] { ran.push_back(4); });
    EXPECT_EQ(held.use_count(), 2);
  }
  EXPECT_EQ(held.use_count(), 1) << "a task that never ran is freed with the queue";
  test::PumpUntilPostedRuns();  // a task still posted would have run before the mark
  EXPECT_EQ(ran.size(), 3u);
}

TEST_F(WindowBaseTest, AWindowKeyWhoseHandlerFailsIsLoggedAndTheNextPressStillArrives) {
  plat::FormOptions options;
  options.clientSize = {120, 80};
  auto form = test::WinTestApp().CreateForm(options, nullptr);
  win32::WinHotKeys keys;
  int pressed = 0;
  auto watch = keys.WatchKey(form->Handle(), plat::kVkF5, [&] {
    ++pressed;
    throw std::runtime_error("key handler failed");
  });
  const HWND hwnd = reinterpret_cast<HWND>(form->Handle());
  // Both presses are queued before the pump starts, so the second is already waiting when the
  // first one's handler throws.
  for (int i = 0; i < 2; ++i) PostMessageA(hwnd, WM_KEYDOWN, VK_F5, 0);
  test::PumpUntil([&] { return pressed == 2; }, 2000);
  EXPECT_EQ(pressed, 2);
  EXPECT_EQ(LogLines(), (std::vector<std::string>(2, "WindowKey: key handler failed")));
}

}  // namespace
}  // namespace brek
