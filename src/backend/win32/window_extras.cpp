/*
 * Carries out window operations for portable code that knows a window only as an integer handle
 * and works in logical pixels: handles are cast to HWND on the way in, and sizes and points are
 * converted at the scale of the window concerned. Painting and size notices come from objects that
 * subclass a window they do not own, and they last as long as their holder keeps them. A posted
 * task instead travels as a heap pointer inside a message to a hidden window and runs when a
 * message loop of that thread dispatches it, the modal loop here included.
 */
#include "backend/win32/window_extras.h"

#include <commctrl.h>

#include <memory>
#include <string>
#include <utility>

#include "backend/win32/button_host.h"
#include "backend/win32/canvas_gdi.h"
#include "backend/win32/dpi.h"
#include "backend/win32/shape_region.h"
#include "backend/win32/subclass.h"
#include "backend/win32/text.h"
#include "backend/win32/win_app.h"
#include "backend/win32/window_base.h"

namespace brek::win32 {
namespace {

// The message's lParam carries the address of a heap-allocated Task, so it must reach TaskOf
// exactly once.
constexpr UINT kRunTask = WM_APP + 0x51;

HWND AsHwnd(WindowHandle h) {
  return reinterpret_cast<HWND>(h);
}

// ---- persistent surface -----------------------------------------------------------

class WinSurface final : public plat::WindowSurface, private ISubclassEvents {
 public:
  // The canvas is fitted before the hook goes in, so the first WM_PAINT it sees can already be
  // served. Both messages are taken before the window's own procedure, which would otherwise paint
  // or erase over the surface.
  WinSurface(HWND hwnd, plat::Graphics& graphics, Color back)
      : m_hwnd(hwnd), m_graphics(graphics), m_back(back), m_subclass(this) {
    m_graphics.SetWindow(hwnd);
    Fit();
    m_subclass.ssc_Subclass(hwnd);
    m_subclass.ssc_AddMsg(hwnd, WM_PAINT, MSG_BEFORE);
    m_subclass.ssc_AddMsg(hwnd, WM_ERASEBKGND, MSG_BEFORE);
  }
  // Refits on each call, so drawing after a resize or a change of scale goes to a canvas that
  // matches the window. Fetch it anew for each drawing pass: Fit may replace the canvas, and an
  // older reference would then dangle.
  plat::Canvas& Surface() override {
    Fit();
    return *m_canvas;
  }
  // Copies nothing itself; the pixels reach the window with the next WM_PAINT.
  void Present() override { InvalidateRect(m_hwnd, nullptr, FALSE); }

 private:
  void Fit() {
    const DpiScale scale = ScaleOf(m_hwnd);
    // A window at a new scale gets its buffer again at that scale, the old
    // pixels stretched over it until the form draws again.
    if (const auto* gdi = dynamic_cast<const GdiCanvas*>(m_canvas.get()); gdi && gdi->Dpi() != scale.dpi)
      m_canvas = gdi->CopyAt(scale.dpi);
    RECT rc{};
    GetClientRect(m_hwnd, &rc);
    plat::FitCanvas(m_graphics, m_canvas, scale.ToLogical(Size{rc.right, rc.bottom}), m_back);
  }
  // Only two messages were added to the hook, so whatever is not WM_ERASEBKGND here is WM_PAINT.
  void WindowProc(bool, bool& bHandled, LRESULT& lReturn, HWND hWnd, UINT uMsg, WPARAM, LPARAM,
                  LONG_PTR&) override {
    if (uMsg == WM_ERASEBKGND) {
      // The surface covers everything; erasing would only flicker.
      bHandled = true;
      lReturn = 1;
      return;
    }
    PaintScope paint(hWnd);
    if (m_canvas && paint.Dc()) PaintSurface(paint.Dc(), *m_canvas, ScaleOf(hWnd));
    bHandled = true;
    lReturn = 0;
  }

