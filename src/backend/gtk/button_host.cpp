// The Linux host of the skinned button and the shared helpers of both
// control hosts.
#include "backend/gtk/button_host.h"

#include <cstdlib>

#include "backend/gtk/button_accessible.h"
#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/device_scale.h"
#include "backend/gtk/gtk_screen.h"
#include "backend/gtk/guard.h"
#include "backend/gtk/scale_watch.h"
#include "backend/gtk/shape_region.h"
#include "controls/shape_runs.h"
#include "controls/twips.h"

namespace brek::gtk {
namespace {

// The hover timer runs while the button asks for it through EnableHoverTimer; 50 ms gives about 20
// OnHoverTimer calls a second.
constexpr guint kHoverInterval = 50;  // ms
// Crossing events are not in the mask. The button learns about hovering from motion events, and
// from timer ticks during which it can ask IsMouseOver.
constexpr gint kEvents = GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                         GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK;

}  // namespace

void PaintSurface(cairo_t* cr, const plat::Canvas& surface) {
  // A surface of another kind, or one without a cairo buffer, leaves the widget unpainted.
  const auto* source = dynamic_cast<const CairoSource*>(&surface);
  if (!source || !source->CairoSurface()) return;
  cairo_set_source_surface(cr, source->CairoSurface(), 0, 0);
  cairo_paint(cr);
}

GdkCursor* SystemCursorFor(GtkWidget* widget, SystemCursor cursor) {
  // Cursors are kept for the display's lifetime, as system cursors are.
  static GdkCursor* arrow = nullptr;
  static GdkCursor* hand = nullptr;
  // A reference to the static pointer, so the cursor made below lands in the slot for its own kind
  // and later calls find it there. The caller gets a borrowed cursor and must not unref it.
  GdkCursor*& slot = cursor == SystemCursor::Hand ? hand : arrow;
  if (!slot)
    slot = gdk_cursor_new_for_display(gtk_widget_get_display(widget),
                                      cursor == SystemCursor::Hand ? GDK_HAND2 : GDK_LEFT_PTR);
  return slot;
}

// ---- button -----------------------------------------------------------------

GtkButtonSite::GtkButtonSite(GtkWidget* parent, plat::Graphics& graphics)
    : m_widget(NewButtonArea()), m_graphics(graphics, WidgetScale(parent)) {
  GtkWidget* w = m_widget.Get();
  // The callback holds this site's address, so the destructor has to clear it. m_button is still
  // null here: it is set by Attach, after construction.
  SetButtonPress(w, [this] {
    if (m_button) m_button->PressByAction();
  });
  gtk_widget_add_events(w, kEvents);
  gtk_widget_set_can_focus(w, TRUE);
  m_widget.Connect("draw", G_CALLBACK(OnDraw), this);
  m_widget.Connect("button-press-event", G_CALLBACK(OnPress), this);
  m_widget.Connect("button-release-event", G_CALLBACK(OnRelease), this);
  m_widget.Connect("motion-notify-event", G_CALLBACK(OnMotion), this);
  // Press and release share OnKey, as focus in and out share OnFocus; the handlers tell them apart
  // from the event itself.
  m_widget.Connect("key-press-event", G_CALLBACK(OnKey), this);
  m_widget.Connect("key-release-event", G_CALLBACK(OnKey), this);
  m_widget.Connect("focus-in-event", G_CALLBACK(OnFocus), this);
  m_widget.Connect("focus-out-event", G_CALLBACK(OnFocus), this);
  m_widget.Connect("map", G_CALLBACK(OnMap), this);
  WatchScale(m_widget, this);
  // Without a parent the area is made and shown but placed nowhere.
  if (parent) PlaceChild(parent, w, {0, 0});
  gtk_widget_show(w);
}

GtkButtonSite::~GtkButtonSite() {
  // Cleared first: handlers that still run while the members are torn down find no button and do
  // nothing.
  m_button = nullptr;
  SetButtonPress(m_widget.Get(), nullptr);
  m_timer.Reset();
}

void GtkButtonSite::AccessibleNameChanged(const std::string& name) {
  SetButtonName(m_widget.Get(), name);
}

bool GtkButtonSite::IsMouseOver() const {
  GdkWindow* own = gtk_widget_get_window(m_widget.Get());
  // An area that is not realized or not mapped has no place on the screen, so the pointer cannot
  // be over it.
  if (!own || !gtk_widget_get_mapped(m_widget.Get())) return false;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(m_widget.Get()));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  // GDK names the window directly under the pointer, so a window lying on top of the button makes
  // this false even inside the button's rectangle.
  return gdk_device_get_window_at_position(pointer, nullptr, nullptr) == own;
}

