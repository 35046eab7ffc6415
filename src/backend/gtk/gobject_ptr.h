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

struct GMainLoopTraits {
  using Handle = GMainLoop*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { g_main_loop_unref(h); }
};
using GMainLoopPtr = UniqueHandle<GMainLoopTraits>;

}  // namespace brek::gtk
