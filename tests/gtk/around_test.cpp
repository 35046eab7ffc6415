// Around the game on Linux, for real: F10 grabbed on the X root window, F5
// on a window, the notification icon on the session bus (with a watcher
// played by the test, and without one), the link topic on the bus and the
// website data manager's cache clearing.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/public_data.h"
#include "backend/common/std_file_service.h"
#include "backend/gtk/hot_keys.h"
#include "backend/gtk/link_topic_dbus.h"
#include "backend/gtk/message_hooks.h"
#include "backend/gtk/notify_area.h"
#include "backend/gtk/session_bus.h"
#include "backend/gtk/website_cache.h"
#include "gtk/gtk_test_env.h"

namespace brek {
namespace {

using Kind = plat::HookedMessage::Kind;

// Messages stand in the order the fixture's hook received them, and no test clears the list. The
// helpers count or filter the whole list, so tests compare against running totals, and the last
// element is the latest message.
struct Seen {
  std::vector<plat::HookedMessage> messages;
};

// A second program on the same X display.
class OtherXClient {
 public:
  // A connection of its own is what makes the conflict real: X refuses a key grab only when a
  // different client holds the same key, so a second grab over the program's own connection would
  // prove nothing.
  OtherXClient() : m_dpy(XOpenDisplay(nullptr)) {}
  ~OtherXClient() {
    if (m_dpy) XCloseDisplay(m_dpy);
  }
  OtherXClient(const OtherXClient&) = delete;
  OtherXClient& operator=(const OtherXClient&) = delete;
  // Whether it can grab the key (no other program holds it).
  bool Grab(KeySym sym) {
    // The error handler is a plain C function pointer and its lambda can capture nothing, so the
    // flag must be static. It is reset on entry because it outlives the call.
    static bool failed;
    failed = false;
    // Xlib's default handler ends the process on an error, and a refused grab arrives as exactly
    // such an error. The handler is process-wide, so the previous one is put back below.
    auto old = XSetErrorHandler([](Display*, XErrorEvent*) {
      failed = true;
      return 0;
    });
    XGrabKey(m_dpy, XKeysymToKeycode(m_dpy, sym), 0, DefaultRootWindow(m_dpy), False, GrabModeAsync,
             GrabModeAsync);
    // XGrabKey only queues a request and returns no result. The round trip makes the server answer
    // now, so a refusal reaches the temporary handler before it is replaced and before the flag is
    // read.
    XSync(m_dpy, False);
    XSetErrorHandler(old);
    return !failed;
  }
  void Ungrab(KeySym sym) {
    XUngrabKey(m_dpy, XKeysymToKeycode(m_dpy, sym), 0, DefaultRootWindow(m_dpy));
    // The server must have released the key before a caller goes on to register it over another
    // connection; without the sync the two requests could arrive in either order.
    XSync(m_dpy, False);
  }

 private:
  Display* m_dpy;
};

class HotKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::GtkTestApp();
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(window);
    // Hot keys and notify icon callbacks for this window both arrive through this one hook, which
    // is why the notification icon tests can reuse the fixture.
    hook = hooks.HookWindow(Handle(), [this](const plat::HookedMessage& m) { seen.messages.push_back(m); });
  }
  void TearDown() override {
    // The subscription belongs to the window, so it is ended while that window still exists.
    hook.Reset();
    gtk_widget_destroy(window);
  }
  WindowHandle Handle() const { return reinterpret_cast<WindowHandle>(window); }
  // The defaults are the identifier and key that the tests register for F10. The count covers the
  // whole test so far, so a caller expects a total or compares with an earlier count.
  int HotKeysSeen(int id = 1000, int virtualKey = plat::kVkF10) {
    int n = 0;
    for (const auto& m : seen.messages)
      if (m.kind == Kind::HotKey && m.id == id && m.virtualKey == virtualKey) ++n;
    return n;
  }
  // Presses `keys`, then F11 (hot key 1001), and waits for that F11: the
  // keys before it have been handled by then.
  bool PressThenF11(const std::string& keys) {
    // The count is taken before the press so that an F11 from an earlier call cannot satisfy the
    // wait. Hot key 1001 must be registered, or the wait runs out. This lets a test show that a
    // key was not reported without sleeping for a fixed time.
    const int before = HotKeysSeen(1001, kVkF11);
    test::RunX("xdotool key " + keys + " F11");
    return test::PumpUntil([&] { return HotKeysSeen(1001, kVkF11) > before; }, 3000);
  }
  // Virtual key codes of the function keys are consecutive, so F11 is F10 plus one, just as F5
  // plus two is F7 in the tests below.
  static constexpr int kVkF11 = plat::kVkF10 + 1;
  // `count` is the total of F10 reports since the test began, not the number expected from this
  // press; that is why successive calls pass 1, 2 and 3.
  bool PressUntil(const char* key, int count) {
    test::RunX(std::string("xdotool key ") + key);
    return test::PumpUntil([&] { return HotKeysSeen() >= count; }, 3000);
  }

