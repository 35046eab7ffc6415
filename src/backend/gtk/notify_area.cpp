/*
 * Shows one notification icon, as a StatusNotifierItem on the session bus or, where that cannot be
 * had, as a GtkStatusIcon in the XEmbed tray. NotifyIcon creates, updates or drops the single
 * Item. The item exports its object, asks for a bus name and watches for the watcher: when that
 * appears the item registers, and when it vanishes the tray icon steps in. Clicks from either side
 * end in Report, which posts them to the window's message hooks. GLib callbacks hold a bare
 * pointer to the item, so its destructor has to end each of them.
 */
#include "backend/gtk/notify_area.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <vector>

#include "backend/gtk/gobject_ptr.h"
#include "backend/gtk/guard.h"
#include "backend/gtk/icon_set.h"
#include "backend/gtk/session_bus.h"

namespace brek::gtk {

namespace {

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";

constexpr char kItemXml[] =
    "<node><interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='WindowId' type='i' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='IconPixmap' type='a(iiay)' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<method name='Activate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' "
    "direction='in'/></method>"
    "<method name='SecondaryActivate'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='ContextMenu'><arg name='x' type='i' direction='in'/><arg name='y' type='i' "
    "direction='in'/></method>"
    "<method name='Scroll'><arg name='delta' type='i' direction='in'/>"
    "<arg name='orientation' type='s' direction='in'/></method>"
    "<signal name='NewTitle'/><signal name='NewIcon'/><signal name='NewToolTip'/>"
    "<signal name='NewStatus'><arg name='status' type='s'/></signal>"
    "</interface></node>";

// The tip as the field holds it: cut at its size, on a character boundary.
std::string FieldText(const std::string& text, int field) {
  // One byte of the field is kept for the terminator. With field 8, a text of six ASCII letters
  // and a two-byte character (8 bytes) is cut to 7; validation stops at the half character,
  // leaving the six letters. Text that fits is also cut at its first invalid byte, because D-Bus
  // strings must be valid UTF-8.
  const std::size_t limit = static_cast<std::size_t>(field - 1);
  std::string out = text.size() > limit ? text.substr(0, limit) : text;
  const char* end = nullptr;
  if (!g_utf8_validate(out.data(), static_cast<gssize>(out.size()), &end))
    out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

// An icon picture as the item's pixmaps want it: ARGB32 in network order.
GVariant* PixmapOf(GdkPixbuf* pixbuf) {
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int n = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guchar* px = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<guchar> argb;
  argb.reserve(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows may be padded, so the stride and not w * n leads to the next one: five RGB pixels
      // take 15 bytes, but with a stride of 16 the second row starts at byte 16.
      const guchar* p = px + y * stride + x * n;
      // Pushing single bytes as A, R, G, B gives network order on any host; a picture without an
      // alpha channel counts as opaque.
      argb.push_back(alpha ? p[3] : 255);
      argb.push_back(p[0]);
      argb.push_back(p[1]);
      argb.push_back(p[2]);
    }
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  return g_variant_new("(ii@ay)", w, h, bytes);
}

}  // namespace

class GtkNotifyArea::Item {
 public:
  Item(GtkMessageHooks& hooks, const plat::NotifyIconData& data) : m_hooks(hooks) {
    // Runs before m_bus is set, so it loads the pictures and the tip without emitting signals, and
    // a fallback shown below already has both.
    Update(data);
    m_bus = SessionBus();
    if (!m_bus) {
      ShowFallback("no session bus");
      return;
    }
    GError* raw = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, &raw);
    GErrorPtr error(raw);
    if (node) {
      static const GDBusInterfaceVTable vtable{OnMethod, OnGetProperty, nullptr, {}};
      m_object = g_dbus_connection_register_object(m_bus, kItemPath, node->interfaces[0], &vtable, this,
                                                   nullptr, &raw);
      error = GErrorPtr(raw);
      g_dbus_node_info_unref(node);
    }
    if (!m_object) {
      ShowFallback(error ? error.Get()->message : "the item cannot be exported");
      return;
    }
    static int serial = 0;
    // The serial gives each item of this process a name of its own: process 4242 uses ...-4242-1,
    // then ...-4242-2 for the next item.
    m_busName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    m_nameId = g_bus_own_name_on_connection(m_bus, m_busName.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                            nullptr, nullptr, nullptr, nullptr);
    // Started last, when the object is exported and the name asked for, since the registration
    // passes that name on. If the watcher has no owner, GLib calls OnWatcherVanished, which brings
    // up the tray icon at start too.
    m_watchId = g_bus_watch_name_on_connection(m_bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               OnWatcherAppeared, OnWatcherVanished, this, nullptr);
  }

