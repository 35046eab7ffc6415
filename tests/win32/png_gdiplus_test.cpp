// The one GDI+ session of the process: shared by its holders, shut down with
// the last, and held by every decoded picture.
#include "backend/win32/png_gdiplus.h"

#include <gtest/gtest.h>

#include <memory>

#include "backend/win32/canvas_gdi.h"
#include "win32/win_test_env.h"

namespace brek::win32 {
namespace {

constexpr int kIconPng = 204;  // 13 x 22 with alpha

TEST(GdiplusSessionTest, HoldersShareOneSessionThatEndsWithTheLast) {
  test::WinTestApp();
  std::weak_ptr<GdiplusSession> first;
  {
    auto a = GdiplusSession::Acquire();
    auto b = GdiplusSession::Acquire();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    first = a;
  }
  EXPECT_TRUE(first.expired());

  // A picture keeps the session it was decoded in until it goes.
  UniquePng png = LoadPngResource(kIconPng);
  ASSERT_TRUE(png);
  std::weak_ptr<GdiplusSession> held = GdiplusSession::Acquire();
  EXPECT_FALSE(held.expired()) << "the picture holds it";
  EXPECT_EQ(PngSize(*png.Get()), (Size{13, 22}));
  png.Reset();
  EXPECT_TRUE(held.expired());

  // A session may start again after one has ended, and pictures decode in it.
  GdiGraphics graphics(GetModuleHandleA(nullptr));
  auto icon = graphics.LoadPngResource(kIconPng);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetSize(), (Size{13, 22}));
  EXPECT_NE(GdiplusSession::Acquire(), nullptr);
}

TEST(GdiplusSessionTest, AMissingPictureDecodesToNothing) {
  test::WinTestApp();
  EXPECT_FALSE(LoadPngResource(999));
  GdiGraphics graphics(GetModuleHandleA(nullptr));
  EXPECT_EQ(graphics.LoadPngResource(999), nullptr);
}

}  // namespace
}  // namespace brek::win32
