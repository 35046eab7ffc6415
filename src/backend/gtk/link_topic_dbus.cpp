/*
 * Answers Execute calls arriving on the session bus by passing the address to a callback and
 * sending back its verdict. ServeLinkTopic builds a Service, starts it and hands it to the
 * returned subscription; the Service's destructor withdraws both the name and the object. GDBus
 * holds a bare pointer to the Service, so it has to stay at one address from Start until that
 * destructor runs.
 */
#include "backend/gtk/link_topic_dbus.h"

#include <gio/gio.h>

#include <string>

#include "backend/gtk/gobject_ptr.h"
#include "backend/gtk/guard.h"
#include "backend/gtk/session_bus.h"

namespace brek::gtk {

namespace {

constexpr char kXml[] =
    "<node><interface name='io.brekmoor.LinkTopic'>"
    "<property name='Topic' type='s' access='read'/>"
    "<method name='Execute'><arg name='address' type='s' direction='in'/>"
    "<arg name='accepted' type='b' direction='out'/></method>"
    "</interface></node>";

class Service {
 public:
  Service(GDBusConnection* bus, std::string topic, std::function<bool(std::string_view)> onExecute)
      : m_bus(bus), m_topic(std::move(topic)), m_onExecute(std::move(onExecute)) {}
  ~Service() {
    if (m_nameId) g_bus_unown_name(m_nameId);
    if (m_object) g_dbus_connection_unregister_object(m_bus, m_object);
  }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Exports the object before asking for the name, so whoever sees the name appear finds the
  // object already there. Returns false only when the XML or the export fails; failing to get the
  // name is merely reported by OnNameLost, and the object stays exported.
  bool Start() {
    GError* raw = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, &raw);
    GErrorPtr error(raw);
    if (!node) return false;
    static const GDBusInterfaceVTable vtable{OnMethod, OnGetProperty, nullptr, {}};
    // raw is still null after a successful parse, as GLib requires of an error it may fill. The
    // registration keeps its own reference to the interface description, so the node can be
    // released right after.
    m_object = g_dbus_connection_register_object(m_bus, GtkLinkTopics::kObjectPath, node->interfaces[0],
                                                 &vtable, this, nullptr, &raw);
    error = GErrorPtr(raw);
    g_dbus_node_info_unref(node);
    if (!m_object) {
      g_printerr("link topic: %s\n", error ? error.Get()->message : "cannot export the object");
      return false;
    }
    m_nameId =
        g_bus_own_name_on_connection(m_bus, GtkLinkTopics::kBusName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                     nullptr, OnNameLost, this, nullptr);
    return true;
  }

 private:
  static void OnNameLost(GDBusConnection*, const gchar* name, gpointer) {
    // Another client runs and keeps the topic; this one goes on without it.
    g_printerr("link topic: %s is owned by another client\n", name);
  }

  static void OnMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
    // Stays false for other method names; the reply is sent outside the guarded block, so an early
    // return from it still gets an answer.
    bool accepted = false;
    Guarded("link topic", [&] {
      if (std::string_view(method) != "Execute") return;
      GVariant* child = g_variant_get_child_value(params, 0);
      gsize length = 0;
      const gchar* text = g_variant_get_string(child, &length);
      accepted = static_cast<Service*>(self)->m_onExecute(std::string_view(text, length));
      // text points into child, so this reference is dropped only after the callback has run.
      g_variant_unref(child);
    });
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", accepted));
  }

  static GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* property, GError**, gpointer self) {
    if (std::string_view(property) != "Topic") return nullptr;
    return g_variant_new_string(static_cast<Service*>(self)->m_topic.c_str());
  }

  GDBusConnection* m_bus;
  std::string m_topic;
  std::function<bool(std::string_view)> m_onExecute;
  guint m_object = 0, m_nameId = 0;
};

}  // namespace

Subscription GtkLinkTopics::ServeLinkTopic(std::string_view topic,
                                           std::function<bool(std::string_view)> onExecute) {
  GDBusConnection* bus = SessionBus();
  if (!bus) {
    g_printerr("link topic: no session bus; %.*s is not served\n", static_cast<int>(topic.size()),
               topic.data());
    return {};
  }
  auto service = std::make_shared<Service>(bus, std::string(topic), std::move(onExecute));
  if (!service->Start()) return {};
  return Subscription::Holding(std::move(service));
}

}  // namespace brek::gtk