  ~Item() {
    // A registration still waiting for its reply completes after the item is gone; cancelling
    // makes it finish with G_IO_ERROR_CANCELLED, on which OnRegistered returns without touching
    // the item.
    g_cancellable_cancel(m_cancel.Get());
    if (m_watchId) g_bus_unwatch_name(m_watchId);
    if (m_nameId) g_bus_unown_name(m_nameId);
    if (m_object) g_dbus_connection_unregister_object(m_bus, m_object);
    HideFallback();
  }
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;

  bool Matches(const plat::NotifyIconData& d) const { return d.window == m_data.window && d.id == m_data.id; }

  void Update(const plat::NotifyIconData& data) {
    // Compared before m_data is overwritten. Pictures are loaded on the first call and when the
    // file name changes, so a new tip alone reads no file.
    const bool newIcon = data.iconFile != m_data.iconFile || !m_loaded;
    m_data = data;
    m_data.tip = FieldText(data.tip, plat::NotifyIconData::kTipField);
    if (newIcon) LoadPictures();
    if (m_fallback) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gtk_status_icon_set_tooltip_text(m_fallback, m_data.tip.c_str());
      gtk_status_icon_set_title(m_fallback, m_data.tip.c_str());
      if (m_small) gtk_status_icon_set_from_pixbuf(m_fallback, m_small.Get());
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
    if (m_bus && m_object) {
      // The signals carry no values: they tell the host to read the properties again, which
      // OnGetProperty answers from the data stored above.
      for (const char* signal : {"NewTitle", "NewIcon", "NewToolTip"})
        g_dbus_connection_emit_signal(m_bus, nullptr, kItemPath, kItemInterface, signal, nullptr, nullptr);
    }
  }

  const std::string& BusName() const { return m_busName; }
  bool Registered() const { return m_registered; }
  bool InXEmbedTray() const { return m_fallback != nullptr; }

 private:
  void LoadPictures() {
    // Set even if loading then yields nothing, so a bad file is not read again at each update,
    // only when another name is given.
    m_loaded = true;
    m_small.Reset();
    m_large.Reset();
    if (m_data.iconFile.empty()) return;
    // Read through the file service's checks: whatever else lies at the
    // name (a FIFO, a folder, a link) is no icon, and nothing waits on it.
    const auto icons = LoadIconSetFile(m_data.iconFile);
    m_small = IconOfSize(icons, 16);
    m_large = IconOfSize(icons, 32);
  }