  GtkWidget* window = nullptr;
  gtk::GtkMessageHooks hooks;
  Subscription hook;
  Seen seen;
};

TEST_F(HotKeyTest, F10ReachesTheWindowsHooksFromAnywhereAlsoWithLockKeysUntilReleased) {
  gtk::GtkHotKeys keys(hooks);
  ASSERT_TRUE(keys.RegisterHotKey(Handle(), 1000, 0, plat::kVkF10));
  EXPECT_FALSE(keys.RegisterHotKey(Handle(), 1000, 0, plat::kVkF10)) << "the identifier is taken";
  ASSERT_TRUE(keys.RegisterHotKey(Handle(), 1001, 0, kVkF11));
  EXPECT_TRUE(PressUntil("F10", 1));
  // Num Lock and Caps Lock held as locks.
  test::RunX("xdotool key Num_Lock");
  // An X key grab matches an exact modifier state, and Num Lock and Caps Lock count as modifiers
  // there. A grab of the bare key alone would miss this press.
  EXPECT_TRUE(PressUntil("F10", 2));
  // Num Lock is pressed a second time, which toggles it back, so the next F10 is tested with Caps
  // Lock instead. Caps Lock is toggled back afterwards so that later presses and tests start
  // without it.
  test::RunX("xdotool key Num_Lock key Caps_Lock");
  EXPECT_TRUE(PressUntil("F10", 3));
  test::RunX("xdotool key Caps_Lock");
  // A modifier makes it another key.
  ASSERT_TRUE(PressThenF11("ctrl+F10"));
  // Still the three reports from the bare, Num Lock and Caps Lock presses: Ctrl+F10 was handled
  // before the F11 marker and added none.
  EXPECT_EQ(HotKeysSeen(), 3);

  OtherXClient other;
  EXPECT_FALSE(other.Grab(XK_F10)) << "while registered, F10 is this program's";
  ASSERT_TRUE(keys.UnregisterHotKey(Handle(), 1000));
  EXPECT_TRUE(other.Grab(XK_F10)) << "released at unregistering";
  other.Ungrab(XK_F10);
  // F11 is still registered under 1001, so it can mark the end of the keys even though F10 has
  // been given up.
  ASSERT_TRUE(PressThenF11("F10"));
  EXPECT_EQ(HotKeysSeen(), 3);
}

TEST_F(HotKeyTest, AKeyHeldByAnotherProgramCannotBeRegisteredAndNothingBreaks) {
  OtherXClient other;
  ASSERT_TRUE(other.Grab(XK_F10));
  gtk::GtkHotKeys keys(hooks);
  EXPECT_FALSE(keys.RegisterHotKey(Handle(), 1000, 0, plat::kVkF10));
  other.Ungrab(XK_F10);
  // The same identifier is used again on purpose. An identifier in use is refused, so this
  // succeeds only if the failed attempt left 1000 unoccupied.
  EXPECT_TRUE(keys.RegisterHotKey(Handle(), 1000, 0, plat::kVkF10));
}

TEST_F(HotKeyTest, RepeatedPressesAreEachReported) {
  gtk::GtkHotKeys keys(hooks);
  ASSERT_TRUE(keys.RegisterHotKey(Handle(), 1000, 0, plat::kVkF10));
  test::RunX("xdotool key --delay 5 F10 F10 F10 F10 F10 F10");
  // The wait ends at six or more and the next line demands exactly six, so both a press lost among
  // the quick ones and a press already reported twice make the test fail.
  EXPECT_TRUE(test::PumpUntil([&] { return HotKeysSeen() >= 6; }, 3000));
  EXPECT_EQ(HotKeysSeen(), 6);
}

