// The Linux host of the skinned title frame. Dragging hands the window to
// the window manager's move drag; the frame learns that the drag is over
// from the pointer's button state, which the window manager's grab leaves
// readable.
#include "backend/gtk/frame_host.h"

#include <utility>

#include "backend/gtk/guard.h"
#include "backend/gtk/scale_watch.h"
#include "controls/twips.h"

namespace brek::gtk {
namespace {

constexpr guint kDragPollInterval = 20;  // ms

}  // namespace

// The first scale comes from the parent, because the new drawing area is not realized yet. A null
// or unrealized parent gives the display's scale.
GtkFrameSite::GtkFrameSite(GtkWidget* parent, plat::Graphics& graphics)
    : m_widget(gtk_drawing_area_new()), m_graphics(graphics, WidgetScale(parent)) {
  GtkWidget* w = m_widget.Get();
  gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
  m_widget.Connect("draw", G_CALLBACK(OnDraw), this);
  m_widget.Connect("button-press-event", G_CALLBACK(OnPress), this);
  m_widget.Connect("motion-notify-event", G_CALLBACK(OnMotion), this);
  WatchScale(m_widget, this);
  if (parent) PlaceChild(parent, w, {0, 0});
  gtk_widget_show(w);
}

void GtkFrameSite::CaptionChanged(const std::string& caption) {
  // Screen readers find the title bar by its role and read the caption.
  AtkObject* accessible = gtk_widget_get_accessible(m_widget.Get());
  atk_object_set_role(accessible, ATK_ROLE_TITLE_BAR);
  atk_object_set_name(accessible, caption.c_str());
}

// The poll's callback holds a raw pointer to this site, so the source must go with it. A drag
// still running then ends without its callback being called.
GtkFrameSite::~GtkFrameSite() {
  m_frame = nullptr;
  m_dragPoll.Reset();
}

void GtkFrameSite::SetCursor(SystemCursor cursor) {
  // The GDK window exists only once the widget is realized; a cursor set earlier is dropped, not
  // remembered.
  if (GdkWindow* w = gtk_widget_get_window(m_widget.Get()))
    gdk_window_set_cursor(w, SystemCursorFor(m_widget.Get(), cursor));
}

// Calls `ended` at once when there is no window to move or a drag is already being polled.
// Otherwise it is kept until OnDragPoll finds button 1 up.
void GtkFrameSite::MoveWindowByDrag(WindowHandle window, std::function<void()> ended) {
  auto* target = reinterpret_cast<GtkWidget*>(window);
  if (!target || !GTK_IS_WINDOW(target) || m_dragPoll) {
    ended();
    return;
  }
  // Like releasing the capture: the window manager takes the pointer.
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(m_widget.Get()));
  if (seat) gdk_seat_ungrab(seat);
  // The drag starts from the press that OnPress recorded, with its root coordinates and time, so a
  // press must have come first.
  gtk_window_begin_move_drag(GTK_WINDOW(target), 1, static_cast<gint>(m_press.x_root),
                             static_cast<gint>(m_press.y_root), m_press.time);
  m_dragEnded = std::move(ended);
  m_dragPoll.Reset(g_timeout_add(kDragPollInterval, OnDragPoll, this));
}

gboolean GtkFrameSite::OnDragPoll(gpointer self) {
  return Guarded("BForm.DragEnded", G_SOURCE_REMOVE, [&]() -> gboolean {
    auto* site = static_cast<GtkFrameSite*>(self);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(site->Widget()));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    GdkModifierType mask{};
    if (pointer)
      gdk_window_get_device_position(gdk_get_default_root_window(), pointer, nullptr, nullptr, &mask);
    // The timeout repeats while button 1 is held. With no pointer to ask, the drag counts as over.
    if (pointer && (mask & GDK_BUTTON1_MASK)) return G_SOURCE_CONTINUE;
    // Returning G_SOURCE_REMOVE destroys the source, so the id is given up here rather than
    // removed a second time. It must happen before the callback: a new drag started from there
    // would otherwise find m_dragPoll set and end immediately.
    site->m_dragPoll.Forget();  // this source ends here
    // The handler may destroy the frame and this site.
    auto ended = std::move(site->m_dragEnded);
    // The callback runs from a local copy, and nothing after it touches the site.
    if (ended) ended();
    return G_SOURCE_REMOVE;
  });
}

void GtkFrameSite::ScaleChanged(int scale) {
  // The new scale is stored before the frame hears of it, so buffers it makes in OnScaleChanged
  // already have that scale. It is stored even when no frame is attached.
  if (m_graphics.SetScale(scale) && m_frame) m_frame->OnScaleChanged();
}

void GtkFrameSite::SizeChanged(Size pixels) {
  gtk_widget_set_size_request(m_widget.Get(), pixels.cx, pixels.cy);
}
void GtkFrameSite::PositionChanged(Point pixels) {
  MoveChild(m_widget.Get(), pixels);
}

gboolean GtkFrameSite::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  return Guarded("BForm.Paint", TRUE, [&]() -> gboolean {
    auto* site = static_cast<GtkFrameSite*>(self);
    if (site->m_frame) PaintSurface(cr, site->m_frame->Image());
    return TRUE;
  });
}

gboolean GtkFrameSite::OnPress(GtkWidget* widget, GdkEventButton* e, gpointer self) {
  return Guarded("BForm.MouseDown", TRUE, [&]() -> gboolean {
    auto* site = static_cast<GtkFrameSite*>(self);
    // For a double click GDK sends a second ordinary press and then a GDK_2BUTTON_PRESS. Only
    // ordinary presses get past this line, and m_clicks decides which of them completes a double
    // click.
    if (!site->m_frame || e->type != GDK_BUTTON_PRESS) return TRUE;  // GDK's own double clicks are ignored
    if (site->m_clicks.IsSecondPress(widget, e)) {
      site->m_frame->OnDblClick();
    } else {
      // Recorded before the frame is told, since the frame may call MoveWindowByDrag from within
      // OnMouseDown.
      site->m_press = *e;
      site->m_frame->OnMouseDown(ButtonOf(e->button), ShiftOf(e->state), twips::FromInputPixels(e->x),
                                 twips::FromInputPixels(e->y));
    }
    return TRUE;
  });
}

gboolean GtkFrameSite::OnMotion(GtkWidget*, GdkEventMotion* e, gpointer self) {
  return Guarded("BForm.MouseMove", TRUE, [&]() -> gboolean {
    auto* site = static_cast<GtkFrameSite*>(self);
    if (site->m_frame)
      site->m_frame->OnMouseMove(ButtonsHeld(e->state), ShiftOf(e->state), twips::FromInputPixels(e->x),
                                 twips::FromInputPixels(e->y));
    return TRUE;
  });
}

// The frame owns the site, and the site points back at the frame. The raw pointer is taken before
// the move so that the two can be linked afterwards; until Attach, the site's handlers find no
// frame and do nothing.
std::unique_ptr<BForm> GtkControlFactory::CreateBForm(WindowHandle parent) {
  auto site = std::make_unique<GtkFrameSite>(reinterpret_cast<GtkWidget*>(parent), m_graphics);
  GtkFrameSite* raw = site.get();
  auto frame = std::make_unique<BForm>(std::move(site));
  raw->Attach(frame.get());
  return frame;
}

}  // namespace brek::gtk
