#pragma once
// The Windows side of the borderless frame: the window style, the message
// hook through cFormSubclass, the window's mouse pointer, and the rubber-band
// outline drawn as a focus rectangle on the screen's drawing context.
#include "backend/win32/win.h"

#include <memory>
#include <optional>

#include "backend/win32/form_subclass.h"
#include "backend/win32/handles.h"
#include "backend/win32/win_screen.h"
#include "platform/window_frame.h"

namespace brek::win32 {

class WinWindowFrame final : public plat::WindowFrame, private IFormSubclassEvents {
 public:
  WinWindowFrame(HWND hwnd, plat::FrameEvents* events);
  ~WinWindowFrame() override;
  WinWindowFrame(const WinWindowFrame&) = delete;
  WinWindowFrame& operator=(const WinWindowFrame&) = delete;

  Rect WindowRect() const override;
  void MoveWindow(const Rect& r) override;
  bool IsMinimized() const override;
  void SetMousePointer(plat::Cursor c) override;
  void ShowOutline(const Rect& r) override;
  void HideOutline() override;

 private:
  void MsgCome(bool bBefore, bool& bHandled, LRESULT& lReturn, HWND& lng_hWnd, UINT& uMsg, WPARAM& wParam,
               LPARAM& lParam) override;

  HWND m_hwnd;
  plat::FrameEvents* m_events;
  HCURSOR m_pointer = nullptr;         // null: the class cursor
  std::optional<WindowDc> m_screenDc;  // held only while the outline is shown
  RECT m_drawn{};
  cFormSubclass m_objSubclass;  // last: unhooks before the rest goes
};

class WinWindowFrameFactory final : public plat::WindowFrameFactory {
 public:
  std::unique_ptr<plat::WindowFrame> SetWindowStyle(WindowHandle window, plat::FrameEvents* events) override;
};

HCURSOR SystemCursor(plat::Cursor c);

}  // namespace brek::win32
