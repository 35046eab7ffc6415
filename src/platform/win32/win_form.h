/*
 * Declares the native window behind a portable form: callers drive it through plat::Form, and
 * Windows drives it through the window procedure.
 */
#pragma once
#include "platform/win32/win.h"

#include "platform/form.h"
#include "platform/win32/handles.h"
#include "platform/win32/layered_surface.h"

namespace brek::win32 {

// A top-level window for a portable form.
class WinForm final : public plat::Form {
 public:
  WinForm(const plat::FormOptions& options, plat::FormEvents* events);
  ~WinForm() override;

  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(m_hwnd); }
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void SetCaption(std::string_view text) override;
  Rect Bounds() const override;
  void Move(Point topLeft) override;
  void CenterOnScreen() override;
  void ShowLayeredPng(int pngId) override;
  void ReleaseLayeredPng() override;

  HWND Hwnd() const { return m_hwnd; }

 private:
  // Static because Windows calls it without an object. Being noexcept, it ends the program rather
  // than let an exception unwind into the system's code.
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  // While this is null, Handle() gives 0.
  HWND m_hwnd = nullptr;
  plat::FormEvents* m_events;
  LayeredSurface m_surface;
};

}  // namespace brek::win32
