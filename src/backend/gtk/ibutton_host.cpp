// The Linux host of the skinned button and the shared helpers of both
// control hosts.
#include "backend/gtk/ibutton_host.h"

#include <cstdlib>

#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/gtk_screen.h"
#include "backend/gtk/shape_region.h"
#include "controls/shape_runs.h"
#include "controls/twips.h"

namespace brek::gtk {
namespace {

// At 50 ms between ticks, OnTick runs at most 20 times a second.
constexpr guint kHoverInterval = 50;  // ms
// A drawing area is not sent these events unless it asks for them, so the constructor adds the
// mask before the widget can be placed, shown and given its window.
constexpr gint kEvents = GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                         GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK;

// The key codes the controls see: Enter 13, Space 32, letters in upper case.
std::int16_t KeyCodeOf(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return 13;
    case GDK_KEY_space:
      return 32;
    case GDK_KEY_Escape:
      return 27;
    case GDK_KEY_Tab:
      return 9;
    case GDK_KEY_BackSpace:
      return 8;
    default:
      break;
  }
  // Keys below 128 report their upper-case code, so 'a' (97) gives 65. Others keep their low 15
  // bits, which stay positive in an int16: F1 is keyval 0xFFBE and gives 0x7FBE.
  const guint upper = gdk_keyval_to_upper(keyval);
  return static_cast<std::int16_t>(upper < 128 ? upper : (keyval & 0x7FFF));
}

}  // namespace

// GDK counts the middle button as 2 and the right one as 3, while the controls take bits: 1 left,
// 2 right, 4 middle. Other buttons give 0, and OnPress and OnRelease still pass that 0 on.
std::int16_t ButtonOf(guint gdkButton) {
  switch (gdkButton) {
    case 1:
      return 1;
    case 3:
      return 2;
    case 2:
      return 4;
    default:
      return 0;
  }
}

// Uses the same bits as ButtonOf, but several may be set at once: left and right held together
// give 1 | 2 = 3.
std::int16_t ButtonsHeld(guint state) {
  return static_cast<std::int16_t>(((state & GDK_BUTTON1_MASK) ? 1 : 0) |
                                   ((state & GDK_BUTTON3_MASK) ? 2 : 0) |
                                   ((state & GDK_BUTTON2_MASK) ? 4 : 0));
}

// Shift is 1, Ctrl 2 and Alt (GDK's MOD1) 4, so Ctrl+Alt gives 6. Lock keys and held mouse buttons
// in the state are left out.
std::int16_t ShiftOf(guint state) {
  return static_cast<std::int16_t>(((state & GDK_SHIFT_MASK) ? 1 : 0) | ((state & GDK_CONTROL_MASK) ? 2 : 0) |
                                   ((state & GDK_MOD1_MASK) ? 4 : 0));
}

// Draws the surface unscaled at the origin of cr. A canvas that is no CairoSource, or one without
// a surface yet, paints nothing.
void PaintSurface(cairo_t* cr, const plat::Canvas& surface) {
  const auto* source = dynamic_cast<const CairoSource*>(&surface);
  if (!source || !source->CairoSurface()) return;
  cairo_set_source_surface(cr, source->CairoSurface(), 0, 0);
  cairo_paint(cr);
}

GdkCursor* SystemCursorFor(GtkWidget* widget, SystemCursor cursor) {
  // Cursors are kept for the display's lifetime, as system cursors are.
  static GdkCursor* arrow = nullptr;
  static GdkCursor* hand = nullptr;
  // The reference picks the static to fill, so each cursor is made once, on the display of the
  // first widget that asks. The pointer returned is the shared one: callers must not unref it.
  GdkCursor*& slot = cursor == SystemCursor::Hand ? hand : arrow;
  if (!slot)
    slot = gdk_cursor_new_for_display(gtk_widget_get_display(widget),
                                      cursor == SystemCursor::Hand ? GDK_HAND2 : GDK_LEFT_PTR);
  return slot;
}