  HWND m_hwnd;
  WindowGraphics m_graphics;
  Color m_back;
  std::unique_ptr<plat::Canvas> m_canvas;
  CSubclass m_subclass;  // last: unhooks first
};

// Reports client sizes for as long as it lives. The subclass is declared after the callback and
// therefore destroyed before it, so no message can reach a callback that is gone.
class SizeWatch final : private ISubclassEvents {
 public:
  SizeWatch(HWND hwnd, std::function<void(Size)> onSize) : m_onSize(std::move(onSize)), m_subclass(this) {
    m_subclass.ssc_Subclass(hwnd);
    m_subclass.ssc_AddMsg(hwnd, WM_SIZE, MSG_AFTER);
  }

 private:
  void WindowProc(bool, bool&, LRESULT&, HWND hWnd, UINT, WPARAM wParam, LPARAM lParam, LONG_PTR&) override {
    // A minimised window reports a client area of 0 x 0, which is no size to lay out for.
    if (wParam == SIZE_MINIMIZED) return;
    // The width is in the low word and the height in the high one, in device pixels: 0x012C0258 is
    // 600 x 300, which at 144 DPI is reported as 400 x 200.
    m_onSize(ScaleOf(hWnd).ToLogical(Size{LOWORD(lParam), HIWORD(lParam)}));
  }
  std::function<void(Size)> m_onSize;
  CSubclass m_subclass;
};

using Task = std::function<void()>;

// A queued task belongs to its message; taking it back frees it however
// it ends.
std::unique_ptr<Task> TaskOf(LPARAM lParam) {
  return std::unique_ptr<Task>(reinterpret_cast<Task*>(lParam));
}

}  // namespace

// A message-only window that runs posted tasks.
class PostWindow final : public WindowBase<PostWindow> {
 public:
  static constexpr char kWindowClass[] = "BrekmoorPostedTasks";

  // A window's messages go to the thread that created it, so tasks run on the thread that built
  // this object, whichever thread posts them.
  PostWindow() { CreateOwnWindow(0, 0, 0, 0, 0, 0, HWND_MESSAGE); }
  PostWindow(const PostWindow&) = delete;
  PostWindow& operator=(const PostWindow&) = delete;
  // Runs before the base destructor destroys the window, while the queue can still be filtered by
  // its handle. The Hwnd() test matters because a null handle would make PeekMessage search all of
  // the thread's messages.
  ~PostWindow() {
    // Tasks still queued go with the window unrun; free what they hold.
    MSG msg;
    while (Hwnd() && PeekMessageA(&msg, Hwnd(), kRunTask, kRunTask, PM_REMOVE)) TaskOf(msg.lParam).reset();
  }
  void Post(Task task) {
    // If posting fails, the unique_ptr still owns the task and frees it unrun.
    auto heap = std::make_unique<Task>(std::move(task));
    // Once posted, the message owns the task (see TaskOf); the analyzer
    // cannot follow a pointer through the message's integer parameter.
    // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
    if (PostMessageA(Hwnd(), kRunTask, 0, reinterpret_cast<LPARAM>(heap.get())))
      static_cast<void>(heap.release());
  }
  // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

 private:
  friend WindowBase;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != kRunTask) return DefaultHandling(msg, wParam, lParam);
    // Held by a local and not by the object, so a task that destroys this window does not free
    // itself while it runs.
    const std::unique_ptr<Task> task = TaskOf(lParam);
    (*task)();
    return 0;
  }
};

WinWindowExtras::WinWindowExtras(plat::Graphics& graphics)
    : m_graphics(graphics), m_postWindow(std::make_unique<PostWindow>()) {}

// Defined here because the header only declares PostWindow, and unique_ptr needs the complete type
// to delete it.
WinWindowExtras::~WinWindowExtras() = default;

void WinWindowExtras::Post(std::function<void()> task) {
  m_postWindow->Post(std::move(task));
}

std::unique_ptr<plat::WindowSurface> WinWindowExtras::PersistentSurface(WindowHandle window,
                                                                        Color backColor) {
  return std::make_unique<WinSurface>(AsHwnd(window), m_graphics, backColor);
}

// The watch lives inside the subscription, so ending the subscription destroys it and removes the
// hook.
Subscription WinWindowExtras::WatchSize(WindowHandle window, std::function<void(Size)> onSize) {
  return Subscription::Holding(std::make_shared<SizeWatch>(AsHwnd(window), std::move(onSize)));
}

