// What a screen reader finds of the drawn tab strip and the skinned buttons
// under Wine: the client objects their windows answer through MSAA
// (AccessibleObjectFromWindow), the actions taken through them, and the
// window events their changes raise.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "backend/win32/button_host.h"
#include "backend/win32/canvas_gdi.h"
#include "backend/win32/handles.h"
#include "backend/win32/text.h"
#include "strip_form.h"
#include "tabstrip/tab_item.h"
#include "win_test_env.h"

namespace brek::test {
namespace {

using win32::ComPtr;

// MSAA takes its child as a VARIANT holding a VT_I4 id. Id 0 (CHILDID_SELF) is the object itself
// and the tabs count from 1, so the tab at strip index 0 is child 1 in these tests.
VARIANT Child(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// Gives an empty pointer instead of failing the test, so a caller has to check the result before
// dereferencing it.
ComPtr<IAccessible> ClientObject(HWND hwnd) {
  ComPtr<IAccessible> object;
  if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        object.PutVoid())))
    object.Forget();
  return object;
}

// A text the object answers of a child; "<none>" when it answers none.
std::string TextOf(IAccessible& object, HRESULT (STDMETHODCALLTYPE IAccessible::*getter)(VARIANT, BSTR*),
                   long child) {
  BSTR text = nullptr;
  // The comparison is with S_OK itself, not SUCCEEDED: S_FALSE is a success code by which an
  // accessible object says it has no such text.
  if ((object.*getter)(Child(child), &text) != S_OK || !text) return "<none>";
  const std::string utf8 = win32::WideToUtf8(text);
  // The caller owns a returned BSTR, so it is copied to UTF-8 first and then freed here.
  SysFreeString(text);
  return utf8;
}

std::string Name(IAccessible& object, long child) {
  return TextOf(object, &IAccessible::get_accName, child);
}

std::string DefaultAction(IAccessible& object, long child) {
  return TextOf(object, &IAccessible::get_accDefaultAction, child);
}

// Gives -1 when the call fails or the role is no number, since MSAA also lets an object answer a
// role as a string.
long Role(IAccessible& object, long child) {
  VARIANT role;
  VariantInit(&role);
  if (object.get_accRole(Child(child), &role) != S_OK || role.vt != VT_I4) return -1;
  return role.lVal;
}

long State(IAccessible& object, long child) {
  VARIANT state;
  VariantInit(&state);
  if (object.get_accState(Child(child), &state) != S_OK || state.vt != VT_I4) return -1;
  return state.lVal;
}

long ChildCount(IAccessible& object) {
  long count = -1;
  return object.get_accChildCount(&count) == S_OK ? count : -1;
}

// What the strip's client object says of its tabs: names and selected ones.
std::vector<std::string> Tabs(IAccessible& object) {
  std::vector<std::string> tabs;
  // The count is read once, and ids run from 1 to it inclusive. A failed count is -1, which ends
  // the loop at once and gives an empty list.
  for (long id = 1, count = ChildCount(object); id <= count; ++id) {
    std::string tab = Name(object, id);
    // Deviations are written into the text, so comparing one list checks names, roles and
    // selection together: three tabs with the second selected read "Tab1", "Tab2 *", "Tab3".
    if (Role(object, id) != ROLE_SYSTEM_PAGETAB) tab += " (not a page tab)";
    if (State(object, id) & STATE_SYSTEM_SELECTED) tab += " *";
    tabs.push_back(tab);
  }
  return tabs;
}

using Tabs_ = std::vector<std::string>;