TEST_F(HotKeyTest, AWindowLocalKeyActsOnlyWhileItsWindowHasTheFocus) {
  gtk::GtkHotKeys keys(hooks);
  int pressed = 0, marks = 0;
  auto watch = keys.WatchKey(Handle(), plat::kVkF5, [&] { ++pressed; });
  ASSERT_TRUE(watch);
  // F7 marks that the keys pressed before it have been handled.
  auto mark = keys.WatchKey(Handle(), plat::kVkF5 + 2, [&] { ++marks; });
  ASSERT_TRUE(mark);
  gtk_window_present(GTK_WINDOW(window));
  // A local key reaches only the focused window, so pressing keys before the focus has arrived
  // would lose them and make the test fail at random.
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(window)) == TRUE; }));
  test::RunX("xdotool key F5");
  EXPECT_TRUE(test::PumpUntil([&] { return pressed == 1; }, 3000));
  // F6 is watched by nobody. Once F7 has been counted, F6 has been handled too, so an unchanged
  // `pressed` shows that it did not set off the F5 watch.
  test::RunX("xdotool key F6 F7");
  ASSERT_TRUE(test::PumpUntil([&] { return marks == 1; }, 3000));
  EXPECT_EQ(pressed, 1);
  // Only the F5 watch ends here. The F7 watch lives on, so it can still show that the next F5 was
  // handled and ignored: marks goes to 2 while pressed stays at 1.
  watch.Reset();
  test::RunX("xdotool key F5 F7");
  ASSERT_TRUE(test::PumpUntil([&] { return marks == 2; }, 3000));
  EXPECT_EQ(pressed, 1);
}

TEST_F(HotKeyTest, KeyChordsNeedTheirModifiersAndTakeTheKeyWithOrWithoutShift) {
  gtk::GtkHotKeys keys(hooks);
  int plus = 0, reset = 0;
  auto a = keys.WatchKeyChord(Handle(), plat::kModControl, plat::kVkOemPlus, [&] { ++plus; });
  auto b = keys.WatchKeyChord(Handle(), plat::kModControl, plat::kVk0, [&] { ++reset; });
  // Ctrl+F7 marks that the keys pressed before it have been handled.
  int marks = 0;
  auto mark = keys.WatchKeyChord(Handle(), plat::kModControl, plat::kVkF5 + 2, [&] { ++marks; });
  ASSERT_TRUE(a && b && mark);
  gtk_window_present(GTK_WINDOW(window));
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(window)) == TRUE; }));
  // The numbers are running totals after each row, not changes, so the order of the rows matters.
  // The three Ctrl forms of the plus key raise plus to 1, 2 and 3; the bare key and the one with
  // Alt added leave it at 3. Ctrl+0 raises reset to 1, and neither a bare 0 nor the keypad's 0
  // raises it again.
  struct Press {
    const char* keys;
    int plus, reset;
  } presses[] = {
      {"ctrl+equal", 1, 0},     {"ctrl+shift+equal", 2, 0}, {"ctrl+plus", 3, 0}, {"equal", 3, 0},
      {"ctrl+alt+equal", 3, 0}, {"ctrl+0", 3, 1},           {"0", 3, 1},         {"ctrl+KP_0", 3, 1},
  };
  for (const Press& p : presses) {
    // Every row ends with the marker chord, so the wait is for one more mark than before the row,
    // not for a fixed number.
    const int before = marks;
    test::RunX(std::string("xdotool key ") + p.keys + " ctrl+F7");
    ASSERT_TRUE(test::PumpUntil([&] { return marks > before; }, 3000)) << p.keys;
    EXPECT_EQ(plus, p.plus) << p.keys;
    EXPECT_EQ(reset, p.reset) << p.keys;
  }
}

TEST_F(HotKeyTest, EveryKeyIsOfferedWithItsModifiersAndItsOwnSymbolWithoutShift) {
  gtk::GtkHotKeys keys(hooks);
  std::vector<std::pair<unsigned, int>> offered;
  int marks = 0;  // F7 marks that the keys pressed before it have been handled
  auto watch = keys.WatchKeys(Handle(), [&](unsigned modifiers, int key) {
    // F7 is counted apart and kept out of `offered`, so the list compared below holds only the
    // keys under test. The comma expression makes both paths return a bool, as the lambda's
    // deduced return type needs.
    if (key == plat::kVkF5 + 2) return ++marks, true;
    offered.emplace_back(modifiers, key);
    return true;
  });
  ASSERT_TRUE(watch);
  gtk_window_present(GTK_WINDOW(window));
  ASSERT_TRUE(test::PumpUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(window)) == TRUE; }));
  test::RunX("xdotool key ctrl+Tab ctrl+shift+Tab ctrl+Next ctrl+Prior ctrl+1 ctrl+shift+9 alt+F5 F7");
  ASSERT_TRUE(test::PumpUntil([&] { return marks == 1; }, 3000));
  constexpr unsigned kCtrl = plat::kModControl, kShift = plat::kModShift;
  // X turns Shift+Tab and Shift+9 into other symbols, yet the list expects Tab and '9' with the
  // Shift bit set. The presses of Ctrl, Shift and Alt themselves are not in the list, so offering
  // those would fail the test as well.
  EXPECT_EQ(offered, (std::vector<std::pair<unsigned, int>>{{kCtrl, plat::kVkTab},
                                                            {kCtrl | kShift, plat::kVkTab},
                                                            {kCtrl, plat::kVkPageDown},
                                                            {kCtrl, plat::kVkPageUp},
                                                            {kCtrl, '1'},
                                                            {kCtrl | kShift, '9'},
                                                            {plat::kModAlt, plat::kVkF5}}));
}

