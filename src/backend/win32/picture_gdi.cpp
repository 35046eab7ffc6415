/*
 * Keeps one resource picture in up to three resolutions and gives a canvas the pixels that suit
 * its dpi. Load decodes the 1x set at once for the logical size; PixelsFor picks a set through
 * SetFor, and Decoded fills that set's slot on first use. Missing scaled artwork falls back to the
 * 1x set, which Load guarantees is there.
 */
#include "backend/win32/picture_gdi.h"

#include <utility>

#include "backend/win32/dpi.h"
#include "backend/win32/png_gdiplus.h"
#include "controls/scale.h"

namespace brek::win32 {

// The alpha flag follows the 1x type, so the scaled PNG sets of a "BITMAP" picture are still
// handed out as opaque.
GdiPicture::GdiPicture(HINSTANCE instance, std::string_view type, int id)
    : m_instance(instance), m_type(type), m_id(id), m_alpha(type == "PNG") {}

std::unique_ptr<GdiPicture> GdiPicture::Load(HINSTANCE instance, std::string_view type, int id) {
  std::unique_ptr<GdiPicture> picture(new GdiPicture(instance, type, id));
  const Set& base = picture->Decoded(scale::kSet100);
  if (!base.pixels.Get()) return nullptr;
  BITMAP info{};
  GetObjectA(GetCurrentObject(base.pixels.Get(), OBJ_BITMAP), sizeof info, &info);
  picture->m_size = {info.bmWidth, info.bmHeight};
  return picture;
}

std::size_t GdiPicture::SlotOf(int setPercent) {
  // Rounds down to a set that exists: 100 gives slot 0, 150 slot 1 and 200 slot 2.
  return setPercent >= scale::kSet200 ? 2 : setPercent >= scale::kSet150 ? 1 : 0;
}

const GdiPicture::Set& GdiPicture::Decoded(int setPercent) const {
  Set& set = m_sets[SlotOf(setPercent)];
  if (set.tried) return set;
  // Marked before the work, so each early return below also counts as the one attempt.
  set.tried = true;
  if (setPercent == scale::kSet100 && m_type == "BITMAP") {
    if (UniqueBitmap bitmap{LoadBitmapA(m_instance, MAKEINTRESOURCEA(m_id))})
      set.pixels = CreateDCForBitmap(std::move(bitmap));
    return set;
  }
  // Every scaled set is a PNG, whatever the 1x type.
  if (!m_gdiplus) m_gdiplus = GdiplusSession::Acquire();
  if (!m_gdiplus) return set;
  UniquePng png = setPercent == scale::kSet100
                      ? LoadPngResource(m_id)
                      : LoadPngResourceOfType(scale::ResourceType(m_type, setPercent), m_id);
  if (!png) return set;
  if (UniqueBitmap dib = PremultipliedBitmap(*png.Get())) {
    GdiFlush();
    set.pixels = CreateDCForBitmap(std::move(dib));
  }
  return set;
}

int GdiPicture::SetFor(int dpi) const {
  const int wanted = DpiScale{dpi}.Artwork().setPercent;
  return Decoded(wanted).pixels.Get() ? wanted : scale::kSet100;
}

SourcePixels GdiPicture::PixelsFor(int targetDpi) const {
  // SetFor has already decoded the set it names, so the lookup below only reads the slot. With a
  // design resolution of 96 dpi, set 150 is reported as 96 * 150 / 100 = 144.
  const int set = SetFor(targetDpi);
  // A set's pixels stand for its own resolution; its logical size is the
  // 1x picture's.
  return {Decoded(set).pixels.Get(), kDesignDpi * set / scale::kSet100, m_alpha};
}

int GdiPicture::DecodedSets() const {
  int n = 0;
  // A set that was tried and found missing has no pixels and is not counted.
  for (const Set& set : m_sets) n += set.pixels.Get() ? 1 : 0;
  return n;
}

}  // namespace brek::win32