// Each test starts from a form with three tabs, the second selected, and the client object of the
// strip's window as a screen reader would get it.
class WinAccessibleStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    WinTestApp();
    CoInitialize(nullptr);
    form = std::make_unique<StripForm>(0);
    // Index 1 is child 2, the tab marked in the starting list.
    form->Strip().SetSelected(1);
    strip = form->host->Hwnd();
    object = ClientObject(strip);
    // A fatal failure here keeps the test body from running, but TearDown still runs.
    ASSERT_TRUE(object);
  }
  void TearDown() override {
    // The interface is released before CoUninitialize, which must come last. A test may already
    // have destroyed the form; resetting it again then does nothing.
    object.Reset();
    form.reset();
    CoUninitialize();
  }
  std::unique_ptr<StripForm> form;
  HWND strip = nullptr;
  ComPtr<IAccessible> object;
};

TEST_F(WinAccessibleStrip, TheStripIsAPageTabListOfItsTabsWithTheSelectedOneMarked) {
  EXPECT_EQ(Role(*object.Get(), CHILDID_SELF), ROLE_SYSTEM_PAGETABLIST);
  EXPECT_EQ(Tabs(*object.Get()), (Tabs_{"Tab1", "Tab2 *", "Tab3"}));
  // Compared as a whole value, not by mask, so a stray selected bit on either unselected tab fails
  // too.
  for (long id : {1L, 3L}) {
    EXPECT_EQ(State(*object.Get(), id), STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE) << id;
    EXPECT_EQ(DefaultAction(*object.Get(), id), "切换") << id;
  }
  // One selected tab is answered as a plain child id: index 1 gives 2.
  VARIANT selection;
  VariantInit(&selection);
  ASSERT_EQ(object->get_accSelection(&selection), S_OK);
  EXPECT_EQ(selection.vt, VT_I4);
  EXPECT_EQ(selection.lVal, 2);
  // The system's way of listing children finds the same three.
  VARIANT children[4];
  long got = 0;
  // Room for four is offered so that a surplus child would show in `got`. AccessibleChildren
  // answers S_FALSE when it finds fewer than asked for, hence SUCCEEDED and not S_OK.
  ASSERT_TRUE(SUCCEEDED(AccessibleChildren(object.Get(), 0, 4, children, &got)));
  ASSERT_EQ(got, 3);
  for (long i = 0; i < got; ++i) {
    EXPECT_EQ(children[i].vt, VT_I4) << i;
    EXPECT_EQ(children[i].lVal, i + 1) << i;
  }
  // The list itself is where the system puts the window.
  IDispatch* parent = nullptr;
  EXPECT_EQ(object->get_accParent(&parent), S_OK);
  EXPECT_TRUE(parent);
  // The parent comes back with a reference that the caller has to release.
  if (parent) parent->Release();
  // Child 4 is past the last tab, yet the null result pointer is what gets reported. With a valid
  // pointer the same id gives E_INVALIDARG.
  EXPECT_EQ(object->get_accName(Child(4), nullptr), E_POINTER);
  BSTR none = nullptr;
  EXPECT_EQ(object->get_accName(Child(4), &none), E_INVALIDARG);
}

// Also run at 150 % and 200 % (the scale suites run the WinDpi* tests).
class WinDpiAccessibleStrip : public WinAccessibleStrip {};

TEST_F(WinDpiAccessibleStrip, EachTabLiesWhereItIsDrawnAndAClickThereSelectsIt) {
  // Tab 2 is selected at the start, so going to 3 and then to 1 makes each click a real change.
  for (long id : {3L, 1L}) {
    long left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(object->accLocation(&left, &top, &width, &height, Child(id)), S_OK);
    // The drawn width is converted to device pixels, and one pixel is allowed for rounding.
    EXPECT_NEAR(width, Device(form->Strip().TabItems().Item(TabArg(std::int32_t(id - 1)))->Width()), 1) << id;
    EXPECT_NEAR(height, Device(25), 1) << "the flat strip's height, " << id;
    // The point lies a third across and half way down: a tab 90 by 24 at 100, 50 gives 130, 62.
    const POINT centre{left + width / 3, top + height / 2};
    VARIANT at;
    VariantInit(&at);
    ASSERT_EQ(object->accHitTest(centre.x, centre.y, &at), S_OK);
    EXPECT_EQ(at.vt, VT_I4);
    EXPECT_EQ(at.lVal, id);
    POINT client = centre;
    // accLocation and accHitTest use screen coordinates, while the click is given in the strip's
    // client coordinates.
    ScreenToClient(strip, &client);
    form->Click(client.x, client.y);
    EXPECT_EQ(form->Strip().Selected(), id - 1);
  }
}

