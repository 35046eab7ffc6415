#pragma once
// The Windows host of the skinned button: a child window that copies the
// button's surface on WM_PAINT and forwards mouse, key, focus and timer
// messages. Also the helpers the title frame's host (frame_host.h) shares
// and the factory that places both controls.
#include "backend/win32/win.h"

#include <functional>
#include <memory>

#include "backend/win32/accessible.h"
#include "backend/win32/canvas_gdi.h"
#include "backend/win32/dpi.h"
#include "backend/win32/window_base.h"
#include "controls/bform.h"
#include "controls/ibutton.h"
#include "controls/ibutton_picture.h"
#include "platform/canvas.h"

namespace brek::win32 {

// The pointer position of a mouse message in the twips the controls'
// events carry.
float TwipsX(HWND hwnd, LPARAM lParam);
float TwipsY(HWND hwnd, LPARAM lParam);
// Copies a control's surface (a GDI buffer in logical pixels) onto the
// paint context of a window at the scale.
void PaintSurface(HDC dc, const plat::Canvas& surface, const DpiScale& scale);
void SetSystemCursor(SystemCursor cursor);

// Immovable: the window holds the site's address. Assistive technologies
// find a push button named by the window's text whose default action
// presses it (as Enter does).
class WinButtonSite final : public iButtonSite, public WindowBase<WinButtonSite>, private AccessibleParts {
 public:
  static constexpr char kWindowClass[] = "BrekmoorSkinButton";
  static void DescribeClass(WNDCLASSEXA& wc);

  WinButtonSite(HWND parent, plat::Graphics& graphics);
  ~WinButtonSite() override;
  WinButtonSite(const WinButtonSite&) = delete;
  WinButtonSite& operator=(const WinButtonSite&) = delete;
  void Attach(iButton* button) { m_button = button; }

  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(Hwnd()); }
  bool IsMouseOver() const override;
  void SetCursor(SystemCursor cursor) override { SetSystemCursor(cursor); }
  void EnableHoverTimer(bool enabled) override;
  void SizeChanged(Size pixels) override;
  void PositionChanged(Point pixels) override;
  void EnabledChanged(bool enabled) override { EnableWindow(Hwnd(), enabled); }
  void SurfaceChanged() override { InvalidateRect(Hwnd(), nullptr, FALSE); }
  void PropertyChanged(std::string_view) override {}
  // The window's text: what the system's accessibility proxy reads.
  void AccessibleNameChanged(const std::string& name) override;
  plat::Graphics& Graphics() override { return m_graphics; }
  const plat::Screen& Screen() const override;
  void SetMaskPicture(const plat::Surface* picture) override;
  Color SystemColor(int index) const override { return GetSysColor(index); }

 private:
  friend WindowBase;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // AccessibleParts
  long Role() const override { return ROLE_SYSTEM_PUSHBUTTON; }
  std::wstring DefaultAction(long child) const override;

  WindowGraphics m_graphics;
  LogicalBounds m_bounds;
  iButton* m_button = nullptr;
  bool m_timer = false;
  AccessibleServer m_accessible{*this};
};

// Creates the controls as child windows of forms.
class WinControlFactory final : public iButtonFactory, public BFormFactory {
 public:
  explicit WinControlFactory(plat::Graphics& graphics) : m_graphics(graphics), m_pictures(graphics) {}
  std::unique_ptr<iButton> CreateiButton(WindowHandle parent) override;
  std::unique_ptr<BForm> CreateBForm(WindowHandle parent) override;
  PictureLoader& Pictures() { return m_pictures; }

 private:
  plat::Graphics& m_graphics;
  GraphicsPictureLoader m_pictures;
};

}  // namespace brek::win32