void GtkButtonSite::SetCursor(SystemCursor cursor) {
  if (GdkWindow* w = gtk_widget_get_window(m_widget.Get()))
    gdk_window_set_cursor(w, SystemCursorFor(m_widget.Get(), cursor));
}

void GtkButtonSite::EnableHoverTimer(bool enabled) {
  // Enabling a timer that already runs keeps the running one, so repeated calls neither add a
  // second source nor delay the next tick.
  if (enabled && !m_timer)
    m_timer.Reset(g_timeout_add(kHoverInterval, OnTick, this));
  else if (!enabled)
    m_timer.Reset();
}

gboolean GtkButtonSite::OnTick(gpointer self) {
  Guarded("iButton.HoverTimer", [&] {
    auto* site = static_cast<GtkButtonSite*>(self);
    if (site->m_button) site->m_button->OnHoverTimer();
  });
  // The tick may have stopped the timer (removed its source) or destroyed the site;
  // only a running timer repeats. The site removes its source when destroyed.
  return G_SOURCE_CONTINUE;
}

void GtkButtonSite::SizeChanged(Size pixels) {
  gtk_widget_set_size_request(m_widget.Get(), pixels.cx, pixels.cy);
}
void GtkButtonSite::PositionChanged(Point pixels) {
  MoveChild(m_widget.Get(), pixels);
}
void GtkButtonSite::EnabledChanged(bool enabled) {
  gtk_widget_set_sensitive(m_widget.Get(), enabled);
}
void GtkButtonSite::ScaleChanged(int scale) {
  // The new scale is stored before the button is told, so the buffers it makes in response come
  // out at that scale.
  if (m_graphics.SetScale(scale) && m_button) m_button->OnScaleChanged();
}

void GtkButtonSite::SurfaceChanged() {
  // This only asks for a repaint. OnDraw fetches the button's image when GTK gets to it, so
  // several changes in a row can end in one paint.
  gtk_widget_queue_draw(m_widget.Get());
}

const plat::Screen& GtkButtonSite::Screen() const {
  return TheScreen();
}

void GtkButtonSite::SetMaskPicture(const plat::Surface* picture) {
  GdkWindow* window = gtk_widget_get_window(m_widget.Get());
  // The shape belongs to the GDK window, which exists once the widget is realized; a call before
  // that has no effect.
  if (!window) return;
  const auto* source = picture ? dynamic_cast<const CairoSource*>(picture) : nullptr;
  if (!source || !source->CairoSurface()) {
    // A null region removes the shape, so the whole rectangle shows and takes input again.
    gdk_window_shape_combine_region(window, nullptr, 0, 0);
    return;
  }
  // The pixels of the key colour are see-through. A child window's shape is
  // in logical pixels (GDK clips child windows itself): each logical pixel
  // follows the first device pixel of its block.
  cairo_surface_t* s = source->CairoSurface();
  // Pending cairo drawing must reach the memory before its bytes are read.
  cairo_surface_flush(s);
  const int scale = WholeScale(SurfaceScale(s));
  const int w = cairo_image_surface_get_width(s) / scale;
  const int h = cairo_image_surface_get_height(s) / scale;
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  // The key is put in cairo's pixel order, red in bits 16 to 23 and blue in the lowest byte, to
  // compare with whole pixels.
  const std::uint32_t key =
      (RedOf(plat::kKeyColor) << 16) | (GreenOf(plat::kKeyColor) << 8) | BlueOf(plat::kKeyColor);
  // The callback answers whether a logical pixel is visible. For a 200 by 60 surface at scale 2
  // the shape is 100 by 30, and logical pixel (10, 5) reads device column 20 of row 10.
  const CairoRegionPtr region = RegionOfRuns(ShapeRuns({w, h}, [&](int x, int y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * scale * stride);
    // The top byte is masked off because it carries no colour.
    return (row[x * scale] & 0xFFFFFF) != key;
  }));
  gdk_window_shape_combine_region(window, region.Get(), 0, 0);
}

gboolean GtkButtonSite::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  return Guarded("iButton.Paint", TRUE, [&]() -> gboolean {
    auto* site = static_cast<GtkButtonSite*>(self);
    if (site->m_button) PaintSurface(cr, site->m_button->Image());
    return TRUE;
  });
}

