/*
 * Turns stored resource names into pictures and back, and converts loosely typed stored values. A
 * read passes the stored text through the parser to the loader, which attaches the same name to
 * the picture it returns, so a later write stores an equivalent reference. The name builder and
 * the parser must therefore agree on the format. Failures along the way end in an empty picture,
 * not an error.
 */
#include "controls/ibutton_picture.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>

#include "controls/twips.h"

namespace brek {

std::string PictureResourceName(std::string_view type, int id) {
  return std::string(type) + " " + std::to_string(id);
}

// Splits at the first space and requires the rest to be a positive number with nothing after it.
// "PNG 204" gives type "PNG" and id 204, while "PNG 0", "PNG 204x" and a name with two spaces are
// refused.
std::optional<PictureResource> ParsePictureResource(std::string_view name) {
  const auto space = name.find(' ');
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  PictureResource r{std::string(name.substr(0, space)), 0};
  const std::string_view digits = name.substr(space + 1);
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), r.id);
  if (ec != std::errc() || end != digits.data() + digits.size() || r.id <= 0) return std::nullopt;
  return r;
}

ControlPicture GraphicsPictureLoader::LoadPicture(std::string_view type, int id) {
  std::unique_ptr<plat::Image> image;
  if (type == "BITMAP")
    image = m_graphics.LoadBitmapResource(id);
  else if (type == "PNG")
    image = m_graphics.LoadPngResource(id);
  // An unknown type also ends here, since neither branch set an image.
  if (!image) return {};
  return {std::shared_ptr<const plat::Surface>(std::move(image)), PictureResourceName(type, id)};
}

ControlPicture ReadPictureProperty(const plat::PropertyBag& bag, std::string_view name,
                                   PictureLoader* loader) {
  const plat::PropertyValue stored = bag.ReadProperty(name, std::string());
  const auto* text = std::get_if<std::string>(&stored);
  if (!text || text->empty() || !loader) return {};
  const auto ref = ParsePictureResource(*text);
  if (!ref) return {};
  return loader->LoadPicture(ref->type, ref->id);
}

void WritePictureProperty(plat::PropertyBag& bag, std::string_view name, const ControlPicture& picture) {
  // The empty default means that saving no picture removes an entry stored earlier.
  bag.WriteProperty(name, picture ? picture.resource : std::string(), std::string());
}

}  // namespace brek

namespace brek {

void CopyArea(plat::Canvas& target, Point dstAt, const plat::Surface& src, const Rect& srcRect) {
  const Size size = src.GetSize();
  const Rect clipped{std::max(srcRect.left, 0), std::max(srcRect.top, 0), std::min(srcRect.right, size.cx),
                     std::min(srcRect.bottom, size.cy)};
  if (clipped.right <= clipped.left || clipped.bottom <= clipped.top) return;
  // Moves the target by as much as was clipped off: a srcRect.left of -2 copied to x 10 lands at
  // 12, so the remaining pixels keep their place.
  const int dx = dstAt.x + clipped.left - srcRect.left;
  const int dy = dstAt.y + clipped.top - srcRect.top;
  target.Blit({dx, dy, dx + clipped.Width(), dy + clipped.Height()}, src, clipped);
}

bool BagBool(const plat::PropertyValue& v, bool fallback) {
  if (const auto* b = std::get_if<bool>(&v)) return *b;
  if (const auto* i = std::get_if<std::int32_t>(&v)) return *i != 0;
  return fallback;
}

std::int32_t BagInt(const plat::PropertyValue& v, std::int32_t fallback) {
  if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
  // True becomes -1, not 1; BagBool reads either as true.
  if (const auto* b = std::get_if<bool>(&v)) return *b ? -1 : 0;
  if (const auto* d = std::get_if<double>(&v)) {
    // The range is tested before the conversion, as an int cannot hold values outside it. NaN
    // fails both comparisons and gives the fallback.
    if (*d >= -2147483648.0 && *d <= 2147483647.0) return twips::Nearest(*d);
    return fallback;
  }
  if (const auto* s = std::get_if<std::string>(&v)) {
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), n);
    // Accepts the signed and the unsigned 32-bit range, the upper half wrapping to negative:
    // "4294967295" gives -1. Trailing characters give the fallback.
    if (ec == std::errc() && end == s->data() + s->size() && n >= INT32_MIN && n <= UINT32_MAX)
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
  }
  return fallback;
}

// Only text and whole numbers are converted; a bool or a double gives the fallback.
std::string BagText(const plat::PropertyValue& v, const std::string& fallback) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
  return fallback;
}

}  // namespace brek