TEST_F(WinAccessibleStrip, TheDefaultActionAndTakingTheSelectionSelectATabAsAPressDoes) {
  int changed = 0;
  form->Strip().TabChanged = [&] { ++changed; };
  // S_OK only says that the action was accepted. The selection changes later, in the message loop,
  // which is why each action here is followed by pumping.
  ASSERT_EQ(object->accDoDefaultAction(Child(3)), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return form->Strip().Selected() == 2; }, 3000));
  EXPECT_EQ(changed, 1) << "as a press";
  EXPECT_TRUE(Near(form->ContainerPixel(300, 100), kPageColours[2])) << "the tab's page in front";
  EXPECT_EQ(Tabs(*object.Get()), (Tabs_{"Tab1", "Tab2", "Tab3 *"}));
  ASSERT_EQ(object->accSelect(SELFLAG_TAKESELECTION, Child(1)), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return form->Strip().Selected() == 0; }, 3000));
  EXPECT_TRUE(Near(form->ContainerPixel(300, 100), kPageColours[0]));
  // The tab asked for is the one selected, though a tab before it closed
  // before the action ran.
  ASSERT_EQ(object->accDoDefaultAction(Child(2)), S_OK);
  // Child 2 was Tab2 when the action was asked for. With Tab1 closed, position 2 is Tab3, so an
  // action remembered by position would select the wrong tab.
  ASSERT_TRUE(form->Strip().CloseByAction(0));
  ASSERT_TRUE(PumpUntilPostedRuns());
  EXPECT_EQ(Tabs(*object.Get()), (Tabs_{"Tab2 *", "Tab3"}));
  ASSERT_EQ(object->accDoDefaultAction(Child(2)), S_OK);
  // Child 2 is now Tab3 at index 1. It is removed before any message is pumped, so the waiting
  // action finds its tab gone and Tab2 stays selected.
  form->Strip().TabItems().Remove(TabArg(std::int32_t{1}), true);
  ASSERT_TRUE(PumpUntilPostedRuns());
  EXPECT_EQ(Tabs(*object.Get()), (Tabs_{"Tab2 *"})) << "nothing happens for a tab closed meanwhile";
  EXPECT_EQ(object->accDoDefaultAction(Child(4)), E_INVALIDARG);
  // The list as a whole has no default action; only its tabs do.
  EXPECT_EQ(object->accDoDefaultAction(Child(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);
}

TEST_F(WinAccessibleStrip, ClosingAddingAndRenamingTabsShowAtOnce) {
  ASSERT_TRUE(form->Strip().CloseByAction(0));
  // Nothing is pumped between a change and the question, so the object has to answer from the
  // strip's present state.
  EXPECT_EQ(ChildCount(*object.Get()), 2);
  EXPECT_EQ(Tabs(*object.Get()), (Tabs_{"Tab2 *", "Tab3"}));
  form->pages.push_back(std::make_shared<ColourPage>(RGB(8, 8, 8)));
  form->Strip().TabItems().Add("Tab4", form->pages.back(), std::string("k4"));
  // Index 1 is the former Tab3, because Tab1 has been closed.
  form->Strip().SetItemCaption(TabArg(std::int32_t{1}), "Renamed");
  EXPECT_EQ(Tabs(*object.Get()), (Tabs_{"Tab2 *", "Renamed", "Tab4"}));
}

// The window events of the strip's client object, as a listening
// technology hears them.
std::vector<std::tuple<DWORD, long>>* g_heard = nullptr;
// The hook's callback gets no pointer of the caller's, so these two globals lead it to the
// listener.
HWND g_strip = nullptr;

// The hook covers the whole process, so events of other windows and of other parts of the strip's
// window are dropped here.
void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) noexcept {
  if (g_heard && hwnd == g_strip && object == OBJID_CLIENT) g_heard->emplace_back(event, child);
}

