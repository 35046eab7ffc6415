#include "backend/gtk/webkit_key_passes.h"

#include <algorithm>
#include <cstddef>
#include <deque>

#include "backend/gtk/gtk_app.h"
#include "backend/gtk/guard.h"

namespace brek::gtk {
namespace {

// A key a view has sent to its page and not yet seen again. A key the page
// took never comes back: the oldest are forgotten.
struct SentKey {
  GdkEventType type;
  guint32 time;
  guint16 keycode;
  guint keyval;
  guint state;
  GtkWidget* view;
};
constexpr std::size_t kKeysFollowed = 64;

std::deque<SentKey>& SentKeys() {
  static std::deque<SentKey> keys;  // the main thread's
  return keys;
}

bool handingBack = false;  // while a key goes back to the view that sent it

bool Same(const SentKey& k, const GdkEventKey* e) {
  return k.type == e->type && k.time == e->time && k.keycode == e->hardware_keycode &&
         k.keyval == e->keyval && k.state == e->state;
}

// True when the key was handed back to the view it came from, and this view
// must not take it.
bool Follow(GtkWidget* view, GdkEventKey* e) {
  if (handingBack) return false;  // the sender's second pass, as WebKit expects it
  auto& keys = SentKeys();
  const auto it = std::find_if(keys.begin(), keys.end(), [e](const SentKey& k) { return Same(k, e); });
  if (it == keys.end()) {
    // The first pass: the view sends this key to its page.
    keys.push_back({e->type, e->time, e->hardware_keycode, e->keyval, e->state, view});
    if (keys.size() > kKeysFollowed) keys.pop_front();
    return false;
  }
  GtkWidget* sender = it->view;
  keys.erase(it);
  if (sender == view) return false;
  if (!gtk_widget_get_realized(sender)) {
    TheApp().LogEvent(
        "Browser: a key came back to a view that is gone from the screen; left where it landed");
    return false;
  }
  handingBack = true;
  gtk_widget_event(sender, reinterpret_cast<GdkEvent*>(e));
  handingBack = false;
  return true;
}

gboolean OnKey(GtkWidget* view, GdkEventKey* e, gpointer) {
  return Guarded("Browser.key", FALSE, [&] { return Follow(view, e) ? TRUE : FALSE; });
}

void OnDestroy(GtkWidget* view, gpointer) {
  auto& keys = SentKeys();
  keys.erase(std::remove_if(keys.begin(), keys.end(), [view](const SentKey& k) { return k.view == view; }),
             keys.end());
}

}  // namespace

void FollowKeyPasses(GtkWidget* view) {
  // Before the view's own handlers, which run last.
  g_signal_connect(view, "key-press-event", G_CALLBACK(OnKey), nullptr);
  g_signal_connect(view, "key-release-event", G_CALLBACK(OnKey), nullptr);
  g_signal_connect(view, "destroy", G_CALLBACK(OnDestroy), nullptr);
}

}  // namespace brek::gtk
