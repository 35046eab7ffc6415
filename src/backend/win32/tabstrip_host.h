#pragma once
// The Windows host of the tab strip: a child window whose mouse messages
// reach the strip, watched through CSubclass (its own window for all
// messages before its procedure: erase, paint, mouse leave; the container
// for WM_SIZE after its procedure), painting with GDI. Assistive
// technologies find a page-tab list with one page tab per tab
// (accessible.h), and hear of tabs added, closed, selected and renamed.
//
//   WinTabStripHost host(parentHwnd, graphics);
//   host.Strip().ReadProperties(bag);
//   host.SetBounds(x, y, width);        // the height follows the style
//   host.Strip().SethContainerWnd(reinterpret_cast<WindowHandle>(container));
//   host.Strip().LockReDraw(false);
#include "backend/win32/win.h"

#include <deque>
#include <memory>

#include "backend/win32/accessible.h"
#include "backend/win32/canvas_gdi.h"
#include "backend/win32/dpi.h"
#include "backend/win32/handles.h"
#include "backend/win32/subclass.h"
#include "backend/win32/window_base.h"
#include "platform/canvas.h"
#include "platform/tab_host.h"
#include "tabstrip/tab_mirror.h"
#include "tabstrip/utab.h"

namespace brek::win32 {

// Clears and sets style bits of a window; with frame flags, tells the
// window its frame changed. Does nothing when the bits are already so.
// Always false.
bool SetWindowStyleBits(HWND hwnd, int index, LONG clear, LONG set, UINT frameFlags);

class WinTabStripHost final : public TabHost,
                              public WindowBase<WinTabStripHost>,
                              private ISubclassEvents,
                              private AccessibleParts {
 public:
  static constexpr char kWindowClass[] = "BrekmoorTabStrip";
  static void DescribeClass(WNDCLASSEXA& wc) { wc.style = CS_DBLCLKS; }  // double clicks, not a second press

  WinTabStripHost(HWND parent, plat::Graphics& graphics, bool runMode = true);
  ~WinTabStripHost() override;
  WinTabStripHost(const WinTabStripHost&) = delete;
  WinTabStripHost& operator=(const WinTabStripHost&) = delete;

  uTab& Strip() { return *m_strip; }
  // Places the strip in its parent; the height follows its style.
  void SetBounds(int x, int y, int width);

  // TabHost
  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(Hwnd()); }
  WindowHandle ParentForm() const override;
  double ScaleWidth() const override;
  void SetStripHeight(int height) override;
  void Present() override;
  void TrackMouseLeave() override;
  void WatchOwnWindow() override;
  void WatchContainer(WindowHandle container) override;
  bool RunMode() const override { return m_runMode; }
  plat::Graphics& Graphics() override { return m_graphics; }

  // PageWindows
  std::uint32_t SavedStyle(WindowHandle page) override;
  Size ClientSize(WindowHandle container) override;
  void Adopt(WindowHandle page, WindowHandle container, Size size) override;
  void ShowOnTop(WindowHandle page, Size size) override;
  void MakeTopLevel(WindowHandle page, std::uint32_t savedStyle) override;
  const plat::Screen& Screen() const override;
  Rect WindowRect(WindowHandle window) override;
  void MoveAndShow(WindowHandle window, Point topLeft) override;
  void Invalidate(WindowHandle window) override;
  void Activate(WindowHandle window) override;

 private:
  friend WindowBase;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void WindowProc(bool bBefore, bool& bHandled, LRESULT& lReturn, HWND hWnd, UINT uMsg, WPARAM wParam,
                  LPARAM lParam, LONG_PTR& lParamUser) override;
  Size ClientSizeOfStrip() const;
  // AccessibleParts
  long Role() const override { return ROLE_SYSTEM_PAGETABLIST; }
  std::wstring DefaultAction(long child) const override;
  long ChildCount() const override;
  std::optional<AccessibleElement> Child(long child) const override;
  long SelectedChild() const override;
  bool DefaultActionAsked(HWND hwnd, long child) override;
  // Tells listening technologies what changed since they last heard.
  void RaiseAccessibleEvents();

  WindowGraphics m_graphics;  // buffers at the strip window's scale
  bool m_runMode;
  CSubclass c_Subclass{this};
  LogicalBounds m_bounds;
  std::unique_ptr<uTab> m_strip;
  TabMirror m_told;
  // The tabs whose selection technologies asked for, in the order asked.
  std::deque<std::weak_ptr<CTabItem>> m_asked;
  AccessibleServer m_accessible{*this};
};

}  // namespace brek::win32