// ---- the session bus ------------------------------------------------------------

// A second connection to the session bus: another program, here also the
// tray host's watcher. Calls are asynchronous, so the service in this
// process answers while the test waits.
class OtherBusClient {
 public:
  OtherBusClient() {
    // g_bus_get_sync would return the connection shared by the whole process. Opening the bus
    // address directly gives a separate connection with its own unique name, so this object counts
    // as another program. If no address or connection is to be had, m_bus stays null and Ok() is
    // false.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (address)
      m_bus = g_dbus_connection_new_for_address_sync(
          address,
          GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
    g_free(address);
  }
  ~OtherBusClient() {
    // Giving the watcher's name back is itself a bus call, so it must come before the connection
    // is closed.
    StopWatcher();
    if (m_bus) {
      g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
      g_object_unref(m_bus);
    }
  }
  OtherBusClient(const OtherBusClient&) = delete;
  OtherBusClient& operator=(const OtherBusClient&) = delete;
  bool Ok() const { return m_bus != nullptr; }

  // The reply, or nullopt on an error (its message in lastError).
  std::optional<GVariant*> Call(const char* dest, const char* path, const char* iface, const char* method,
                                GVariant* params) {
    // The callback writes into this local through a pointer, so the call must finish before the
    // function returns. The wait below allows 8000 ms against the call's own limit of 5000 ms,
    // which leaves time for a timeout to be reported through the callback too.
    struct Wait {
      bool done = false;
      GVariant* reply = nullptr;
      std::string error;
    } wait;
    g_dbus_connection_call(
        m_bus, dest, path, iface, method, params, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* w = static_cast<Wait*>(data);
          GError* error = nullptr;
          w->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          if (error) {
            w->error = error->message;
            g_error_free(error);
          }
          w->done = true;
        },
        &wait);
    test::PumpUntil([&] { return wait.done; }, 8000);
    // Overwritten by every call, so it is empty again after one that succeeds.
    lastError = wait.error;
    if (!wait.reply) return std::nullopt;
    // The reference from the finish function passes to the caller, which must release it after
    // reading the reply.
    return wait.reply;
  }
  GVariant* Property(const char* dest, const char* path, const char* iface, const char* name) {
    auto reply =
        Call(dest, path, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", iface, name));
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    // The standard Get method wraps the value in a variant inside a tuple. Unpacking it yields a
    // reference of its own, so the reply can be released while the caller receives `value` and has
    // to unref it.
    g_variant_get(*reply, "(v)", &value);
    g_variant_unref(*reply);
    return value;
  }
  bool HasOwner(const char* name) {
    auto reply = Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                      g_variant_new("(s)", name));
    // Stays false when the call fails, so an error reads the same as a name without an owner.
    gboolean owned = FALSE;
    if (reply) {
      g_variant_get(*reply, "(b)", &owned);
      g_variant_unref(*reply);
    }
    return owned;
  }
  bool Own(const char* name) {
    std::optional<GVariant*> reply =
        Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
             g_variant_new("(su)", name, 4u));
    guint32 result = 0;
    if (reply) {
      g_variant_get(*reply, "(u)", &result);
      g_variant_unref(*reply);
    }
    // Only an answer of 1 counts as owning the name. A failed call leaves result at 0 and so
    // returns false as well.
    return result == 1;
  }

  // Plays the StatusNotifierWatcher: records the items that register.
  void StartWatcher() {
    static const char xml[] =
        "<node><interface name='org.kde.StatusNotifierWatcher'>"
        "<method name='RegisterStatusNotifierItem'><arg name='service' type='s' direction='in'/></method>"
        "</interface></node>";
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable vtable{
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
           GDBusMethodInvocation* invocation, gpointer self) {
          const gchar* service = nullptr;
          // "&s" borrows the text from `params`, so it is copied into the list before the
          // invocation is answered.
          g_variant_get(params, "(&s)", &service);
          static_cast<OtherBusClient*>(self)->registered.emplace_back(service);
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr,
        nullptr,
        {}};
    // The object is exported before the name is requested below. A program that sees the name
    // appear calls it at once and must find the object there.
    m_watcherObject = g_dbus_connection_register_object(m_bus, "/StatusNotifierWatcher", node->interfaces[0],
                                                        &vtable, this, nullptr, nullptr);
    // The registration holds its own reference to the interface description, so the parsed node
    // can go.
    g_dbus_node_info_unref(node);
    Own("org.kde.StatusNotifierWatcher");
  }
  void StopWatcher() {
    // Without a running watcher this does nothing, so the destructor can call it after a test has
    // already stopped the watcher, or never started one.
    if (!m_watcherObject) return;
    // The name goes first and the object after it, the reverse of StartWatcher, so that nobody
    // finds the name owned but the object gone.
    Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
         g_variant_new("(s)", "org.kde.StatusNotifierWatcher"));
    g_dbus_connection_unregister_object(m_bus, m_watcherObject);
    m_watcherObject = 0;
  }

  // The argument of each registration as it was sent, in order of arrival and without removing
  // duplicates, so an item that registers twice shows up twice.
  std::vector<std::string> registered;
  std::string lastError;

 private:
  GDBusConnection* m_bus = nullptr;
  guint m_watcherObject = 0;
};

