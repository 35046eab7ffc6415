#pragma once
// A key reaches a web view's page in two passes. The view sends the key to
// its web process; when the page did not take it, the view marks itself to
// hand the next key it sees up to GTK and dispatches the key again from its
// window. When the focus moves to another view in between (a tab switched by
// a chord while its Ctrl press is still on its way back), that second pass
// lands in the other view, which sends the stale key to its own page, and
// the first view stays marked: the next key typed into it never reaches its
// page. This follows each view's keys until they come back and hands one that
// comes back to another view to the view that sent it.
#include <gtk/gtk.h>

namespace brek::gtk {

// Once for every web view, before it is shown.
void FollowKeyPasses(GtkWidget* view);

}  // namespace brek::gtk
