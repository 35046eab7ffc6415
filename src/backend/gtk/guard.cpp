/*
 * Queues tasks for the main loop's idle time; GLib owns each one and frees it through the destroy
 * callback.
 */
#include "backend/gtk/guard.h"

#include <memory>

namespace brek::gtk {

namespace {

struct PostedTask {
  std::function<void()> run;
  // Not copied: the text must outlive the source, as a literal does.
  const char* where;
};

gboolean RunPosted(gpointer data) {
  auto* task = static_cast<PostedTask*>(data);
  Guarded(task->where, [&] { task->run(); });
  return G_SOURCE_REMOVE;
}

void FreePosted(gpointer data) {
  delete static_cast<PostedTask*>(data);
}

}  // namespace

guint PostIdle(std::function<void()> task, const char* where) {
  auto posted = std::make_unique<PostedTask>(PostedTask{std::move(task), where});
  return g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, RunPosted, posted.release(), FreePosted);
}

}  // namespace brek::gtk