Size WinWindowExtras::ClientSize(WindowHandle window) {
  RECT rc{};
  GetClientRect(AsHwnd(window), &rc);
  return ScaleOf(AsHwnd(window)).ToLogical(Size{rc.right, rc.bottom});
}

void WinWindowExtras::SetRoundRectRegion(WindowHandle window, int right, int bottom, int ew, int eh) {
  SetLogicalRoundRectRegion(AsHwnd(window), right, bottom, ew, eh);
}

// Any earlier tip of the control is removed first and the new one added after, so repeated calls
// do not pile up and an empty text simply removes the tip.
void WinWindowExtras::SetToolTip(WindowHandle control, std::string_view text) {
  HWND hwnd = AsHwnd(control);
  if (!m_toolTip) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    m_toolTip.Reset(CreateWindowExA(
        WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, TheApp().Instance(), nullptr));
  }
  std::string ansi = Utf8ToAnsi(text);
  TOOLINFOA ti{};
  // The shorter structure size is accepted by the older common controls too, which reject the full
  // one.
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  // A window without a parent is named as its own owner.
  ti.hwnd = GetParent(hwnd) ? GetParent(hwnd) : hwnd;
  ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
  ti.lpszText = ansi.data();
  SendMessageA(m_toolTip.Get(), TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  if (!ansi.empty()) SendMessageA(m_toolTip.Get(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

int WinWindowExtras::TrackPopupMenu(WindowHandle owner, const std::vector<plat::MenuItem>& items) {
  POINT p{};
  GetCursorPos(&p);
  // Converted to logical pixels only because TrackPopupMenuAt converts back at the same owner's
  // scale.
  return TrackPopupMenuAt(owner, items, ScaleOf(AsHwnd(owner)).ToLogical(Point{p.x, p.y}));
}

// Returns the id of the chosen item, or 0 when nothing was chosen or no menu could be made. Id 0
// marks a separator, so it cannot be confused with a choice.
int WinWindowExtras::TrackPopupMenuAt(WindowHandle owner, const std::vector<plat::MenuItem>& items,
                                      Point at) {
  UniqueMenu menu(CreatePopupMenu());
  if (!menu) return 0;
  for (const plat::MenuItem& item : items) {
    if (item.id == 0)
      AppendMenuA(menu.Get(), MF_SEPARATOR, 0, nullptr);
    else
      AppendMenuA(menu.Get(), MF_STRING, static_cast<UINT_PTR>(item.id), Utf8ToAnsi(item.caption).c_str());
  }
  HWND hwnd = AsHwnd(owner);
  const Point device = ScaleOf(hwnd).ToDevice(at);
  const POINT p{device.x, device.y};
  // The menu closes when the player clicks elsewhere only while its owner
  // is the foreground window.
  SetForegroundWindow(hwnd);
  const int chosen =
      static_cast<int>(::TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_NONOTIFY, p.x, p.y, 0, hwnd,
                                        nullptr));  // left and top aligned (the defaults)
  // The customary empty message after a popup menu: it makes the owner's thread handle a message,
  // without which the next menu may close as soon as it opens.
  PostMessageA(hwnd, WM_NULL, 0, 0);
  return chosen;
}

// The condition is tested only between messages, so whatever makes it true has to happen while one
// is dispatched. Messages for the thread's other windows, posted tasks among them, keep running
// meanwhile.
void WinWindowExtras::RunModal(WindowHandle dialog, WindowHandle disabled,
                               const std::function<bool()>& done) {
  HWND below = AsHwnd(disabled);
  HWND top = AsHwnd(dialog);
  if (below) EnableWindow(below, FALSE);
  SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(top);
  MSG msg;
  while (!done()) {
    // Zero means WM_QUIT and -1 an error; both end the loop even though done() is still false.
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // The program is ending: leave the quit for the outer loop.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // Enabled again before the dialog goes, so the activation returns to it.
  if (below) EnableWindow(below, TRUE);
}

}  // namespace brek::win32