  // The image drawn for size, else the next larger one scaled down (the set
  // is smallest first).
  static GObjectPtr<GdkPixbuf> IconOfSize(const std::vector<GObjectPtr<GdkPixbuf>>& icons, int size) {
    // From a set of 16, 24 and 48 pixels, size 16 returns the first picture with a reference of
    // its own, and size 32 passes over 24 and scales 48 down. A set ending at 24 gives nothing for
    // 32, as pictures are not scaled up.
    for (const auto& icon : icons) {
      const int width = gdk_pixbuf_get_width(icon.Get());
      if (width == size) return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(icon.Get())));
      if (width > size)
        return GObjectPtr<GdkPixbuf>(gdk_pixbuf_scale_simple(icon.Get(), size, size, GDK_INTERP_BILINEAR));
    }
    return {};
  }

  GVariant* Pixmaps() const {
    GVariantBuilder b;
    // The type is given outright so that an item without pictures still yields a valid empty
    // array.
    g_variant_builder_init(&b, G_VARIANT_TYPE("a(iiay)"));
    for (GdkPixbuf* p : {m_small.Get(), m_large.Get()})
      if (p) g_variant_builder_add_value(&b, PixmapOf(p));
    return g_variant_builder_end(&b);
  }

  void ShowFallback(const char* why) {
    if (m_fallback) return;
    // The reason is logged once per item, even if the watcher comes and goes and the tray icon is
    // shown again.
    if (!m_saidWhy) {
      g_printerr("notification icon: %s; using the XEmbed tray\n", why);
      m_saidWhy = true;
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    m_fallback = m_small ? gtk_status_icon_new_from_pixbuf(m_small.Get()) : gtk_status_icon_new();
    gtk_status_icon_set_tooltip_text(m_fallback, m_data.tip.c_str());
    gtk_status_icon_set_title(m_fallback, m_data.tip.c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_signal_connect(m_fallback, "button-release-event", G_CALLBACK(OnFallbackRelease), this);
  }

  void HideFallback() {
    if (!m_fallback) return;
    // Disconnected before the reference is dropped: should anything else still hold the icon, its
    // events no longer reach this item.
    g_signal_handlers_disconnect_by_data(m_fallback, this);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_status_icon_set_visible(m_fallback, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_clear_object(&m_fallback);
  }

  void Report(int mouse, std::optional<Point> at) {
    plat::HookedMessage msg;
    msg.kind = plat::HookedMessage::Kind::Callback;
    msg.id = m_data.callbackMessage;
    msg.mouseMessage = mouse;
    msg.at = at;
    // After the event (or the method's reply): the menu runs a loop of its own.
    m_hooks.Post(m_data.window, msg);
  }

  static gboolean OnFallbackRelease(GtkStatusIcon*, GdkEventButton* e, gpointer self) {
    Guarded("notification icon", [&] {
      auto* item = static_cast<Item*>(self);
      const Point at{static_cast<int>(e->x_root), static_cast<int>(e->y_root)};
      // GDK numbers the left button 1 and the right one 3. Other buttons are not reported, though
      // the event still counts as handled.
      if (e->button == 1) item->Report(plat::kIconLeftButtonUp, at);
      if (e->button == 3) item->Report(plat::kIconRightButtonUp, at);
    });
    return TRUE;
  }

  static void OnMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
    Guarded("notification icon", [&] {
      auto* item = static_cast<Item*>(self);
      const std::string name = method;
      // SecondaryActivate and Scroll are in the interface too, but get only the empty reply below
      // and report nothing.
      if (name == "Activate" || name == "ContextMenu") {
        gint32 x = 0, y = 0;
        g_variant_get(params, "(ii)", &x, &y);
        if (name == "Activate")
          item->Report(plat::kIconLeftButtonUp, Point{x, y});
        else
          item->Report(plat::kIconRightButtonUp, Point{x, y});
      }
    });
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* property, GError**, gpointer self) {
    GVariant* value = nullptr;
    Guarded("notification icon", [&] {
      auto* item = static_cast<Item*>(self);
      const std::string p = property;
      const char* tip = item->m_data.tip.c_str();
      if (p == "Category") value = g_variant_new_string("ApplicationStatus");
      if (p == "Id") value = g_variant_new_string(g_get_prgname() ? g_get_prgname() : "brekmoor");
      if (p == "Title") value = g_variant_new_string(tip);
      if (p == "Status") value = g_variant_new_string("Active");
      if (p == "WindowId") value = g_variant_new_int32(0);
      if (p == "IconName") value = g_variant_new_string("");
      // Built afresh for each read, because GDBus takes over the returned value.
      if (p == "IconPixmap") value = item->Pixmaps();
      if (p == "ToolTip") value = g_variant_new("(s@a(iiay)ss)", "", item->Pixmaps(), tip, "");
      if (p == "ItemIsMenu") value = g_variant_new_boolean(FALSE);
    });
    return value;
  }

  // Runs each time the watcher's name gains an owner, so the item registers again after a panel
  // restart. The call waits at most 5000 ms, and the cancellable ties it to the item's life.
  static void OnWatcherAppeared(GDBusConnection* bus, const gchar*, const gchar*, gpointer self) {
    auto* item = static_cast<Item*>(self);
    g_dbus_connection_call(bus, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", item->m_busName.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           5000, item->m_cancel.Get(), OnRegistered, self);
  }

  static void OnRegistered(GObject* source, GAsyncResult* result, gpointer self) {
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
    GErrorPtr error(raw);
    // The reply's content is not needed; from here on the pointer only tells success from failure
    // and is not read through.
    if (reply) g_variant_unref(reply);
    // Must come before any use of self, which dangles once the destructor has cancelled the call.
    if (error && g_error_matches(error.Get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // item gone
    Guarded("notification icon", [&] {
      auto* item = static_cast<Item*>(self);
      if (!reply) {
        item->ShowFallback(error ? error.Get()->message : "the watcher refused the item");
        return;
      }
      item->m_registered = true;
      // The tray icon goes only once the watcher has accepted the item, so a failed registration
      // leaves it in place.
      item->HideFallback();
    });
  }

  static void OnWatcherVanished(GDBusConnection*, const gchar*, gpointer self) {
    Guarded("notification icon", [&] {
      auto* item = static_cast<Item*>(self);
      item->m_registered = false;
      item->ShowFallback("no StatusNotifierWatcher on the session bus");
    });
  }

  GtkMessageHooks& m_hooks;
  plat::NotifyIconData m_data;
  GObjectPtr<GdkPixbuf> m_small, m_large;
  bool m_loaded = false;
  GDBusConnection* m_bus = nullptr;
  // GLib's ids, where 0 means not made: the destructor skips those, as after a constructor that
  // returned early.
  guint m_object = 0, m_nameId = 0, m_watchId = 0;
  std::string m_busName;
  GObjectPtr<GCancellable> m_cancel{g_cancellable_new()};
  bool m_registered = false;
  // Not null exactly while the tray icon stands in; InXEmbedTray and Update go by it.
  GtkStatusIcon* m_fallback = nullptr;
  bool m_saidWhy = false;
};

GtkNotifyArea::GtkNotifyArea(GtkMessageHooks& hooks) : m_hooks(hooks) {}
// Defined here, where Item is complete, so that destroying m_item can run its destructor.
GtkNotifyArea::~GtkNotifyArea() = default;

// An item is known by its window and id together. Add with the same pair updates the item in
// place, keeping its bus name, and returns true even if only the tray icon could be shown. Modify
// and Delete return false and change nothing when the pair does not match.
bool GtkNotifyArea::NotifyIcon(plat::NotifyIconOp op, const plat::NotifyIconData& data) {
  switch (op) {
    case plat::NotifyIconOp::Add:
      if (m_item && !m_item->Matches(data)) m_item.reset();  // a new window's icon replaces the old
      if (m_item)
        m_item->Update(data);
      else
        m_item = std::make_unique<Item>(m_hooks, data);
      return true;
    case plat::NotifyIconOp::Modify:
      if (!m_item || !m_item->Matches(data)) return false;
      m_item->Update(data);
      return true;
    case plat::NotifyIconOp::Delete:
      if (!m_item || !m_item->Matches(data)) return false;
      m_item.reset();
      return true;
  }
  return false;
}

std::string GtkNotifyArea::BusName() const {
  return m_item ? m_item->BusName() : std::string();
}
bool GtkNotifyArea::Registered() const {
  return m_item && m_item->Registered();
}
bool GtkNotifyArea::InXEmbedTray() const {
  return m_item && m_item->InXEmbedTray();
}

}  // namespace brek::gtk