// Compares a press with the remembered one and updates that memory, so it must be called exactly
// once for each real press.
bool DoubleClickTracker::IsSecondPress(GtkWidget* widget, const GdkEventButton* e) {
  gint time = 400;
  gint distance = 5;
  g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &time, "gtk-double-click-distance",
               &distance, nullptr);
  // The times are unsigned 32-bit milliseconds, so the difference holds across a wrap: 0x10 after
  // 0xFFFFFFF0 is 32 ms. The distance is checked on each axis by itself.
  const bool second = m_button == e->button && e->time - m_time <= static_cast<guint32>(time) &&
                      std::abs(e->x - m_x) <= distance && std::abs(e->y - m_y) <= distance;
  if (second) {
    m_button = 0;  // a third press starts afresh
  } else {
    m_button = e->button;
    m_time = e->time;
    m_x = e->x;
    m_y = e->y;
  }
  return second;
}

// ---- button -----------------------------------------------------------------

GtkButtonSite::GtkButtonSite(GtkWidget* parent, plat::Graphics& graphics)
    : m_widget(gtk_drawing_area_new()), m_graphics(graphics) {
  // A new widget has a floating reference. Sinking it gives the site a reference of its own, so
  // m_widget stays valid even if the parent is destroyed first; the destructor gives it back.
  g_object_ref_sink(m_widget);
  gtk_widget_add_events(m_widget, kEvents);
  // Without this the widget could not take the focus in OnPress, and no key events would reach
  // OnKey.
  gtk_widget_set_can_focus(m_widget, TRUE);
  g_signal_connect(m_widget, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(m_widget, "button-press-event", G_CALLBACK(OnPress), this);
  g_signal_connect(m_widget, "button-release-event", G_CALLBACK(OnRelease), this);
  g_signal_connect(m_widget, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(m_widget, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(m_widget, "key-release-event", G_CALLBACK(OnKey), this);
  g_signal_connect(m_widget, "focus-in-event", G_CALLBACK(OnFocus), this);
  g_signal_connect(m_widget, "focus-out-event", G_CALLBACK(OnFocus), this);
  g_signal_connect(m_widget, "map", G_CALLBACK(OnMap), this);
  // The handlers are connected before the widget is placed and shown, so a "map" raised here
  // already reaches OnMap. With no parent the widget stays unplaced.
  if (parent) PlaceChild(parent, m_widget, {0, 0});
  gtk_widget_show(m_widget);
}

GtkButtonSite::~GtkButtonSite() {
  // The order matters: the callbacks see no button, then the timer and the handlers that hold this
  // site's address go, and only then is the widget destroyed, so signals raised by its destruction
  // cannot reach a half-destroyed site.
  m_button = nullptr;
  if (m_timer) g_source_remove(m_timer);
  g_signal_handlers_disconnect_by_data(m_widget, this);
  gtk_widget_destroy(m_widget);
  g_object_unref(m_widget);
}

// Asks the display where the pointer is now instead of relying on motion events, which stop once
// the pointer leaves. An unrealized or unmapped widget, or a display without a pointer, counts as
// not over.
bool GtkButtonSite::IsMouseOver() const {
  GdkWindow* own = gtk_widget_get_window(m_widget);
  if (!own || !gtk_widget_get_mapped(m_widget)) return false;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(m_widget));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  return gdk_device_get_window_at_position(pointer, nullptr, nullptr) == own;
}

// Does nothing before the widget has a window; the choice is not remembered for later.
void GtkButtonSite::SetCursor(SystemCursor cursor) {
  if (GdkWindow* w = gtk_widget_get_window(m_widget))
    gdk_window_set_cursor(w, SystemCursorFor(m_widget, cursor));
}

void GtkButtonSite::EnableHoverTimer(bool enabled) {
  // m_timer is 0 exactly when no source is running, so repeated calls with the same value neither
  // add a second timer nor remove one twice.
  if (enabled && !m_timer) {
    m_timer = g_timeout_add(kHoverInterval, OnTick, this);
  } else if (!enabled && m_timer) {
    g_source_remove(m_timer);
    m_timer = 0;
  }
}

gboolean GtkButtonSite::OnTick(gpointer self) {
  auto* site = static_cast<GtkButtonSite*>(self);
  if (site->m_button) site->m_button->OnHoverTimer();
  // The tick may have stopped the timer (m_timer 0) or destroyed the site;
  // only a running timer repeats. The site removes its source when destroyed.
  return G_SOURCE_CONTINUE;
}

void GtkButtonSite::SizeChanged(Size pixels) {
  // This is the least size GTK gives the widget; its container has the last word on the
  // allocation.
  gtk_widget_set_size_request(m_widget, pixels.cx, pixels.cy);
}
void GtkButtonSite::PositionChanged(Point pixels) {
  MoveChild(m_widget, pixels);
}
void GtkButtonSite::EnabledChanged(bool enabled) {
  gtk_widget_set_sensitive(m_widget, enabled);
}
void GtkButtonSite::SurfaceChanged() {
  gtk_widget_queue_draw(m_widget);
}

const plat::Screen& GtkButtonSite::Screen() const {
  return TheScreen();
}

// Cuts the window to the picture's pixels that differ from the key colour. It applies only to a
// window that exists now: a call before the widget is realized has no effect.
void GtkButtonSite::SetMaskPicture(const plat::Surface* picture) {
  GdkWindow* window = gtk_widget_get_window(m_widget);
  if (!window) return;
  const auto* source = picture ? dynamic_cast<const CairoSource*>(picture) : nullptr;
  if (!source || !source->CairoSurface()) {
    // A null region takes the shape away, making the whole rectangle visible again.
    gdk_window_shape_combine_region(window, nullptr, 0, 0);
    return;
  }
  // The pixels of the key colour are see-through.
  cairo_surface_t* s = source->CairoSurface();
  // Cairo may hold drawing back, so it must be flushed before the pixels are read directly.
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s);
  const int h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  // Laid out as cairo's 32-bit pixels are, 0xRRGGBB in the low 24 bits: red 255, green 0, blue 255
  // would be 0xFF00FF. The test below masks the top byte off, so alpha plays no part in the match.
  const std::uint32_t key =
      (RedOf(plat::kKeyColor) << 16) | (GreenOf(plat::kKeyColor) << 8) | BlueOf(plat::kKeyColor);
  const CairoRegionPtr region = RegionOfRuns(ShapeRuns({w, h}, [&](int x, int y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    return (row[x] & 0xFFFFFF) != key;
  }));
  gdk_window_shape_combine_region(window, region.Get(), 0, 0);
}

gboolean GtkButtonSite::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  auto* site = static_cast<GtkButtonSite*>(self);
  if (site->m_button) PaintSurface(cr, site->m_button->Image());
  // TRUE ends the "draw" emission: the button's image is all that is painted.
  return TRUE;
}

