/*
 * Wraps the tab strip's host as a child widget and gathers the main window's platform pieces into
 * one set of ports.
 */
#include "backend/gtk/main_window_parts.h"

namespace brek::gtk {

GtkTabStripSite::GtkTabStripSite(GtkWidget* parent, plat::Graphics& graphics, const plat::PropertyBag& design)
    : m_host(graphics) {
  PlaceChild(parent, m_host.Widget(), {0, 0});
  m_host.Strip().ReadProperties(design);
  gtk_widget_show(m_host.Widget());
}

// Only the left, top and width of r count; its height is not used here.
void GtkTabStripSite::Move(const Rect& r) {
  MoveChild(m_host.Widget(), {r.left, r.top});
  m_host.SetWidth(r.Width());
}

// Reads the requested size, not the allocated one; GTK gives -1 for a dimension that has no
// request.
Size GtkTabStripSite::SizePixels() const {
  int w = 0, h = 0;
  gtk_widget_get_size_request(m_host.Widget(), &w, &h);
  return {w, h};
}

std::unique_ptr<TabStripSite> GtkTabStripFactory::CreateTabStrip(WindowHandle parent,
                                                                 const plat::PropertyBag& design) {
  return std::make_unique<GtkTabStripSite>(reinterpret_cast<GtkWidget*>(parent), m_graphics, design);
}

GtkMainPieces::GtkMainPieces(const plat::Services& services, plat::BrowserFactory& browsers,
                             plat::Graphics& graphics, GtkControlFactory& controls)
    : m_services(services),
      m_browsers(browsers),
      m_controls(controls),
      m_extras(graphics),
      m_tabStrips(graphics) {}

// The second entry is filled by position: forms comes from m_services, the rest from the pieces
// held here, with m_controls taking two places.
MainWindowPorts GtkMainPieces::Ports() {
  return {m_services,     {m_services.forms, m_extras, m_controls, m_controls, m_controls.Pictures()},
          m_browsers,     TheScreen(),
          m_frames,       m_tabStrips,
          m_notifyArea,   m_hotKeys,
          m_messageHooks, m_linkTopics};
}

}  // namespace brek::gtk
