#pragma once
// The one decoder of pictures (PNG, BMP and whatever else GdkPixbuf reads)
// from bytes in memory.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "backend/gtk/gobject_ptr.h"
#include "platform/types.h"

namespace brek::gtk {

// The decoded picture, or nothing when the bytes do not decode; then `why`
// (when given) says what the decoder found.
GObjectPtr<GdkPixbuf> DecodePixbuf(std::span<const std::byte> bytes, std::string* why = nullptr);

// The pixel size a PNG's header gives, read without decoding it; nothing
// when the bytes do not start as a PNG does.
std::optional<Size> PngPixelSize(std::span<const std::byte> bytes);

// The resource (type, id) decoded; nothing, and one line in the log that
// starts with `who`, when it is missing or does not decode.
GObjectPtr<GdkPixbuf> LoadPixbufResource(std::string_view type, int id, std::string_view who);

}  // namespace brek::gtk
