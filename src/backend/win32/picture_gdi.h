#pragma once
// A picture of the program's resources as the windows draw it: a reference
// to the resource (type and id) with the artwork sets decoded so far. Each
// canvas asks for the pixels of its own scale, so a window that moves to a
// monitor of another scale draws the set of its new scale with nothing
// loaded again by the portable code. A set is decoded the first time a
// target of its scale asks for it and kept as long as the picture: a
// repaint at an unchanged scale decodes and allocates nothing.
#include "backend/win32/win.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "backend/win32/canvas_gdi.h"

namespace brek::win32 {

class GdiplusSession;

class GdiPicture final : public plat::Image, public GdiSource {
 public:
  // The "BITMAP" or "PNG" resource with the id, its 1x set decoded (it
  // gives the logical size); null when the program lacks the 1x picture.
  static std::unique_ptr<GdiPicture> Load(HINSTANCE instance, std::string_view type, int id);
  ~GdiPicture() override = default;
  GdiPicture(const GdiPicture&) = delete;
  GdiPicture& operator=(const GdiPicture&) = delete;

  Size GetSize() const override { return m_size; }
  // The set of the target's scale where the program carries it, otherwise
  // the 1x set (the copy then stretches it).
  SourcePixels PixelsFor(int targetDpi) const override;
  // The set (100, 150, 200) a target of dpi draws from.
  int SetFor(int dpi) const;
  // How many sets have been decoded so far, the 1x one included.
  int DecodedSets() const;

 private:
  struct Set {
    bool tried = false;  // decoded, or found missing: never tried again
    MemoryDc pixels;
  };
  GdiPicture(HINSTANCE instance, std::string_view type, int id);
  static std::size_t SlotOf(int setPercent);
  const Set& Decoded(int setPercent) const;

  HINSTANCE m_instance;
  std::string m_type;
  int m_id;
  bool m_alpha;
  Size m_size;
  // Before the sets, so that the session ends after their pixels.
  mutable std::shared_ptr<GdiplusSession> m_gdiplus;  // from the first decoded PNG on
  mutable std::array<Set, 3> m_sets;                  // 100, 150, 200
};

}  // namespace brek::win32
