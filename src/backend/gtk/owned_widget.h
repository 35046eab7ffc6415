#pragma once
// The one owner of a widget that our code made. It takes the widget's
// floating reference, remembers the data of the handlers it connected, and
// at the end disconnects them, destroys the widget and drops its reference,
// in that order: no handler of ours runs on a widget that is going.
#include <gtk/gtk.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace brek::gtk {

class OwnedWidget {
 public:
  OwnedWidget() noexcept = default;
  explicit OwnedWidget(GtkWidget* widget) noexcept
      : m_widget(widget ? GTK_WIDGET(g_object_ref_sink(widget)) : nullptr) {}
  ~OwnedWidget() { Reset(); }

  OwnedWidget(const OwnedWidget&) = delete;
  OwnedWidget& operator=(const OwnedWidget&) = delete;
  OwnedWidget(OwnedWidget&& other) noexcept
      : m_widget(std::exchange(other.m_widget, nullptr)), m_handlerData(std::move(other.m_handlerData)) {}
  OwnedWidget& operator=(OwnedWidget&& other) noexcept {
    if (this != &other) {
      Reset();
      m_widget = std::exchange(other.m_widget, nullptr);
      m_handlerData = std::move(other.m_handlerData);
    }
    return *this;
  }

  GtkWidget* Get() const noexcept { return m_widget; }
  explicit operator bool() const noexcept { return m_widget != nullptr; }

  // Connects a handler of this widget; every handler with the same data is
  // disconnected before the widget goes.
  gulong Connect(const char* signal, GCallback handler, gpointer data,
                 GConnectFlags flags = GConnectFlags(0)) {
    if (std::find(m_handlerData.begin(), m_handlerData.end(), data) == m_handlerData.end())
      m_handlerData.push_back(data);
    return g_signal_connect_data(m_widget, signal, handler, data, nullptr, flags);
  }

  // Disconnects our handlers, destroys the widget and releases it.
  void Reset() noexcept {
    if (!m_widget) return;
    DisconnectOurs();
    gtk_widget_destroy(m_widget);
    g_clear_object(&m_widget);
  }

  // Disconnects our handlers and hands over the reference: for a widget that
  // may not be destroyed inside its own signal.
  GtkWidget* Release() noexcept {
    if (m_widget) DisconnectOurs();
    return std::exchange(m_widget, nullptr);
  }
  // Takes back a reference that Release handed over.
  static OwnedWidget Adopt(GtkWidget* released) noexcept {
    OwnedWidget owned;
    owned.m_widget = released;
    return owned;
  }

 private:
  void DisconnectOurs() noexcept {
    for (gpointer data : m_handlerData) g_signal_handlers_disconnect_by_data(m_widget, data);
    m_handlerData.clear();
  }

  GtkWidget* m_widget = nullptr;
  std::vector<gpointer> m_handlerData;
};

}  // namespace brek::gtk
