#pragma once
// Owners for GLib, GDK and cairo objects.
#include <cairo.h>
#include <glib-object.h>

#include "platform/unique_handle.h"

namespace brek::gtk {

template <typename T>
struct GObjectTraits {
  using Handle = T*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { g_object_unref(h); }
};
template <typename T>
using GObjectPtr = UniqueHandle<GObjectTraits<T>>;

struct CairoSurfaceTraits {
  using Handle = cairo_surface_t*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { cairo_surface_destroy(h); }
};
using CairoSurfacePtr = UniqueHandle<CairoSurfaceTraits>;

struct CairoRegionTraits {
  using Handle = cairo_region_t*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { cairo_region_destroy(h); }
};
using CairoRegionPtr = UniqueHandle<CairoRegionTraits>;

struct GErrorTraits {
  using Handle = GError*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { g_error_free(h); }
};
using GErrorPtr = UniqueHandle<GErrorTraits>;

struct GCharTraits {
  using Handle = gchar*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { g_free(h); }
};
using GCharPtr = UniqueHandle<GCharTraits>;

// A main-loop source of ours (a timeout's or idle's id), removed when its
// owner goes. A source that ends itself (G_SOURCE_REMOVE) releases its id.
struct SourceTraits {
  using Handle = guint;
  static Handle Invalid() { return 0; }
  static void Close(Handle h) { g_source_remove(h); }
};
using SourceId = UniqueHandle<SourceTraits>;

struct GMainLoopTraits {
  using Handle = GMainLoop*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { g_main_loop_unref(h); }
};
using GMainLoopPtr = UniqueHandle<GMainLoopTraits>;

}  // namespace brek::gtk