gboolean GtkButtonSite::OnPress(GtkWidget* widget, GdkEventButton* e, gpointer self) {
  auto* site = static_cast<GtkButtonSite*>(self);
  if (e->type != GDK_BUTTON_PRESS || !site->m_button) return TRUE;  // GDK's own double clicks are ignored
  // The focus is asked for before the click is passed on, so losing and gaining focus can be
  // reported ahead of OnMouseDown.
  if (!gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
  // The second press of a pair arrives as OnDblClick in place of OnMouseDown, but its release
  // still arrives as OnMouseUp.
  if (site->m_clicks.IsSecondPress(widget, e))
    site->m_button->OnDblClick();
  else
    site->m_button->OnMouseDown(ButtonOf(e->button), ShiftOf(e->state), twips::FromInputPixels(e->x),
                                twips::FromInputPixels(e->y));
  return TRUE;
}

gboolean GtkButtonSite::OnRelease(GtkWidget*, GdkEventButton* e, gpointer self) {
  auto* site = static_cast<GtkButtonSite*>(self);
  if (site->m_button)
    site->m_button->OnMouseUp(ButtonOf(e->button), ShiftOf(e->state), twips::FromInputPixels(e->x),
                              twips::FromInputPixels(e->y));
  return TRUE;
}

// Unlike a press, a move reports all the buttons held, as a mask, and 0 for a plain hover.
gboolean GtkButtonSite::OnMotion(GtkWidget*, GdkEventMotion* e, gpointer self) {
  auto* site = static_cast<GtkButtonSite*>(self);
  if (site->m_button)
    site->m_button->OnMouseMove(ButtonsHeld(e->state), ShiftOf(e->state), twips::FromInputPixels(e->x),
                                twips::FromInputPixels(e->y));
  return TRUE;
}

// Serves both key signals. A release gives OnKeyUp alone; a press gives OnKeyDown and then, if the
// key types an ASCII character, OnKeyPress. The code and the character differ: an unshifted 'a'
// sends 65 first and 97 second.
gboolean GtkButtonSite::OnKey(GtkWidget*, GdkEventKey* e, gpointer self) {
  auto* site = static_cast<GtkButtonSite*>(self);
  if (!site->m_button) return FALSE;
  const std::int16_t code = KeyCodeOf(e->keyval);
  const std::int16_t shift = ShiftOf(e->state);
  if (e->type == GDK_KEY_RELEASE) {
    site->m_button->OnKeyUp(code, shift);
    return TRUE;
  }
  // The button (and with it this site) may be gone after an event.
  const std::uint32_t ch = gdk_keyval_to_unicode(e->keyval);
  // Enter, Backspace and Escape count as characters under their own codes. Characters from 128 up
  // become 0, which means no OnKeyPress.
  const std::int16_t ascii =
      code == 13 || code == 8 || code == 27 ? code : static_cast<std::int16_t>(ch < 128 ? ch : 0);
  // The extra reference keeps the widget valid through OnKeyDown, so that it can be asked
  // afterwards whether the site's handlers are still connected.
  GtkWidget* widget = site->m_widget;
  g_object_ref(widget);
  site->m_button->OnKeyDown(code, shift);
  // Still attached: the destructor disconnects the handlers from the widget.
  const bool alive = g_signal_handler_find(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, self) != 0;
  // alive must be tested first: when it is false, site points to a destroyed object and may not be
  // read.
  if (alive && ascii != 0 && site->m_button) site->m_button->OnKeyPress(ascii);
  g_object_unref(widget);
  return TRUE;
}

gboolean GtkButtonSite::OnFocus(GtkWidget*, GdkEventFocus* e, gpointer self) {
  auto* site = static_cast<GtkButtonSite*>(self);
  if (!site->m_button) return FALSE;
  if (e->in)
    site->m_button->OnGotFocus();
  else
    site->m_button->OnLostFocus();
  // FALSE lets GTK go on with its own focus handling.
  return FALSE;
}

void GtkButtonSite::OnMap(GtkWidget*, gpointer self) {
  auto* site = static_cast<GtkButtonSite*>(self);
  if (site->m_button) site->m_button->OnShow();
}

std::unique_ptr<iButton> GtkControlFactory::CreateiButton(WindowHandle parent) {
  auto site = std::make_unique<GtkButtonSite>(reinterpret_cast<GtkWidget*>(parent), m_graphics);
  // Kept because the site moves into the button, which owns it from then on; Attach then gives the
  // site its unowned pointer back to the button.
  GtkButtonSite* raw = site.get();
  auto button = std::make_unique<iButton>(std::move(site), &m_pictures);
  raw->Attach(button.get());
  // Shown before the button existed: the first showing happens now.
  if (gtk_widget_get_mapped(raw->Widget())) button->OnShow();
  return button;
}

}  // namespace brek::gtk
