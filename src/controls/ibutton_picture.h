#pragma once
// A picture property of the skinned button: the pixels, and the resource
// they came from, which is what a window's design stores for the property.
// Also the small helpers the skinned controls share for copies and for
// values read from a property bag.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "controls/property_bag.h"
#include "platform/canvas.h"

namespace brek {

struct ControlPicture {
  std::shared_ptr<const plat::Surface> pixels;
  // "BITMAP 206" or "PNG 204": the program resource the pixels were loaded
  // from; empty for a picture made at run time (it is not persisted).
  std::string resource;

  explicit operator bool() const { return pixels != nullptr; }
  Size PixelSize() const { return pixels ? pixels->GetSize() : Size{}; }
  friend bool operator==(const ControlPicture& a, const ControlPicture& b) {
    return a.pixels == b.pixels && a.resource == b.resource;
  }
};

// "BITMAP"/"PNG" and the id of a stored resource reference.
struct PictureResource {
  std::string type;
  int id = 0;
};
std::string PictureResourceName(std::string_view type, int id);
std::optional<PictureResource> ParsePictureResource(std::string_view name);

// Loads the pictures that a stored reference names (a backend's graphics
// service, or a test fake).
class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  virtual ControlPicture LoadPicture(std::string_view type, int id) = 0;
};

// Loads "BITMAP" and "PNG" resources through a backend's graphics service.
class GraphicsPictureLoader final : public PictureLoader {
 public:
  explicit GraphicsPictureLoader(plat::Graphics& graphics) : m_graphics(graphics) {}
  ControlPicture LoadPicture(std::string_view type, int id) override;

 private:
  plat::Graphics& m_graphics;
};

// Reads a picture property stored as its resource name; none when nothing is
// stored, the name is not a resource reference, or the loader has no such picture.
ControlPicture ReadPictureProperty(const plat::PropertyBag& bag, std::string_view name,
                                   PictureLoader* loader);
// Stores the picture's resource name; a picture made at run time is stored as none.
void WritePictureProperty(plat::PropertyBag& bag, std::string_view name, const ControlPicture& picture);

// Copies srcRect of src 1 : 1 to dstAt, leaving out the parts that fall
// outside the source (what lies there in the target stays as it was).
void CopyArea(plat::Canvas& target, Point dstAt, const plat::Surface& src, const Rect& srcRect);

// Values read back from a property bag, taken as the type the control keeps;
// a stored value of another kind gives the fallback.
bool BagBool(const plat::PropertyValue& v, bool fallback);
std::int32_t BagInt(const plat::PropertyValue& v, std::int32_t fallback);
std::string BagText(const plat::PropertyValue& v, const std::string& fallback);

}  // namespace brek
