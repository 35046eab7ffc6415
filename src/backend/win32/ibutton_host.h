#pragma once
// The Windows hosts of the skinned controls: a child window per control that
// copies the control's surface on WM_PAINT and forwards mouse, key, focus
// and timer messages.
#include "backend/win32/win.h"

#include <functional>
#include <memory>

#include "controls/bform.h"
#include "controls/ibutton.h"
#include "controls/ibutton_picture.h"
#include "platform/canvas.h"

namespace brek::win32 {

// 1 left, 2 right, 4 middle held, from a mouse message's wParam.
// The pointer position of a mouse message in the twips the controls'
// events carry.
float TwipsX(LPARAM lParam);
float TwipsY(LPARAM lParam);
std::int16_t ButtonsHeld(WPARAM wParam);
// 1 Shift, 2 Ctrl, 4 Alt.
std::int16_t ShiftNow();
// Copies a control's surface (a GDI buffer) onto the paint context.
void PaintSurface(HDC dc, const plat::Canvas& surface);
void SetSystemCursor(SystemCursor cursor);

class WinButtonSite final : public iButtonSite {
 public:
  WinButtonSite(HWND parent, plat::Graphics& graphics);
  ~WinButtonSite() override;
  void Attach(iButton* button) { m_button = button; }
  HWND Window() const { return m_hwnd; }

  WindowHandle Hwnd() const override { return reinterpret_cast<WindowHandle>(m_hwnd); }
  bool IsMouseOver() const override;
  void SetCursor(SystemCursor cursor) override { SetSystemCursor(cursor); }
  void EnableHoverTimer(bool enabled) override;
  void SizeChanged(Size pixels) override;
  void PositionChanged(Point pixels) override;
  void EnabledChanged(bool enabled) override { EnableWindow(m_hwnd, enabled); }
  void SurfaceChanged() override { InvalidateRect(m_hwnd, nullptr, FALSE); }
  void PropertyChanged(std::string_view) override {}
  plat::Graphics& Graphics() override { return m_graphics; }
  const plat::Screen& Screen() const override;
  void SetMaskPicture(const plat::Surface* picture) override;
  Color SystemColor(int index) const override { return GetSysColor(index); }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

  HWND m_hwnd = nullptr;
  plat::Graphics& m_graphics;
  iButton* m_button = nullptr;
  bool m_timer = false;
};

class WinFrameSite final : public BFormSite {
 public:
  WinFrameSite(HWND parent, plat::Graphics& graphics);
  ~WinFrameSite() override;
  void Attach(BForm* frame) { m_frame = frame; }

  WindowHandle Hwnd() const override { return reinterpret_cast<WindowHandle>(m_hwnd); }
  void SetCursor(SystemCursor cursor) override { SetSystemCursor(cursor); }
  void MoveWindowByDrag(WindowHandle window, std::function<void()> ended) override;
  void SizeChanged(Size pixels) override;
  void PositionChanged(Point pixels) override;
  void SurfaceChanged() override { InvalidateRect(m_hwnd, nullptr, FALSE); }
  void PropertyChanged(std::string_view) override {}
  plat::Graphics& Graphics() override { return m_graphics; }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

  HWND m_hwnd = nullptr;
  plat::Graphics& m_graphics;
  BForm* m_frame = nullptr;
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
