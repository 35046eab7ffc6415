/*
 * Wraps one top-level GTK window as a form, and here covers its life, its place and its layered
 * picture. ShowLayeredPng fixes the window's size at once and marks the picture as pending. The
 * low-priority idle, the realize signal or the first draw then calls PrepareLayeredPicture, which
 * fills the surface and region that OnDraw and ApplyShapes use. A new scale sends the same picture
 * id through that path again. GtkApp counts forms from constructor to destructor, so the main loop
 * can end with the last one.
 */
#include "backend/gtk/gtk_form.h"

#include <algorithm>
#include <string>

#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/device_scale.h"
#include "backend/gtk/gtk_app.h"
#include "backend/gtk/gtk_child.h"
#include "backend/gtk/gtk_screen.h"
#include "backend/gtk/guard.h"
#include "backend/gtk/layered_picture.h"
#include "backend/gtk/picture_form.h"
#include "backend/gtk/scale_watch.h"

namespace brek::gtk {

GtkForm::GtkForm(const plat::FormOptions& options, plat::FormEvents* events)
    : m_window(gtk_window_new(GTK_WINDOW_TOPLEVEL)), m_events(events), m_options(options) {
  gtk_window_set_decorated(GTK_WINDOW(m_window.Get()), !options.frameless);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(m_window.Get()), !options.taskbarButton);
  gtk_window_set_resizable(GTK_WINDOW(m_window.Get()), FALSE);
  if (options.clientSize.cx > 0 && options.clientSize.cy > 0)
    gtk_window_set_default_size(GTK_WINDOW(m_window.Get()), options.clientSize.cx, options.clientSize.cy);
  if (options.owner) SetOwner(options.owner);
  m_window.Connect("delete-event", G_CALLBACK(OnDelete), this);
  // Without this mask the window would get no button-press-event, and OnPress would not run.
  gtk_widget_add_events(m_window.Get(), GDK_BUTTON_PRESS_MASK);
  m_window.Connect("button-press-event", G_CALLBACK(OnPress), this);
  m_scale = WidgetScale(m_window.Get());
  WatchScale(m_window, this);
  // Counted last: if an earlier step throws, the destructor does not run, and a form counted
  // before it would stay in the count for good.
  TheApp().FormCreated();
}

// The order matters. Owner and follower handlers are disconnected while the window still exists,
// and children forget the form so that one released later does not call ChildGone on a dead
// object. The count drops last, since reaching zero may schedule the end of the main loop.
GtkForm::~GtkForm() {
  SetOwner(0);
  SetMoveFollower(0);
  DetachChildren();
  m_window.Reset();
  TheApp().FormDestroyed();
}

void GtkForm::Show() {
  gtk_widget_show(m_window.Get());
}
void GtkForm::Hide() {
  gtk_widget_hide(m_window.Get());
}
bool GtkForm::IsVisible() const {
  return gtk_widget_get_visible(m_window.Get());
}

void GtkForm::SetCaption(std::string_view text) {
  // The copy supplies the terminating zero that a string_view need not have.
  gtk_window_set_title(GTK_WINDOW(m_window.Get()), std::string(text).c_str());
}

Rect GtkForm::Bounds() const {
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(GTK_WINDOW(m_window.Get()), &x, &y);
  gtk_window_get_size(GTK_WINDOW(m_window.Get()), &w, &h);
  // Right and bottom are exclusive: a window at x 100 with width 300 gives left 100 and right 400.
  return {x, y, x + w, y + h};
}

void GtkForm::Move(Point topLeft) {
  gtk_window_move(GTK_WINDOW(m_window.Get()), topLeft.x, topLeft.y);
}

void GtkForm::CenterOnScreen() {
  const Rect screen = TheScreen().ScreenRect();
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(m_window.Get()), &w, &h);
  // On a screen from 0 to 1920, a window 400 wide goes to x = (1920 - 400) / 2 = 760. One wider
  // than the screen sticks out on both sides.
  gtk_window_move(GTK_WINDOW(m_window.Get()), screen.left + (screen.Width() - w) / 2,
                  screen.top + (screen.Height() - h) / 2);
}

void GtkForm::ShowLayeredPng(int pngId) {
  // Drops the earlier picture's handlers first; otherwise a second call would connect OnDraw and
  // the others twice.
  ReleaseLayeredPng();
  m_layeredPng = pngId;
  // The window takes the picture's 1x size in logical pixels at once (its
  // position may be set from it); its pixels come later.
  const Size logical = ScaledPictureSize(TheApp(), "PNG", pngId, m_scale);
  // Per-pixel alpha needs an RGBA visual, chosen before the window is realized.
  GdkScreen* screen = gtk_widget_get_screen(m_window.Get());
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen); rgba && !gtk_widget_get_realized(m_window.Get()))
    gtk_widget_set_visual(m_window.Get(), rgba);
  gtk_widget_set_app_paintable(m_window.Get(), TRUE);
  // A size that is zero in either direction leaves the window as large as it was.
  if (logical.cx > 0 && logical.cy > 0) {
    gtk_widget_set_size_request(m_window.Get(), logical.cx, logical.cy);
    gtk_window_resize(GTK_WINDOW(m_window.Get()), logical.cx, logical.cy);
  }
  m_window.Connect("draw", G_CALLBACK(OnDraw), this);
  m_window.Connect("realize", G_CALLBACK(OnRealizeOrComposite), this);
  m_window.Connect("composited-changed", G_CALLBACK(OnRealizeOrComposite), this);
  m_picturePending = true;
  if (gtk_widget_get_realized(m_window.Get())) {
    PrepareLayeredPicture();
  } else {
    m_prepareIdle.Reset(g_idle_add_full(G_PRIORITY_LOW, OnPrepareIdle, this, nullptr));
  }
  gtk_widget_queue_draw(m_window.Get());
}

