#include "backend/gtk/main_window_parts.h"

namespace brek::gtk {

GtkTabStripSite::GtkTabStripSite(GtkWidget* parent, plat::Graphics& graphics, const plat::PropertyBag& design)
    : m_host(graphics) {
  PlaceChild(parent, m_host.Widget(), {0, 0});
  m_host.Strip().ReadProperties(design);
  gtk_widget_show(m_host.Widget());
}

void GtkTabStripSite::Move(const Rect& r) {
  MoveChild(m_host.Widget(), {r.left, r.top});
  m_host.SetWidth(r.Width());
}

Size GtkTabStripSite::SizePixels() const {
  int w = 0, h = 0;
  gtk_widget_get_size_request(m_host.Widget(), &w, &h);
  return {w, h};
}

std::unique_ptr<TabStripSite> GtkTabStripFactory::CreateTabStrip(WindowHandle parent,
                                                                 const plat::PropertyBag& design) {
  GtkWidget* window = reinterpret_cast<GtkWidget*>(parent);
  // The window's children live in the container that lets it shrink.
  ChildContainerOf(window);
  return std::make_unique<GtkTabStripSite>(window, m_graphics, design);
}

GtkMainWindow::GtkMainWindow(const plat::Services& services, plat::Graphics& graphics,
                             GtkControlFactory& controls, MainParts hooks)
    : m_extras(graphics),
      m_tabStrips(graphics),
      m_slot(services,
             {&m_extras, &controls, &controls, &controls.Pictures(), &m_screen, &m_frames, &m_tabStrips,
              &m_notifyArea, &m_hotKeys, &m_messageHooks, &m_linkTopics},
             std::move(hooks)) {}

}  // namespace brek::gtk