// Builds on HotKeyTest for its window, hook and message list; it registers no hot keys. The icon's
// events arrive in `seen` as callback messages, and `other` looks at the item from outside the
// program.
class NotifyIconTest : public HotKeyTest {
 protected:
  void SetUp() override {
    HotKeyTest::SetUp();
    ASSERT_TRUE(other.Ok()) << "the suite runs with a session bus";
    char dir[] = "/tmp/brek-sni-XXXXXX";
    // mkdtemp writes the final name over the X's, so `dir` must be a writable array and holds the
    // real folder only after this call.
    ASSERT_NE(mkdtemp(dir), nullptr);
    iconFile = std::string(dir) + "/brek2.ico";
    plat::StdFileService files;
    ASSERT_TRUE(SaveResourceToFile(test::GtkTestApp(), files, 101, "ICON", iconFile));
  }
  // Add, Modify and Delete all take a record with the same window and identifier, so a test
  // changes only the fields it cares about. The callback number 6242 comes back as the message's
  // id, which is what MouseSeen looks for.
  plat::NotifyIconData Record() {
    plat::NotifyIconData d;
    d.window = Handle();
    d.id = 1000;
    d.flags = 23;
    d.callbackMessage = 6242;
    d.iconFile = iconFile;
    d.tip = std::string(ClientCaption);
    return d;
  }
  std::vector<int> MouseSeen() {
    std::vector<int> out;
    for (const auto& m : seen.messages)
      if (m.kind == Kind::Callback && m.id == 6242) out.push_back(m.mouseMessage);
    return out;
  }
  std::string StringProperty(const std::string& name, const char* property) {
    GVariant* v = other.Property(name.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", property);
    // A property that cannot be read becomes a visible text, so the comparison fails with a clear
    // message instead of a null being read.
    if (!v) return "<none>";
    std::string s = g_variant_get_string(v, nullptr);
    g_variant_unref(v);
    return s;
  }

  OtherBusClient other;
  std::string iconFile;
};

TEST_F(NotifyIconTest, WithAWatcherTheItemRegistersAndItsMethodsReachTheHooks) {
  other.StartWatcher();
  gtk::GtkNotifyArea area(hooks);
  ASSERT_TRUE(area.NotifyIcon(plat::NotifyIconOp::Add, Record()));
  const std::string name = area.BusName();
  ASSERT_FALSE(name.empty());
  ASSERT_TRUE(test::PumpUntil([&] { return area.Registered(); }));
  // One entry equal to the item's own bus name: the item registered exactly once and under the
  // name by which the calls below reach it.
  EXPECT_EQ(other.registered, (std::vector<std::string>{name}));
  EXPECT_FALSE(area.InXEmbedTray());

  EXPECT_EQ(StringProperty(name, "Title"), std::string(ClientCaption));
  GVariant* tip =
      other.Property(name.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ToolTip");
  ASSERT_NE(tip, nullptr);
  const gchar* tipTitle = nullptr;
  // A tool tip is a structure whose third member, index 2, is the title; the icon name and the
  // pixmaps stand before it.
  g_variant_get_child(tip, 2, "&s", &tipTitle);
  EXPECT_EQ(std::string(tipTitle), std::string(ClientCaption));
  g_variant_unref(tip);
  GVariant* pixmaps =
      other.Property(name.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "IconPixmap");
  ASSERT_NE(pixmaps, nullptr);
  ASSERT_GE(g_variant_n_children(pixmaps), 1u);
  gint32 w = 0, h = 0;
  GVariant* bytes = nullptr;
  g_variant_get_child(pixmaps, 0, "(ii@ay)", &w, &h, &bytes);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  // Four bytes per pixel, so 16 by 16 pixels must give 1024 bytes.
  EXPECT_EQ(g_variant_n_children(bytes), 16u * 16u * 4u);
  g_variant_unref(bytes);
  g_variant_unref(pixmaps);

  ASSERT_TRUE(other.Call(name.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                         g_variant_new("(ii)", 5, 6)));
  ASSERT_TRUE(other.Call(name.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu",
                         g_variant_new("(ii)", 300, 40)));
  ASSERT_TRUE(other.Call(name.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                         "SecondaryActivate", g_variant_new("(ii)", 1, 1)));
  ASSERT_TRUE(test::PumpUntil([&] { return MouseSeen().size() >= 2; }));
  // Every call above was answered, so its handler has run; what a handler
  // left to the loop has run once the loop has nothing else to do.
  ASSERT_TRUE(test::PumpUntilSettled());
  // Activate gives 514 and ContextMenu gives 517. SecondaryActivate was answered as well but must
  // add no entry, which is why the loop was left to settle before this exact comparison.
  EXPECT_EQ(MouseSeen(), (std::vector<int>{514, 517}));
  ASSERT_TRUE(seen.messages.back().at.has_value());
  // ContextMenu was the last call to produce a message, so the last one must carry its
  // coordinates, 300 and 40.
  EXPECT_EQ(*seen.messages.back().at, (Point{300, 40}));

  ASSERT_TRUE(area.NotifyIcon(plat::NotifyIconOp::Delete, Record()));
  EXPECT_TRUE(test::PumpUntil([&] { return !other.HasOwner(name.c_str()); }));
}

TEST_F(NotifyIconTest, WithoutAWatcherTheIconSitsInTheXEmbedTrayAndMovesWhenOneComes) {
  gtk::GtkNotifyArea area(hooks);
  ASSERT_TRUE(area.NotifyIcon(plat::NotifyIconOp::Add, Record()));
  // This test starts no tray of its own, so the condition tells only that the icon took the XEmbed
  // way, not that a tray has docked it.
  ASSERT_TRUE(test::PumpUntil([&] { return area.InXEmbedTray(); }));
  EXPECT_FALSE(area.Registered());
  // The item still answers on the bus.
  ASSERT_TRUE(other.Call(area.BusName().c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                         "Activate", g_variant_new("(ii)", 0, 0)));
  EXPECT_TRUE(test::PumpUntil([&] { return MouseSeen() == std::vector<int>{514}; }));
  other.StartWatcher();
  // Both halves matter: once the watcher appears the icon must be registered there and also gone
  // from the XEmbed tray, or it would show twice.
  EXPECT_TRUE(test::PumpUntil([&] { return area.Registered() && !area.InXEmbedTray(); }));
  other.StopWatcher();
  EXPECT_TRUE(test::PumpUntil([&] { return area.InXEmbedTray(); }));
}

TEST_F(NotifyIconTest, ATipLongerThanItsFieldIsCutOnACharacterBoundary) {
  other.StartWatcher();
  gtk::GtkNotifyArea area(hooks);
  plat::NotifyIconData d = Record();
  // The first of these characters takes three bytes, so 125 + 3 = 128 is one more than fits. The
  // cut must drop that character whole and leave 125 bytes, not fill the field to 127 with part of
  // it.
  d.tip = std::string(125, 'a') + "客户端";  // the field holds 127 bytes
  ASSERT_TRUE(area.NotifyIcon(plat::NotifyIconOp::Add, d));
  EXPECT_EQ(StringProperty(area.BusName(), "Title"), std::string(125, 'a'));
  d.tip = "短";
  ASSERT_TRUE(area.NotifyIcon(plat::NotifyIconOp::Modify, d));
  EXPECT_EQ(StringProperty(area.BusName(), "Title"), "短");
}

// Plays an XEmbed tray on its own X connection: owns the tray selection,
// embeds the icon that asks to dock and shows it at a known place.
class FakeXEmbedTray {
 public:
  static constexpr int kX = 100, kY = 100, kSize = 32;
  FakeXEmbedTray() : m_dpy(XOpenDisplay(nullptr)) {
    Window root = DefaultRootWindow(m_dpy);
    XSetWindowAttributes a{};
    // The window manager leaves such a window alone, so it stays at kX, kY, where the test aims
    // the mouse.
    a.override_redirect = True;
    a.background_pixel = 0;
    m_tray = XCreateWindow(m_dpy, root, kX, kY, kSize, kSize, 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(m_dpy, m_tray);
    // The selection is named after the screen, for example _NET_SYSTEM_TRAY_S0 for screen 0. Icons
    // find the tray by asking who owns it, so it must be owned before the announcement below goes
    // out.
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(m_dpy));
    m_selection = XInternAtom(m_dpy, name.c_str(), False);
    m_opcode = XInternAtom(m_dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
    m_xembed = XInternAtom(m_dpy, "_XEMBED", False);
    XSetSelectionOwner(m_dpy, m_selection, m_tray, CurrentTime);
    // Tell tray icons that a tray is there.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = root;
    e.xclient.message_type = XInternAtom(m_dpy, "MANAGER", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = static_cast<long>(m_selection);
    e.xclient.data.l[2] = static_cast<long>(m_tray);
    XSendEvent(m_dpy, root, False, StructureNotifyMask, &e);
    // No event loop serves this connection, so without the flush the requests could stay in Xlib's
    // buffer.
    XFlush(m_dpy);
  }
  ~FakeXEmbedTray() {
    // What this process asked of its icon (unmap, destroy) is done first;
    // an icon still docked goes back to the root when the tray's
    // connection closes (the save set), as with a real tray that ends.
    gdk_display_sync(gdk_display_get_default());
    XCloseDisplay(m_dpy);
  }
  FakeXEmbedTray(const FakeXEmbedTray&) = delete;
  FakeXEmbedTray& operator=(const FakeXEmbedTray&) = delete;
  // Handles dock requests; true once an icon is docked.
  bool Process() {
    while (XPending(m_dpy)) {
      XEvent e;
      XNextEvent(m_dpy, &e);
      // Only a dock request, opcode 0, passes; its l[2] holds the window to embed. Other events
      // are dropped.
      if (e.type != ClientMessage || e.xclient.message_type != m_opcode || e.xclient.data.l[1] != 0) continue;
      const Window icon = static_cast<Window>(e.xclient.data.l[2]);
      XAddToSaveSet(m_dpy, icon);
      XReparentWindow(m_dpy, icon, m_tray, 0, 0);
      // The icon fills the whole tray window, so a click at the tray's centre is sure to land on
      // it.
      XResizeWindow(m_dpy, icon, kSize, kSize);
      XEvent n{};
      n.xclient.type = ClientMessage;
      n.xclient.window = icon;
      n.xclient.message_type = m_xembed;
      n.xclient.format = 32;
      n.xclient.data.l[0] = CurrentTime;
      n.xclient.data.l[1] = 0;  // embedded notify
      n.xclient.data.l[3] = static_cast<long>(m_tray);
      XSendEvent(m_dpy, icon, False, NoEventMask, &n);
      XMapWindow(m_dpy, icon);
      XFlush(m_dpy);
      m_docked = true;
    }
    // Stays true once an icon has docked, so a test can use the call as a condition and serve the
    // connection at the same time.
    return m_docked;
  }

 private:
  Display* m_dpy;
  Window m_tray = 0;
  Atom m_selection = 0, m_opcode = 0, m_xembed = 0;
  bool m_docked = false;
};

TEST_F(NotifyIconTest, InTheXEmbedTrayTheIconsButtonReleasesReachTheHooks) {
  // Declared before the notify area, so it is destroyed after it: the icon is withdrawn while the
  // tray's connection is still open.
  FakeXEmbedTray tray;
  gtk::GtkNotifyArea area(hooks);
  ASSERT_TRUE(area.NotifyIcon(plat::NotifyIconOp::Add, Record()));
  ASSERT_TRUE(test::PumpUntil([&] { return area.InXEmbedTray() && tray.Process(); }));
  // The tray's connection is served while this one's events run.
  const auto pumpWithTray = [&](int ms) {
    // The condition returns false on purpose, so the pump runs for the full time and serves the
    // tray on every check.
    test::PumpUntil(
        [&] {
          tray.Process();
          return false;
        },
        ms);
  };
  pumpWithTray(500);
  // The tray's centre, 100 + 32 / 2 = 116 in both directions.
  const int x = FakeXEmbedTray::kX + FakeXEmbedTray::kSize / 2,
            y = FakeXEmbedTray::kY + FakeXEmbedTray::kSize / 2;
  // Press and release are sent separately so that the check between them can show that the press
  // alone reports nothing.
  test::RunX("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
  pumpWithTray(150);
  EXPECT_TRUE(MouseSeen().empty()) << "pressing alone does nothing";
  test::RunX("xdotool mouseup 1");
  ASSERT_TRUE(test::PumpUntil([&] { return tray.Process() && MouseSeen().size() == 1; }, 3000));
  test::RunX("xdotool click 3");
  ASSERT_TRUE(test::PumpUntil([&] { return tray.Process() && MouseSeen().size() == 2; }, 3000));
  // Button 1 gives 514 and button 3 gives 517, the same pair that the bus methods Activate and
  // ContextMenu produce, so the receiver need not know which way the icon is shown.
  EXPECT_EQ(MouseSeen(), (std::vector<int>{514, 517}));
  ASSERT_TRUE(seen.messages.back().at.has_value());
  EXPECT_EQ(*seen.messages.back().at, (Point{x, y}));
}

class LinkTopicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::GtkTestApp();
    ASSERT_TRUE(other.Ok());
  }
  std::optional<bool> Execute(const std::string& text) {
    auto reply = other.Call(gtk::GtkLinkTopics::kBusName, gtk::GtkLinkTopics::kObjectPath,
                            gtk::GtkLinkTopics::kInterface, "Execute", g_variant_new("(s)", text.c_str()));
    // No reply at all, such as when nobody owns the name, stays distinct from a reply of false,
    // which means the text arrived and was refused.
    if (!reply) return std::nullopt;
    gboolean accepted = FALSE;
    g_variant_get(*reply, "(b)", &accepted);
    g_variant_unref(*reply);
    return accepted == TRUE;
  }
  OtherBusClient other;
  gtk::GtkLinkTopics topics;
};

TEST_F(LinkTopicTest, ExecuteHandsTheTextOverAndAnswersWhetherItWasTaken) {
  std::vector<std::string> got;
  auto served = topics.ServeLinkTopic("VornithDDE", [&](std::string_view text) {
    got.emplace_back(text);
    return text.rfind("http", 0) == 0;
  });
  ASSERT_TRUE(served);
  // The bus grants the name asynchronously, so calling before it has an owner would fail.
  ASSERT_TRUE(test::PumpUntil([&] { return other.HasOwner(gtk::GtkLinkTopics::kBusName); }));
  EXPECT_EQ(Execute("http://127.0.0.1/game"), true);
  EXPECT_EQ(Execute("file:///etc/passwd"), false);
  // 102400 bytes must arrive whole. The refusal comes from the handler, because the text does not
  // start with "http", and not from its length, as the size check below shows.
  const std::string huge(100 * 1024, 'z');
  EXPECT_EQ(Execute(huge), false);
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(got.back().size(), huge.size());
  GVariant* topic = other.Property(gtk::GtkLinkTopics::kBusName, gtk::GtkLinkTopics::kObjectPath,
                                   gtk::GtkLinkTopics::kInterface, "Topic");
  ASSERT_NE(topic, nullptr);
  EXPECT_STREQ(g_variant_get_string(topic, nullptr), "VornithDDE");
  g_variant_unref(topic);

  served.Reset();
  EXPECT_TRUE(test::PumpUntil([&] { return !other.HasOwner(gtk::GtkLinkTopics::kBusName); }));
  // nullopt rather than false: after the reset nobody answers the call any more.
  EXPECT_FALSE(Execute("http://127.0.0.1/game").has_value());
}

TEST_F(LinkTopicTest, ASecondClientFindingTheNameOwnedGoesOnWithoutIt) {
  OtherBusClient first;
  ASSERT_TRUE(first.Own(gtk::GtkLinkTopics::kBusName));
  int calls = 0;
  auto served = topics.ServeLinkTopic("VornithDDE", [&](std::string_view) { return ++calls, true; });
  // The subscription is valid although the name belongs to another program, so a caller cannot
  // read from it whether links will arrive.
  EXPECT_TRUE(served);
  // The bus answers this connection's calls in turn: once a later call is
  // answered, the name was asked for and refused.
  GVariant* id = g_dbus_connection_call_sync(
      gtk::SessionBus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
      nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  ASSERT_NE(id, nullptr);
  g_variant_unref(id);
  // The call goes to the first client, which serves no such object.
  EXPECT_FALSE(Execute("http://127.0.0.1/game").value_or(false));
  // The handler did not run, so the text went to the owner of the name and was not also delivered
  // here.
  EXPECT_EQ(calls, 0);
}

TEST(WebsiteCache, TheDataManagerReportsTheCacheCleared) {
  // There is no fixture in this test, so the application the other tests obtain in SetUp is
  // requested here, before the cache is touched.
  test::GtkTestApp();
  EXPECT_TRUE(gtk::ClearWebsiteCache(10000));
}

}  // namespace
}  // namespace brek
