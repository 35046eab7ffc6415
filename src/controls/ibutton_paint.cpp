// How the skinned button cuts its state strip and draws itself. Positions
// are twips (15 per pixel) and become pixels only at the canvas.
#include <algorithm>
#include <cstdint>

#include "controls/ibutton.h"
#include "controls/twips.h"

namespace brek {
namespace {

// More pictures than this would only be blank copies beyond the strip.
constexpr std::int64_t kMaxStatePictures = 256;

Rect WholeOf(Size s) {
  return {0, 0, s.cx, s.cy};
}

}  // namespace

// Takes the strip's size through whole HiMetric and back before dividing by 3 pictures for style 0
// or 6 otherwise. A 90 x 22 strip of style 0 becomes 2381 x 582 HiMetric, then 30 x 22 pixels per
// picture.
Size StatePictureSizeOf(Size strip, std::int32_t style) {
  const double perStrip = style == 0 ? 3.0 : 6.0;
  const int hiWidth = twips::Nearest(twips::HiMetricFromPixels(strip.cx));
  const int hiHeight = twips::Nearest(twips::HiMetricFromPixels(strip.cy));
  return {twips::Nearest(hiWidth / twips::kHiMetricPerPixel / perStrip),
          twips::Nearest(hiHeight / twips::kHiMetricPerPixel)};
}

// Whole-number division drops the fraction: 16 pixels are 423 HiMetric, 423 / 26 gives 16, and the
// result is 240 twips.
int IconWidthTwipsOf(Size icon) {
  return twips::Nearest(twips::HiMetricFromPixels(icon.cx)) / 26 * twips::kPerPixel;
}

void iButton::EnsureSurface() {
  const Size pixels = twips::ToPixels(m_size);
  if (!m_surface || m_surface->GetSize() != pixels) m_surface = m_site->Graphics().CreateBuffer(pixels);
}

// Replaces the surface unconditionally, because the size test in EnsureSurface depends on m_size
// alone and would keep the old buffer after a change of scale.
void iButton::ScaleChanged() {
  m_surface = m_site->Graphics().CreateBuffer(twips::ToPixels(m_size));
  m_maskImage.reset();
  BuildStatePictures();
}

void iButton::BuildStatePictures() {
  m_pictures.clear();
  // Stays false until after Resize below, so PictureForState answers null while the set is being
  // rebuilt.
  m_picturesReady = false;
  if (m_backPicture) {
    m_pictureSize = StatePictureSizeOf(m_backPicture.PixelSize(), m_style);
    // Style 0 gives 4 pictures and style 1 gives 8, more than the 3 or 6 the strip is divided
    // into. A negative style gives none. The 64-bit type keeps a large style from overflowing.
    const std::int64_t count = 4 * static_cast<std::int64_t>(m_style) + 4;
    const int w = m_pictureSize.cx;
    const int h = m_pictureSize.cy;
    for (std::int64_t i = 0; i < std::min(count, kMaxStatePictures); ++i) {
      std::shared_ptr<plat::Canvas> picture = m_site->Graphics().CreateBuffer({w, h});
      // Parts beyond the strip stay as the new buffer came.
      CopyArea(*picture, {0, 0}, *m_backPicture.pixels,
               {static_cast<int>(i) * w, 0, static_cast<int>(i + 1) * w, h});
      m_pictures.push_back(std::move(picture));
    }
    if (m_autoSize && w > 0 && h > 0) Resize(twips::FromPixels(m_pictureSize));
    m_picturesReady = true;
  }
  Repaint();
}

const plat::Surface* iButton::PictureForState(int state) const {
  if (!m_picturesReady) return nullptr;
  // The second group of three is used when m_value is set: style 1 with state 1 gives 1 + 3 = 4.
  // With style 0 the value makes no difference.
  const std::int64_t index = state + 3 * static_cast<std::int64_t>(m_style) * (m_value ? 1 : 0);
  if (index < 0 || index >= static_cast<std::int64_t>(m_pictures.size())) return nullptr;
  return m_pictures[static_cast<std::size_t>(index)].get();
}

void iButton::DrawButton(int state) {
  EnsureSurface();
  plat::Canvas& surface = *m_surface;
  const Size pixels = surface.GetSize();
  surface.FillRect(WholeOf(pixels), Resolve(m_backColor));

  // Caption size in twips (0 for no caption) and the icon's width.
  const Size text = m_caption.empty() ? Size{} : twips::FromPixels(surface.TextExtent(m_caption, m_font));
  const int iconWidth = m_icon ? IconWidthTwipsOf(m_icon.PixelSize()) : 0;
  // Must come before the caption, which the picture would otherwise cover. A mask copied in there
  // therefore holds no caption pixels.
  DrawBackground(text.cx, iconWidth);

  if (!m_caption.empty()) {
    const double w = m_size.cx;
    const double h = m_size.cy;
    // The caption is centred and then moved right by the full icon width: a 1500 twip button with
    // a 600 twip caption and a 240 twip icon gives 750 - 300 + 240 = 690, pixel 46.
    int x = twips::Nearest(w / 2 - text.cx / 2.0 + iconWidth);
    int y = twips::Nearest(h / 2 - text.cy / 2.0);
    if (state == kPressed) {
      x += twips::kPerPixel;  // one pixel right and down
      y += twips::kPerPixel;
    }
    const int px = twips::ToPixels(x);
    const int py = twips::ToPixels(y);
    const Size extent = twips::ToPixels(text);
    surface.DrawText(m_caption, {px, py, px + extent.cx, py + extent.cy}, m_font, Resolve(m_foreColor),
                     plat::kTextLeft | plat::kTextSingleLine);
  }
  m_site->SurfaceChanged();
}

void iButton::DrawBackground(int captionWidth, int iconWidth) {
  // A locked button shows the pressed picture whatever state was last drawn. Without a picture the
  // plain back colour remains.
  const plat::Surface* picture = PictureForState(m_locked ? kPressed : m_drawnState);
  if (!picture) return;
  plat::Canvas& surface = *m_surface;
  const Rect whole = WholeOf(surface.GetSize());
  const Rect source = WholeOf(picture->GetSize());
  if (m_backStyle != 0) {
    surface.Blit(whole, *picture, source);
    if (m_icon) {
      // With the numbers 1500, 600 and 240 this is 750 - 300 - 120 = 330 twips, so the icon starts
      // at pixel 22, at the top edge.
      const int x = twips::ToPixels(m_size.cx / 2.0 - captionWidth / 2.0 - iconWidth / 2.0);
      const Size icon = m_icon.PixelSize();
      surface.Blit({x, 0, x + icon.cx, icon.cy}, *m_icon.pixels, WholeOf(icon));
    }
    return;
  }
  // Transparent: the picture's (or the painted surface's) pixels of the key
  // colour become see-through.
  if (m_autoSize) {
    m_site->SetMaskPicture(picture);
    surface.Blit(whole, *picture, source);
  } else {
    surface.Blit(whole, *picture, source);
    // Without autosize the button may differ in size from the picture, so the mask is copied from
    // the surface as painted.
    m_maskImage = m_site->Graphics().CreateBuffer(surface.GetSize());
    m_maskImage->Blit(whole, surface, whole);
    m_site->SetMaskPicture(m_maskImage.get());
  }
}

// Draws over the current surface without calling EnsureSurface, so m_surface must already exist.
void iButton::DrawFocusRectangle() {
  const double tx = m_site->Screen().TwipsPerPixelX();
  const double ty = m_site->Screen().TwipsPerPixelY();
  if (tx <= 0 || ty <= 0) return;
  // Keeps 3 pixels clear on each side: 1500 twips at 15 per pixel run from 3 to 97.
  const Rect r{3, 3, twips::Nearest(m_size.cx / tx - 3), twips::Nearest(m_size.cy / ty - 3)};
  m_surface->DrawFocusRect(r);
  m_site->SurfaceChanged();
}

}  // namespace brek
