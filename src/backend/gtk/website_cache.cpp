#include "backend/gtk/website_cache.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "backend/gtk/gobject_ptr.h"
#include "backend/gtk/owned_widget.h"
#include "backend/gtk/webkit_spaces.h"

namespace brek::gtk {

namespace {

// Shared between the wait and the answer, which may come after the wait
// gave up.
struct Clearing {
  bool done = false;
  bool ok = false;
};

void OnCleared(GObject* manager, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<Clearing>> state(static_cast<std::shared_ptr<Clearing>*>(data));
  GError* raw = nullptr;
  const gboolean ok =
      webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &raw);
  GErrorPtr error(raw);
  if (error && !g_error_matches(error.Get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
    g_printerr("cache clearing: %s\n", error.Get()->message);
  (*state)->done = true;
  (*state)->ok = ok;
}

}  // namespace

bool ClearWebsiteCache(int timeoutMs) {
  // Every space's cache: the default one and those of further accounts.
  const std::vector<WebKitWebContext*> contexts = WebKitSpace::LiveContexts();
  // A manager's store is set up with the first view of its context:
  // clearing before any view exists would crash inside the engine.
  // The loop below runs events: a space whose last tab closes meanwhile
  // keeps its context until the clearing is over (and past its views).
  std::vector<GObjectPtr<WebKitWebContext>> held;
  std::vector<OwnedWidget> views;
  std::vector<std::shared_ptr<Clearing>> states;
  GObjectPtr<GCancellable> cancel(g_cancellable_new());
  const auto kinds =
      static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE |
                                          WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE);
  for (WebKitWebContext* context : contexts) {
    held.emplace_back(WEBKIT_WEB_CONTEXT(g_object_ref(context)));
    views.emplace_back(GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr)));
    WebKitWebsiteDataManager* manager =
        webkit_web_view_get_website_data_manager(WEBKIT_WEB_VIEW(views.back().Get()));
    if (!manager) return false;
    auto state = std::make_shared<Clearing>();
    states.push_back(state);
    // A time span of 0 means everything, however old.
    webkit_website_data_manager_clear(manager, kinds, 0, cancel.Get(), OnCleared,
                                      new std::shared_ptr<Clearing>(state));
  }
  auto allDone = [&] {
    return std::all_of(states.begin(), states.end(), [](const auto& st) { return st->done; });
  };
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
  while (!allDone() && g_get_monotonic_time() < end)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  if (!allDone()) {
    g_printerr("cache clearing: no answer within %d ms\n", timeoutMs);
    g_cancellable_cancel(cancel.Get());
  }
  return std::all_of(states.begin(), states.end(), [](const auto& st) { return st->ok; });
}

}  // namespace brek::gtk
