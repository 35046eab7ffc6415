#pragma once
// A top-level window that shows one layered picture and nothing else (the
// splash): a bare GDK window, without GTK's widget machinery. Its first
// window costs GTK the loading of its theme, which the splash need not wait
// for; the windows made after it pay that instead.
//
// It holds no children and reports no events; the X server's expose events
// are painted from the picture.
#include <gdk/gdk.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/gobject_ptr.h"
#include "platform/form.h"

namespace brek::gtk {

class GtkPictureForm final : public plat::Form {
 public:
  explicit GtkPictureForm(const plat::FormOptions& options);
  ~GtkPictureForm() override;
  GtkPictureForm(const GtkPictureForm&) = delete;
  GtkPictureForm& operator=(const GtkPictureForm&) = delete;

  // No window handle of GTK's: nothing can be placed in it or own by it.
  WindowHandle Handle() const override { return 0; }
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void SetCaption(std::string_view text) override;
  Rect Bounds() const override;
  void Move(Point topLeft) override;
  void CenterOnScreen() override;
  void ShowLayeredPng(int pngId) override;
  void ReleaseLayeredPng() override;
  void SetIconFromFile(const std::string& path, int size, bool big) override;
  void Minimize() override;
  void Restore() override;
  // What a picture-only window does not have: children, an owner, a
  // surface colour, a colour key, a caption, a drag, a follower.
  void SetOwner(WindowHandle) override {}
  void SetBackColor(Color) override {}
  void SetColorKey(Color) override {}
  void RemoveCaptionAndFrame() override {}
  void BeginDragMove() override {}
  void SetMoveFollower(WindowHandle) override {}
  std::unique_ptr<plat::ChildWindow> AddPanel(const Rect&, Color, plat::ChildEvents) override {
    return nullptr;
  }
  std::unique_ptr<plat::ChildWindow> AddPicture(const Rect&, int, Color, plat::ChildEvents) override {
    return nullptr;
  }

 private:
  static GdkFilterReturn OnXEvent(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  void Paint();
  void ApplyShapes();

  struct GdkWindowTraits {
    using Handle = GdkWindow*;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { gdk_window_destroy(h); }
  };
  UniqueHandle<GdkWindowTraits> m_window;
  int m_scale = 1;
  int m_layeredPng = 0;
  CairoSurfacePtr m_picture;  // at the window's device resolution
  CairoRegionPtr m_opaque;    // device pixels with any coverage
  std::vector<GObjectPtr<GdkPixbuf>> m_icons;
};

}  // namespace brek::gtk
