#include "backend/gtk/website_cache.h"

#include <webkit2/webkit2.h>

#include <memory>

#include "backend/gtk/gobject_ptr.h"
#include "backend/gtk/owned_widget.h"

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
  // The manager's store is set up with the first view: clearing before any
  // view exists would crash inside the engine.
  OwnedWidget view(webkit_web_view_new());
  WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(WEBKIT_WEB_VIEW(view.Get()));
  if (!manager) return false;
  const auto kinds =
      static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE |
                                          WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE);
  auto state = std::make_shared<Clearing>();
  GObjectPtr<GCancellable> cancel(g_cancellable_new());
  // A time span of 0 means everything, however old.
  webkit_website_data_manager_clear(manager, kinds, 0, cancel.Get(), OnCleared,
                                    new std::shared_ptr<Clearing>(state));
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
  while (!state->done && g_get_monotonic_time() < end)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  if (!state->done) {
    g_printerr("cache clearing: no answer within %d ms\n", timeoutMs);
    g_cancellable_cancel(cancel.Get());
  }
  return state->ok;
}

}  // namespace brek::gtk
