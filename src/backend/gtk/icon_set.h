#pragma once
// Every image of an icon file (.ico layout) as its own picture, so that a
// window carries each size as drawn (16, 32, 48, 256) instead of one image
// scaled to the rest. GdkPixbuf's own loader gives one image per file.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "backend/gtk/gobject_ptr.h"

namespace brek::gtk {

// One picture per size, the deepest of each, smallest first; nothing for
// bytes that are no icon file. Images that do not decode are left out.
std::vector<GObjectPtr<GdkPixbuf>> DecodeIconSet(std::span<const std::byte> ico);
// The same for a file on disk.
std::vector<GObjectPtr<GdkPixbuf>> LoadIconSetFile(const std::string& path);

// Hands the pictures to gtk_window_set_icon_list's kind of list (not owned).
GList* IconList(const std::vector<GObjectPtr<GdkPixbuf>>& icons);

// A window's icons from the file at path: its pictures replace `kept`, which
// lives as long as the window shows them, and come back as IconList's list
// (the caller frees it with g_list_free). A file that gives no picture is
// logged and leaves `kept` as it was; the list is then null.
GList* LoadWindowIcons(const std::string& path, std::vector<GObjectPtr<GdkPixbuf>>& kept);

}  // namespace brek::gtk
