#pragma once
// "PNG" resources decoded through GDI+, and the one GDI+ session of the
// process: started by its first holder, shut down when the last lets go.
// A decoded picture holds the session, so it never outlives GDI+.
#include "backend/win32/win.h"

#include <memory>
#include <string_view>

#include "backend/win32/handles.h"
#include "platform/types.h"

namespace brek::win32 {

class GdiplusSession {
 public:
  // The running session, started if there is none; nullptr when GDI+ does
  // not start.
  static std::shared_ptr<GdiplusSession> Acquire();
  ~GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;

 private:
  explicit GdiplusSession(ULONG_PTR token) : m_token(token) {}
  ULONG_PTR m_token;
};

struct DecodedPng;  // GDI+ image with its stream, its memory block and the session

struct DecodedPngTraits {
  using Handle = DecodedPng*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h);
};
using UniquePng = UniqueHandle<DecodedPngTraits>;

// Decodes the "PNG" resource with this id. Returns nothing, and logs, when it
// is missing or does not decode.
UniquePng LoadPngResource(int id);
// Decodes the PNG resource of this type and id (the scaled artwork sets
// are PNG whatever their 1x type). Returns nothing, and logs nothing, when
// the program does not carry it.
UniquePng LoadPngResourceOfType(std::string_view type, int id);
// The decoded picture as a 32-bit premultiplied top-down DIB section of
// its size; null when it cannot be made.
UniqueBitmap PremultipliedBitmap(const DecodedPng& png);
Size PngSize(const DecodedPng& png);
// Draws the picture over the pixels of a 32-bit top-down DIB of its size,
// premultiplied as AlphaBlend and layered windows expect.
void DrawPremultiplied(const DecodedPng& png, void* bits);
// The same into a DIB of another size, the picture stretched over it
// (filtered).
void DrawPremultiplied(const DecodedPng& png, void* bits, Size target);

}  // namespace brek::win32