gboolean GtkForm::OnPrepareIdle(gpointer self) {
  Guarded("Form.PreparePicture", [&] {
    auto* form = static_cast<GtkForm*>(self);
    // Must come before PrepareLayeredPicture, whose Reset would otherwise act on the id of the
    // source now running.
    form->m_prepareIdle.Forget();  // this source ends here
    form->PrepareLayeredPicture();
  });
  return G_SOURCE_REMOVE;
}

void GtkForm::PrepareLayeredPicture() {
  if (!m_picturePending) return;
  // Cleared before the decoding, so a picture that fails is not tried again at every draw.
  m_picturePending = false;
  m_prepareIdle.Reset();
  LayeredPicture picture = MakeLayeredPicture(m_layeredPng, m_scale);
  m_picture = std::move(picture.surface);
  m_opaque = std::move(picture.opaque);
  ApplyShapes();
  gtk_widget_queue_draw(m_window.Get());
}

void GtkForm::ReleaseLayeredPng() {
  // The handlers are connected while a picture is set, decoded or not yet.
  const bool connected = m_layeredPng != 0;
  m_layeredPng = 0;
  m_picturePending = false;
  m_prepareIdle.Reset();
  m_picture.Reset();
  m_opaque.Reset();
  if (!connected) return;
  // Matching by function and data removes both connections of OnRealizeOrComposite in the one call
  // below, and leaves OnDrawBack connected.
  g_signal_handlers_disconnect_by_func(m_window.Get(), reinterpret_cast<gpointer>(OnDraw), this);
  g_signal_handlers_disconnect_by_func(m_window.Get(), reinterpret_cast<gpointer>(OnRealizeOrComposite),
                                       this);
}

void GtkForm::ApplyShapes() {
  // The GdkWindow to be shaped exists only once realized; until then the region waits for the
  // realize handler.
  if (m_opaque && gtk_widget_get_realized(m_window.Get()))
    ShapeToPicture(gtk_widget_get_window(m_window.Get()), m_opaque.Get());
}

// The window moved to a monitor of another scale (or the display's scale
// changed): its picture and shapes are made again at the new resolution.
// Children draw their pictures at the scale of each paint by themselves.
void GtkForm::ScaleChanged(int scale) {
  scale = std::max(1, scale);
  if (scale == m_scale) return;
  // Set before the calls below, because both build at m_scale. The picture id is passed by value
  // and so survives ShowLayeredPng's own release, which zeroes the member.
  m_scale = scale;
  if (m_layeredPng) ShowLayeredPng(m_layeredPng);
  ApplyColorKey();
  gtk_widget_queue_draw(m_window.Get());
}

gboolean GtkForm::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  return Guarded("Form.Paint", FALSE, [&]() -> gboolean {
    auto* form = static_cast<GtkForm*>(self);
    form->PrepareLayeredPicture();
    // SOURCE replaces alpha as well as colour. The default operator would blend the picture over
    // what is already there, and the transparent fill below would change nothing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (form->m_picture) {
      cairo_set_source_surface(cr, form->m_picture.Get(), 0, 0);
    } else {
      cairo_set_source_rgba(cr, 0, 0, 0, 0);
    }
    cairo_paint(cr);
    // TRUE ends the signal here, so neither GTK's own drawing nor a draw handler connected later
    // paints over the picture.
    return TRUE;
  });
}

void GtkForm::OnRealizeOrComposite(GtkWidget*, gpointer self) {
  Guarded("Form.ApplyShapes", [&] {
    auto* form = static_cast<GtkForm*>(self);
    if (form->m_picturePending) {
      form->PrepareLayeredPicture();  // shapes included
    } else {
      form->ApplyShapes();
    }
  });
}

gboolean GtkForm::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  // The portable form decides; the window itself is destroyed by its owner,
  // also when the form's handler fails.
  return Guarded("Form.QueryUnload", TRUE, [&]() -> gboolean {
    auto* form = static_cast<GtkForm*>(self);
    bool cancel = false;
    if (form->m_events) form->m_events->OnQueryClose(cancel);
    return TRUE;
  });
}

std::unique_ptr<plat::Form> GtkApp::CreateForm(const plat::FormOptions& options, plat::FormEvents* events) {
  // A picture-only form is made without `events`, so nothing is reported to them.
  if (options.pictureOnly) return std::make_unique<GtkPictureForm>(options);
  return std::make_unique<GtkForm>(options, events);
}

}  // namespace brek::gtk