gboolean GtkButtonSite::OnPress(GtkWidget* widget, GdkEventButton* e, gpointer self) {
  return Guarded("iButton.MouseDown", TRUE, [&]() -> gboolean {
    auto* site = static_cast<GtkButtonSite*>(self);
    if (e->type != GDK_BUTTON_PRESS || !site->m_button) return TRUE;  // GDK's own double clicks are ignored
    // Focus is requested before the button hears of the press, so a focus-in event raised by the
    // grab comes ahead of OnMouseDown.
    if (!gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
    // The second press of a double click is reported as OnDblClick in place of OnMouseDown. Its
    // release still arrives through OnRelease.
    if (site->m_clicks.IsSecondPress(widget, e))
      site->m_button->OnDblClick();
    else
      site->m_button->OnMouseDown(ButtonOf(e->button), ShiftOf(e->state), twips::FromInputPixels(e->x),
                                  twips::FromInputPixels(e->y));
    return TRUE;
  });
}

gboolean GtkButtonSite::OnRelease(GtkWidget*, GdkEventButton* e, gpointer self) {
  return Guarded("iButton.MouseUp", TRUE, [&]() -> gboolean {
    auto* site = static_cast<GtkButtonSite*>(self);
    if (site->m_button)
      site->m_button->OnMouseUp(ButtonOf(e->button), ShiftOf(e->state), twips::FromInputPixels(e->x),
                                twips::FromInputPixels(e->y));
    return TRUE;
  });
}

gboolean GtkButtonSite::OnMotion(GtkWidget*, GdkEventMotion* e, gpointer self) {
  return Guarded("iButton.MouseMove", TRUE, [&]() -> gboolean {
    auto* site = static_cast<GtkButtonSite*>(self);
    if (site->m_button)
      site->m_button->OnMouseMove(ButtonsHeld(e->state), ShiftOf(e->state), twips::FromInputPixels(e->x),
                                  twips::FromInputPixels(e->y));
    return TRUE;
  });
}

gboolean GtkButtonSite::OnKey(GtkWidget*, GdkEventKey* e, gpointer self) {
  // The button (and with it this site) may be gone after an event.
  auto* site = static_cast<GtkButtonSite*>(self);
  // Taken before any call into the button, while the site certainly exists; afterwards it can be
  // asked without touching the site.
  const LifeWatch life = site->m_life.Watch();
  return Guarded("iButton.Key", FALSE, [&]() -> gboolean {
    if (!site->m_button) return FALSE;
    const std::int16_t code = KeyCodeOf(e->keyval);
    const std::int16_t shift = ShiftOf(e->state);
    if (e->type == GDK_KEY_RELEASE) {
      site->m_button->OnKeyUp(code, shift);
      return TRUE;
    }
    const std::int16_t ascii = KeyAsciiOf(e->keyval);
    site->m_button->OnKeyDown(code, shift);
    // The order matters: Alive must come first, since reading m_button of a destroyed site would
    // touch freed memory. Keys without a character, with code 0, raise no OnKeyPress.
    if (life.Alive() && ascii != 0 && site->m_button) site->m_button->OnKeyPress(ascii);
    // TRUE ends the event here, so GTK's own handling of the key, such as Tab moving the focus,
    // does not follow.
    return TRUE;
  });
}

gboolean GtkButtonSite::OnFocus(GtkWidget*, GdkEventFocus* e, gpointer self) {
  Guarded("iButton.Focus", [&] {
    auto* site = static_cast<GtkButtonSite*>(self);
    if (!site->m_button) return;
    if (e->in)
      site->m_button->OnGotFocus();
    else
      site->m_button->OnLostFocus();
  });
  // FALSE lets GTK's default focus handling run as well.
  return FALSE;
}

void GtkButtonSite::OnMap(GtkWidget*, gpointer self) {
  Guarded("iButton.Show", [&] {
    auto* site = static_cast<GtkButtonSite*>(self);
    if (site->m_button) site->m_button->OnShow();
  });
}

std::unique_ptr<iButton> GtkControlFactory::CreateiButton(WindowHandle parent) {
  auto site = std::make_unique<GtkButtonSite>(reinterpret_cast<GtkWidget*>(parent), m_graphics);
  // Moving the unique_ptr into the button does not move the site itself, so this pointer and the
  // one held by the signal handlers stay good for as long as the button keeps the site.
  GtkButtonSite* raw = site.get();
  auto button = std::make_unique<iButton>(std::move(site), &m_pictures);
  raw->Attach(button.get());
  // Shown before the button existed: the first showing happens now.
  if (gtk_widget_get_mapped(raw->Widget())) button->OnShow();
  return button;
}

}  // namespace brek::gtk
