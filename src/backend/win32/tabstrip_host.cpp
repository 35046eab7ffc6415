/*
 * Ties the tab strip to a real window: input goes in to m_strip, and the strip calls back for
 * drawing, sizes and the handling of page windows. Messages of the strip's window pass WindowProc
 * first, which takes erasing and painting; the others go on to HandleMessage. The container's hook
 * serves only to report its new size. The strip works in logical pixels and the system in device
 * pixels, so the methods here convert between the two. m_strip is null during construction and
 * teardown, which the message handlers and the accessibility queries test for.
 */
#include "backend/win32/tabstrip_host.h"

#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

#include "backend/win32/canvas_gdi.h"
#include "backend/win32/dpi.h"
#include "backend/win32/input.h"
#include "backend/win32/text.h"
#include "backend/win32/win_screen.h"
#include "tabstrip/tab_item.h"

namespace brek::win32 {
namespace {

HWND AsHwnd(WindowHandle handle) {
  return reinterpret_cast<HWND>(handle);
}

}  // namespace

bool SetWindowStyleBits(HWND hwnd, int index, LONG clear, LONG set, UINT frameFlags) {
  const LONG old = GetWindowLongA(hwnd, index);
  // Clearing comes before setting, so a bit named in both ends up set: old 6, clear 2, set 1 gives
  // 5.
  const LONG bits = (old & ~clear) | set;
  if (bits == old) return false;
  SetWindowLongA(hwnd, index, bits);
  // The system keeps using the old frame after a style change until SetWindowPos is called with
  // SWP_FRAMECHANGED.
  if (frameFlags != 0)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 frameFlags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return false;
}

WinTabStripHost::WinTabStripHost(HWND parent, plat::Graphics& graphics, bool runMode)
    : m_graphics(graphics), m_runMode(runMode) {
  // Messages before the strip exists get the default handling.
  if (!CreateOwnWindow(0, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent))
    throw std::runtime_error("CreateWindowEx of the tab strip failed");
  m_graphics.SetWindow(Hwnd());
  RaiseAboveSiblings(Hwnd());  // stacks as it is placed, like every other child
  // m_strip stays null until uTab's constructor has returned, so messages raised during it still
  // get the default handling.
  m_strip = std::make_unique<uTab>(*this);
}

WinTabStripHost::~WinTabStripHost() {
  // The subclassing ends first, then what technologies hold of the strip,
  // then the strip, then its window.
  c_Subclass.ssc_Terminate();
  // No hook is left by now, so clearing the receiver cannot mark one for release at a later
  // message.
  c_Subclass.SetEvents(nullptr);
  m_accessible.Disconnect();
  m_strip.reset();
  // The window goes with the base, unheard.
}

void WinTabStripHost::SetBounds(int x, int y, int width) {
  // The caller gives no height; it follows from the tab style. With y 40 and a stripHeight of 30
  // the bottom is 70.
  m_bounds.Place(Hwnd(), {x, y, x + width, y + MetricsOf(m_strip->TabStyle()).stripHeight});
}

LRESULT WinTabStripHost::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A window destroyed before its host (with its parent) is answered for no more.
  if (msg == WM_DESTROY) m_accessible.Disconnect();
  if (!m_strip) return DefaultHandling(msg, wParam, lParam);
  // The strip lays out and hit-tests in logical pixels; the pointer comes
  // in device pixels.
  const DpiScale scale = ScaleOf(Hwnd());
  // The macro keeps the sign, which matters under capture when the pointer is left of the strip: a
  // low word of 0xFFFB reads as -5. For messages other than the mouse's, x and y mean nothing and
  // go unused.
  const auto x = static_cast<float>(scale.ToLogicalExact(GET_X_LPARAM(lParam)));
  const auto y = static_cast<float>(scale.ToLogicalExact(GET_Y_LPARAM(lParam)));
  switch (msg) {
    case kRescaleMessage:
      m_bounds.Rescale(Hwnd());
      InvalidateRect(Hwnd(), nullptr, FALSE);
      return 0;
    case WM_SIZE:
      m_strip->OnResize();
      return 0;
    case WM_GETOBJECT:
      if (const std::optional<LRESULT> answer = m_accessible.Answer(Hwnd(), wParam, lParam)) return *answer;
      return DefaultHandling(msg, wParam, lParam);
    case kAccessibleActionMessage: {
      // The tab asked for, wherever it is now (nothing when it was closed).
      if (m_asked.empty()) return 0;
      const std::shared_ptr<CTabItem> asked = m_asked.front().lock();
      // Taken off even when the tab is gone, so that the queue stays in step with one entry per
      // posted message.
      m_asked.pop_front();
      const auto& items = m_strip->TabItems().Items();
      const auto at = std::find(items.begin(), items.end(), asked);
      // The position is looked up now, not remembered: if the tab was asked for at index 3 and one
      // before it has closed since, 2 is selected.
      if (asked && at != items.end()) m_strip->SelectByAction(static_cast<std::int32_t>(at - items.begin()));
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // Releases outside the strip still reach it, as a control's do.
      SetCapture(Hwnd());
      m_strip->HandleMouseDown(ButtonOf(msg), ShiftOf(wParam), x, y);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // Capture lasts until the last button is up: when left is released while right is still
      // held, wParam still names right and the capture stays. The GetCapture test leaves alone a
      // capture that another window has taken meanwhile.
      if (ButtonsHeld(wParam) == 0 && GetCapture() == Hwnd()) ReleaseCapture();
      m_strip->HandleMouseUp(ButtonOf(msg), ShiftOf(wParam), x, y);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      // The second press of a double click arrives as this message instead of a button-down, so
      // the capture has to be taken here as well.
      SetCapture(Hwnd());
      m_strip->HandleDblClick();
      return 0;
    case WM_MOUSEMOVE:
      m_strip->HandleMouseMove(ButtonsHeld(wParam), ShiftOf(wParam), x, y);
      return 0;
    default:
      return DefaultHandling(msg, wParam, lParam);
  }
}

// Reached through the subclassing service, whose barrier ends what the
// strip, a page or a handler throws.
void WinTabStripHost::WindowProc(bool, bool& bHandled, LRESULT& lReturn, HWND hWnd, UINT uMsg, WPARAM, LPARAM,
                                 LONG_PTR&) {
  if (!m_strip) return;
  if (hWnd != Hwnd()) {
    // The container is heard after its own procedure, so it has already dealt with its new size
    // when the strip reacts.
    if (uMsg == WM_SIZE) m_strip->OnContainerSized();
    return;
  }
  switch (uMsg) {
    case WM_ERASEBKGND:
      // Nothing is erased, since painting covers the window from the buffer; an erase before it
      // would flicker.
      bHandled = true;
      lReturn = 0;
      break;
    case WM_PAINT: {
      // Paint requests only copy the composite buffer.
      PaintScope paint(hWnd);
      GdiCanvas canvas(paint.Dc(), ClientSizeOfStrip(), WindowDpi(hWnd));
      m_strip->PaintWindow(canvas);
      bHandled = true;
      lReturn = 0;
      break;
    }
    case WM_MOUSELEAVE:
      // Not marked as handled, so the message also goes on to the window's own procedure.
      m_strip->HandleMouseLeave();
      break;
    default:
      break;
  }
}

Size WinTabStripHost::ClientSizeOfStrip() const {
  RECT rc{};
  GetClientRect(Hwnd(), &rc);
  return ScaleOf(Hwnd()).ToLogical(Size{rc.right, rc.bottom});
}

WindowHandle WinTabStripHost::ParentForm() const {
  HWND root = GetAncestor(Hwnd(), GA_ROOT);
  // A strip without a parent is its own root, which does not count as a form.
  if (!root || root == Hwnd()) throw std::runtime_error("the strip sits on no form");
  return reinterpret_cast<WindowHandle>(root);
}

double WinTabStripHost::ScaleWidth() const {
  return ClientSizeOfStrip().cx;
}

void WinTabStripHost::SetStripHeight(int height) {
  RECT rc{};
  GetWindowRect(Hwnd(), &rc);
  const DpiScale scale = ScaleOf(Hwnd());
  // Compared in device pixels, as the window really is; an equal height places nothing and so
  // causes no WM_SIZE.
  if (rc.bottom - rc.top == scale.ToDevice(height)) return;
  // Placed by the strip's parent's sizing, not SetBounds: the logical
  // width is the one it has now.
  Rect logical = m_bounds.Get();
  if (logical.Width() == 0) {
    POINT origin{rc.left, rc.top};
    ScreenToClient(GetParent(Hwnd()), &origin);
    // The bottom is a filler, since the height is added to the top below. At 150 percent, a 300
    // pixel wide window at (15, 30) in its parent gives left 10, top 20 and right 210; a height of
    // 30 then makes the bottom 50.
    logical = scale.ToLogical(Rect{origin.x, origin.y, origin.x + rc.right - rc.left, origin.y});
  }
  m_bounds.Place(Hwnd(), {logical.left, logical.top, logical.right, logical.top + height});
}

void WinTabStripHost::Present() {
  // Draws at once instead of waiting for WM_PAINT. Without a device context the drawing is
  // skipped, but the accessibility events still go out.
  if (const WindowDc dc(Hwnd()); dc.Get()) {
    GdiCanvas canvas(dc.Get(), ClientSizeOfStrip(), WindowDpi(Hwnd()));
    m_strip->PaintWindow(canvas);
  }
  // Every change of the tabs is drawn: technologies hear of it here.
  RaiseAccessibleEvents();
}

void WinTabStripHost::RaiseAccessibleEvents() {
  const TabChanges changes = m_told.Follow(m_strip->TabItems().Items(), m_strip->Selected());
  const HWND hwnd = Hwnd();
  // Child ids count from 1, because 0 stands for the strip itself; index 0 is therefore child 1.
  for (std::int32_t i : changes.removed) NotifyAccessible(hwnd, EVENT_OBJECT_DESTROY, i + 1);
  for (std::int32_t i : changes.added) NotifyAccessible(hwnd, EVENT_OBJECT_CREATE, i + 1);
  for (std::int32_t i : changes.renamed) NotifyAccessible(hwnd, EVENT_OBJECT_NAMECHANGE, i + 1);
  if (!changes.selectionChanged) return;
  // Going from tab 0 to tab 2 reports a state change for child 1, then a state change and a
  // selection for child 3. With no new tab selected, child 1 gets a state change and a selection
  // removal.
  if (changes.unselected >= 0) NotifyAccessible(hwnd, EVENT_OBJECT_STATECHANGE, changes.unselected + 1);
  if (changes.selected >= 0) {
    NotifyAccessible(hwnd, EVENT_OBJECT_STATECHANGE, changes.selected + 1);
    NotifyAccessible(hwnd, EVENT_OBJECT_SELECTION, changes.selected + 1);
  } else if (changes.unselected >= 0) {
    NotifyAccessible(hwnd, EVENT_OBJECT_SELECTIONREMOVE, changes.unselected + 1);
  }
}

std::wstring WinTabStripHost::DefaultAction(long child) const {
  return child > 0 ? L"切换" : L"";  // "switch", as the system's own tabs say
}

long WinTabStripHost::ChildCount() const {
  return m_strip ? m_strip->TabItems().Count() : 0;
}

std::optional<AccessibleElement> WinTabStripHost::Child(long child) const {
  // Child 0, the strip itself, becomes -1 and is turned away by the range test.
  const std::int32_t index = static_cast<std::int32_t>(child) - 1;
  if (!m_strip || index < 0 || index >= m_strip->TabItems().Count()) return std::nullopt;
  const CTabItem& item = *m_strip->TabItems().Items()[static_cast<std::size_t>(index)];
  AccessibleElement part;
  part.name = Utf8ToWide(item.Caption());
  part.role = ROLE_SYSTEM_PAGETAB;
  part.state = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
  if (index == m_strip->Selected()) part.state |= STATE_SYSTEM_SELECTED;
  const Rect r = ScaleOf(Hwnd()).ToDevice(m_strip->TabBounds(index));
  part.screen = {r.left, r.top, r.right, r.bottom};
  // The rectangle is mapped as two points, from the strip's client area to the screen.
  MapWindowPoints(Hwnd(), nullptr, reinterpret_cast<POINT*>(&part.screen), 2);
  return part;
}

bool WinTabStripHost::DefaultActionAsked(HWND hwnd, long child) {
  const std::int32_t index = static_cast<std::int32_t>(child) - 1;
  if (!m_strip || index < 0 || index >= m_strip->TabItems().Count()) return false;
  // Queued before the base is asked, so the entry is there when the action message arrives; a
  // refusal takes it back. The queue holds the tab weakly and does not keep a closed one alive.
  m_asked.push_back(m_strip->TabItems().Items()[static_cast<std::size_t>(index)]);
  if (AccessibleParts::DefaultActionAsked(hwnd, child)) return true;
  m_asked.pop_back();
  return false;
}

long WinTabStripHost::SelectedChild() const {
  const std::int32_t selected = m_strip ? m_strip->Selected() : -1;
  return selected >= 0 && selected < m_strip->TabItems().Count() ? selected + 1 : 0;
}

void WinTabStripHost::TrackMouseLeave() {
  c_Subclass.TrackMouseTracking(Hwnd());
}

void WinTabStripHost::WatchOwnWindow() {
  bool unicode = false;
  // All messages are listed in the before phase, because painting has to be taken before the
  // window's own procedure sees it.
  if (c_Subclass.ssc_Subclass(Hwnd(), 0, 1, true, unicode, false))
    c_Subclass.ssc_AddMsg(Hwnd(), ALL_MESSAGES, MSG_BEFORE);
}

void WinTabStripHost::WatchContainer(WindowHandle container) {
  bool unicode = false;
  if (c_Subclass.ssc_Subclass(AsHwnd(container), 0, 1, true, unicode, false))
    c_Subclass.ssc_AddMsg(AsHwnd(container), WM_SIZE, MSG_AFTER);
}

std::uint32_t WinTabStripHost::SavedStyle(WindowHandle page) {
  // Read this before Adopt, which changes the style; MakeTopLevel needs the value from before.
  return static_cast<std::uint32_t>(GetWindowLongA(AsHwnd(page), GWL_STYLE));
}

Size WinTabStripHost::ClientSize(WindowHandle container) {
  RECT rc{};
  GetClientRect(AsHwnd(container), &rc);
  return ScaleOf(AsHwnd(container)).ToLogical(Size{rc.right, rc.bottom});
}

void WinTabStripHost::Adopt(WindowHandle page, WindowHandle container, Size size) {
  HWND hwnd = AsHwnd(page);
  SetParent(hwnd, AsHwnd(container));
  SetWindowStyleBits(hwnd, GWL_STYLE, WS_CAPTION | WS_THICKFRAME, WS_CHILD, SWP_FRAMECHANGED);
  // The container's scale counts, as the page is going to live inside it. The page stays hidden
  // until ShowOnTop.
  const Size d = ScaleOf(AsHwnd(container)).ToDevice(size);
  SetWindowPos(hwnd, nullptr, 0, 0, d.cx, d.cy, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
}

void WinTabStripHost::ShowOnTop(WindowHandle page, Size size) {
  const Size d = ScaleOf(AsHwnd(page)).ToDevice(size);
  // HWND_TOP lifts the page over its sibling pages, while SWP_NOACTIVATE leaves the active window
  // as it is.
  SetWindowPos(AsHwnd(page), HWND_TOP, 0, 0, d.cx, d.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void WinTabStripHost::MakeTopLevel(WindowHandle page, std::uint32_t savedStyle) {
  SetParent(AsHwnd(page), nullptr);
  // The whole style is replaced, which drops WS_CHILD and restores the caption and border if the
  // saved style had them. The frame is recalculated by the SWP_FRAMECHANGED in MoveAndShow.
  SetWindowLongA(AsHwnd(page), GWL_STYLE, static_cast<LONG>(savedStyle));
}

const plat::Screen& WinTabStripHost::Screen() const {
  return TheScreen();
}

Rect WinTabStripHost::WindowRect(WindowHandle window) {
  RECT rc{};
  GetWindowRect(AsHwnd(window), &rc);
  return ScaleOf(AsHwnd(window)).ToLogical(Rect{rc.left, rc.top, rc.right, rc.bottom});
}

void WinTabStripHost::MoveAndShow(WindowHandle window, Point topLeft) {
  const Point d = ScaleOf(AsHwnd(window)).ToDevice(topLeft);
  // Without SWP_NOZORDER the null handle means HWND_TOP, so the window also comes to the front,
  // and it is activated.
  SetWindowPos(AsHwnd(window), nullptr, d.x, d.y, 0, 0, SWP_NOSIZE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

void WinTabStripHost::Invalidate(WindowHandle window) {
  // RDW_INTERNALPAINT brings a WM_PAINT even when no area is invalid; the painting itself waits
  // for the message loop.
  RedrawWindow(AsHwnd(window), nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT);
}

void WinTabStripHost::Activate(WindowHandle window) {
  SetActiveWindow(AsHwnd(window));
}

}  // namespace brek::win32
