#pragma once
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <vector>

#include "backend/gtk/gobject_ptr.h"
#include "backend/gtk/owned_widget.h"
#include "platform/form.h"

namespace brek::gtk {

class CairoImage;
class GtkChild;

// A top-level GtkWindow for a portable form.
class GtkForm final : public plat::Form {
 public:
  GtkForm(const plat::FormOptions& options, plat::FormEvents* events);
  ~GtkForm() override;
  // The window's handlers point at this form: it stays where it was made.
  GtkForm(const GtkForm&) = delete;
  GtkForm& operator=(const GtkForm&) = delete;

  WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(m_window.Get()); }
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

  GtkWindow* Toplevel() const { return GTK_WINDOW(m_window.Get()); }
  GtkWidget* Children();  // the window's one child container
  // The children tell the form they came and went (the colour key's shape).
  void ChildAdded(GtkChild* child);
  void ChildGone(GtkChild* child);
  // The window's scale is now `scale` (device pixels per logical pixel): its
  // layered picture, shapes and colour key's outline are made again at it
  // (nothing happens when they already are).
  void ScaleChanged(int scale);
  int Scale() const { return m_scale; }

 private:
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void OnRealizeOrComposite(GtkWidget* widget, gpointer self);
  static gboolean OnPrepareIdle(gpointer self);
  void PrepareLayeredPicture();
  void ApplyShapes();

  OwnedWidget m_window;
  plat::FormEvents* m_events;
  // The layered picture: the window shows exactly this surface, at the
  // window's device resolution.
  CairoSurfacePtr m_picture;
  CairoRegionPtr m_opaque;  // device pixels with any coverage
  int m_layeredPng = 0;     // shown again when the scale changes
  int m_scale = 1;          // of the shapes and pictures made last
  // The picture's pixels are decoded when the loop is next idle, or when
  // the window is first realized or drawn, whichever comes first: a window
  // shown later does not hold up the work that follows its load.
  bool m_picturePending = false;
  SourceId m_prepareIdle;

  // Children, owners and moving.
  void DetachChildren();  // in gtk_form_children.cpp
  void ApplyColorKey();
  static gboolean OnPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean OnFollowerConfigure(GtkWidget* widget, GdkEvent* event, gpointer self);
  // True when the follower was asked to move.
  bool AlignFollower();
  static gboolean OnDrawBack(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnOwnerMapped(GtkWidget* owner, GdkEvent* event, gpointer self);
  static void OnRealizeKeyed(GtkWidget* widget, gpointer self);

  plat::FormOptions m_options;
  std::optional<Color> m_backColor;
  std::optional<Color> m_colorKey;
  GObjectPtr<GtkWidget> m_follower;            // referenced, so its handlers can always be disconnected
  int m_followerCorrections = 0;               // since the leader last moved
  GObjectPtr<GtkWidget> m_owner;               // referenced, so its handlers can always be disconnected
  std::vector<GObjectPtr<GdkPixbuf>> m_icons;  // every image of the icon file
  struct Press {
    guint button = 0;
    double xRoot = 0, yRoot = 0;
    guint32 time = 0;
  };
  std::optional<Press> m_lastPress;
  std::vector<GtkChild*> m_children;  // live, made by this form
  CairoRegionPtr m_keyedVisible;      // what the colour key leaves visible, in device pixels
};

}  // namespace brek::gtk
