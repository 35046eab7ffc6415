/*
 * Declares the Win32 form that portable code drives through plat::Form and that reports close
 * requests and mouse presses through plat::FormEvents. HandleMessage is where its window messages
 * arrive; it asks HandleChildrenMessage before answering any itself. Callers pass logical units,
 * which are converted at the window's present scale.
 */
#pragma once
#include "backend/win32/win.h"

#include <memory>
#include <optional>
#include <vector>

#include "backend/win32/dpi.h"
#include "backend/win32/handles.h"
#include "backend/win32/layered_surface.h"
#include "backend/win32/window_base.h"
#include "platform/form.h"

namespace brek::win32 {

// A top-level window for a portable form.
class WinForm final : public plat::Form, public WindowBase<WinForm> {
 public:
  static constexpr char kWindowClass[] = "BrekmoorForm";
  static void DescribeClass(WNDCLASSEXA& wc);

  WinForm(const plat::FormOptions& options, plat::FormEvents* events);
  ~WinForm() override;
  WinForm(const WinForm&) = delete;
  WinForm& operator=(const WinForm&) = delete;

  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(Hwnd()); }
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void SetCaption(std::string_view text) override;
  Rect Bounds() const override;
  void Move(Point topLeft) override;
  void CenterOnScreen() override;
  void ShowLayeredPng(int pngId) override;
  void ReleaseLayeredPng() override;
  void SetOwner(WindowHandle owner) override;
  void SetBackColor(Color color) override;
  void SetColorKey(Color key) override;
  void RemoveCaptionAndFrame() override;
  void SetIconFromFile(const std::string& path, int size, bool big) override;
  void Minimize() override;
  void Restore() override;
  void BeginDragMove() override;
  void SetMoveFollower(WindowHandle follower) override;
  std::unique_ptr<plat::ChildWindow> AddPanel(const Rect& bounds, Color back,
                                              plat::ChildEvents events) override;
  std::unique_ptr<plat::ChildWindow> AddPicture(const Rect& bounds, int bitmapId, Color back,
                                                plat::ChildEvents events) override;

  // The artwork set (100, 150, 200) of the picture ShowLayeredPng shows; 0 for none.
  int PictureSet() const { return m_surface.SetPercent(); }

 private:
  friend WindowBase;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  void FitClientToScale();
  void OnDpiChanged(const DpiChange& change);

  // Not owned. Null is allowed and silences the reports; otherwise it must outlive the form.
  plat::FormEvents* m_events;
  LayeredSurface m_surface;
  // The size asked for at creation, kept unscaled so that FitClientToScale can derive the pixels
  // for whatever dpi the window has.
  Size m_clientSize;  // logical

  // Children, icons and colours (win_form_children.cpp).
  bool HandleChildrenMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  std::optional<Color> m_backColor;
  // Null until SetBackColor is called; until then WM_ERASEBKGND falls through to the class
  // background.
  UniqueBrush m_backBrush;
  UniqueIcon m_icons[2];  // small, big: they live as long as the window
  // True while a move follower is hooked, so that SetMoveFollower unhooks the old one before
  // hooking another, and the destructor's call with 0 does nothing when there is none.
  bool m_hooked = false;
};

}  // namespace brek::win32