// Collects events from construction to destruction. Only one may exist at a time, because a second
// would take over the globals.
class Listener {
 public:
  explicit Listener(HWND strip) {
    g_strip = strip;
    g_heard = &heard;
    // The range from CREATE to NAMECHANGE also takes in DESTROY, SELECTION and STATECHANGE. An
    // out-of-context hook delivers through the message loop of the thread that set it, so events
    // arrive only while that thread pumps.
    m_hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_NAMECHANGE, nullptr, Heard,
                             GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  }
  ~Listener() {
    // Unhooked before the globals are cleared.
    if (m_hook) UnhookWinEvent(m_hook);
    g_heard = nullptr;
    g_strip = nullptr;
  }
  // The global holds the address of this object's own `heard`, which a copy would not share.
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  bool Hooked() const { return m_hook != nullptr; }
  // Waits for the event; what came before it is kept in `heard`.
  bool Hears(DWORD event, long child) {
    return PumpUntil(
        [&] {
          // The whole record is searched, so an event that arrived during an earlier wait still
          // counts. The order of events is not checked.
          for (const auto& e : heard)
            if (e == std::make_tuple(event, child)) return true;
          return false;
        },
        3000);
  }
  std::vector<std::tuple<DWORD, long>> heard;

 private:
  HWINEVENTHOOK m_hook = nullptr;
};

TEST_F(WinAccessibleStrip, ChangesRaiseTheMatchingWindowEvents) {
  Listener listener(strip);
  ASSERT_TRUE(listener.Hooked());
  form->pages.push_back(std::make_shared<ColourPage>(RGB(8, 8, 8)));
  form->Strip().TabItems().Add("Tab4", form->pages.back(), std::string("k4"));
  EXPECT_TRUE(listener.Hears(EVENT_OBJECT_CREATE, 4));
  form->Strip().SetItemCaption(TabArg(std::int32_t{2}), "Renamed");
  EXPECT_TRUE(listener.Hears(EVENT_OBJECT_NAMECHANGE, 3));
  // Index 3 is child 4. Tab2, child 2, loses the selection and reports a state change.
  ASSERT_TRUE(form->Strip().SelectByAction(3));
  EXPECT_TRUE(listener.Hears(EVENT_OBJECT_SELECTION, 4));
  EXPECT_TRUE(listener.Hears(EVENT_OBJECT_STATECHANGE, 2)) << "the tab that lost the selection";
  ASSERT_TRUE(form->Strip().CloseByAction(0));
  // The closed tab is reported by the id it had before closing. Out-of-context events arrive in
  // order, so waiting for this last one means that the earlier ones are in the record as well.
  EXPECT_TRUE(listener.Hears(EVENT_OBJECT_DESTROY, 1));
  // Only what changed was told: one creation, one name change, one removal.
  int creations = 0, renames = 0, removals = 0;
  for (const auto& [event, child] : listener.heard) {
    creations += event == EVENT_OBJECT_CREATE;
    renames += event == EVENT_OBJECT_NAMECHANGE;
    removals += event == EVENT_OBJECT_DESTROY;
  }
  EXPECT_EQ(std::make_tuple(creations, renames, removals), std::make_tuple(1, 1, 1));
}

TEST_F(WinAccessibleStrip, AnObjectHeldAfterTheStripIsGoneAnswersThatItIsNotConnected) {
  // The fixture's reference outlives the strip, as a screen reader's may.
  form.reset();
  long count = 0;
  EXPECT_EQ(object->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
  BSTR name = nullptr;
  EXPECT_EQ(object->get_accName(Child(1), &name), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(object->accDoDefaultAction(Child(1)), CO_E_OBJNOTCONNECTED);
}

// A plain top-level window for the controls.
LRESULT CALLBACK ControlsHostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class WinAccessibleControls : public ::testing::Test {
 protected:
  // The factory is built from the graphics, so `graphics` has to stay declared before `factory`.
  WinAccessibleControls() : graphics(GetModuleHandleA(nullptr)), factory(graphics) {}
  void SetUp() override {
    WinTestApp();
    CoInitialize(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = ControlsHostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BrekmoorAccessibleTestHost";
    // The class stays registered after the first test. Registering it again fails, and
    // CreateWindowExA uses the earlier registration.
    RegisterClassA(&wc);
    host = CreateWindowExA(0, wc.lpszClassName, "host", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(host);
  }
  void TearDown() override {
    // Null when the test has already destroyed the window itself.
    if (host) DestroyWindow(host);
    CoUninitialize();
  }
  WindowHandle Host() const { return reinterpret_cast<WindowHandle>(host); }
  win32::GdiGraphics graphics;
  win32::WinControlFactory factory;
  HWND host = nullptr;
};

TEST_F(WinAccessibleControls, AButtonIsAPushButtonNamedByWhatItDoesThatItsDefaultActionPresses) {
  std::unique_ptr<iButton> button = factory.CreateiButton(Host());
  button->Move(150, 150, 1200, 450);
  button->AccessibleName("登录其他帐号");
  int clicks = 0;
  button->events.Click = [&] { ++clicks; };
  ComPtr<IAccessible> object = ClientObject(reinterpret_cast<HWND>(button->hWnd()));
  ASSERT_TRUE(object);
  EXPECT_EQ(Role(*object.Get(), CHILDID_SELF), ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_EQ(Name(*object.Get(), CHILDID_SELF), "登录其他帐号");
  EXPECT_EQ(DefaultAction(*object.Get(), CHILDID_SELF), "按下");
  // A button has no children, so everything is asked of the object itself.
  EXPECT_EQ(ChildCount(*object.Get()), 0);
  EXPECT_TRUE(State(*object.Get(), CHILDID_SELF) & STATE_SYSTEM_FOCUSABLE);
  button->AccessibleName("关闭");
  EXPECT_EQ(Name(*object.Get(), CHILDID_SELF), "关闭");
  ASSERT_EQ(object->accDoDefaultAction(Child(CHILDID_SELF)), S_OK);
  // The click comes through the message loop, after accDoDefaultAction has returned.
  EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }, 3000));
  button.reset();
  EXPECT_EQ(object->accDoDefaultAction(Child(CHILDID_SELF)), CO_E_OBJNOTCONNECTED);
}

TEST_F(WinAccessibleControls, TheTitleFrameIsATitleBarNamedByItsCaption) {
  std::unique_ptr<BForm> frame = factory.CreateBForm(Host());
  frame->Caption("Brekmoor");
  ComPtr<IAccessible> object = ClientObject(reinterpret_cast<HWND>(frame->hWnd()));
  ASSERT_TRUE(object);
  EXPECT_EQ(Role(*object.Get(), CHILDID_SELF), ROLE_SYSTEM_TITLEBAR);
  EXPECT_EQ(Name(*object.Get(), CHILDID_SELF), "Brekmoor");
  EXPECT_EQ(DefaultAction(*object.Get(), CHILDID_SELF), "<none>");
  frame->Caption("游戏");
  EXPECT_EQ(Name(*object.Get(), CHILDID_SELF), "游戏");
  // The window goes with its parent while the frame is still there.
  DestroyWindow(host);
  // Cleared so that TearDown does not destroy the window a second time.
  host = nullptr;
  BSTR name = nullptr;
  // `frame` is still alive here, so it is the end of the window, not of the frame object, that
  // disconnects the accessible object.
  EXPECT_EQ(object->get_accName(Child(CHILDID_SELF), &name), CO_E_OBJNOTCONNECTED);
}

}  // namespace
}  // namespace brek::test
