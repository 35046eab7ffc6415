// uTab drawing: a background buffer, an item buffer for the tab area and a
// composite buffer that every paint request of the window copies from.
#include "tabstrip/tab_item.h"
#include "tabstrip/tab_paint.h"
#include "tabstrip/utab.h"

namespace brek {
namespace {

constexpr Color kCaptionColor = Rgb(0, 0, 0);
constexpr Color kSelectedCaptionColor = Rgb(4, 96, 163);
// The side pieces of a tab picture that keep their width when it stretches.
constexpr int kSkinBorder = 14;
// The loading mark: a small rounded dot in the top-left corner of the
// caption area, drawn over the caption so that the caption keeps its place.
constexpr Color kLoadingMarkColor = Rgb(232, 142, 24);
constexpr int kLoadingMarkSize = 4;

void DrawLoadingMark(plat::Canvas& canvas, int x, int y) {
  canvas.FillRect(XYWH(x + 1, y, kLoadingMarkSize - 2, kLoadingMarkSize), kLoadingMarkColor);
  canvas.FillRect(XYWH(x, y + 1, kLoadingMarkSize, kLoadingMarkSize - 2), kLoadingMarkColor);
}

}  // namespace

void uTab::CreateBuffers() {
  const int h = StripHeight();
  const int w = StripWidth();
  FreeBuffers();
  plat::Graphics& graphics = m_host.Graphics();
  m_composite = graphics.CreateBuffer({w, h});
  m_background = graphics.CreateBuffer({w, h});
  m_itemBuffer = graphics.CreateBuffer({w - m_leftSize - m_rightSize, h});
}

void uTab::FreeBuffers() {
  m_composite.reset();
  m_background.reset();
  m_itemBuffer.reset();
}

void uTab::Repaint(bool bUpdate) {
  DrawBackground();
  DrawItems(bUpdate);
}

void uTab::DrawBackground() {
  if (!m_redraw || !m_background) return;
  const int w = StripWidth();
  const int h = StripHeight();
  bool skipDefault = false;
  if (OnDrawBackground) OnDrawBackground(*m_background, w, h, skipDefault);
  if (skipDefault) return;
  if (const plat::Image* skin = Skin())
    m_background->Blit(XYWH(0, 0, w, h), *skin, XYWH(0, 0, 1, SkinRegionsOf(m_style).backgroundRows));
}

void uTab::DrawTab(std::int32_t index, const CTabItem& item, bool selected) {
  const plat::Image* skin = Skin();
  const TabSkinRegions& r = SkinRegionsOf(m_style);
  const TabStyleMetrics& m = MetricsOf(m_style);
  const bool hovered = index == m_hover;
  const int left = item.Left();
  const int width = item.Width();
  const bool flat = m_style == 0;

  const int pictureX = selected ? r.tabSelectedX : (hovered ? r.tabHoverX : r.tabNormalX);
  const Rect picture = flat ? XYWH(left - kSkinBorder, 0, width + kSkinBorder, r.tabHeight)
                            : XYWH(left, 0, width, r.tabHeight);
  if (skin)
    DrawSkinPart(*m_itemBuffer, picture, *skin, XYWH(pictureX, 0, r.tabWidth, r.tabHeight), kSkinBorder, 0,
                 kSkinBorder, 0, plat::kKeyColor);

  const plat::FontSpec& font = selected ? m_boldFont : m_normalFont;
  const Color color = selected ? kSelectedCaptionColor : kCaptionColor;
  const bool closeButton = !item.HideButton();
  if (flat) {
    const int captionWidth = selected ? width - 26 : (closeButton ? width - 38 : width - 14);
    DrawCaption(*m_itemBuffer, item.Caption(), left, 0, captionWidth, r.tabHeight, font, color);
  } else {
    DrawCaption(*m_itemBuffer, item.Caption(), left + 12, 0, closeButton ? width - 28 : width - 8,
                r.tabHeight, font, color);
  }
  if (item.Loading()) DrawLoadingMark(*m_itemBuffer, flat ? left + 2 : left + 12, flat ? 4 : 6);
  if (!closeButton || !skin) return;
  int glyphX = selected ? r.closeSelectedX : r.closeNormalX;
  if (hovered && m_mouseState == kMouseOverClose) glyphX = r.closeHotX;
  if (hovered && m_mouseState == kMouseClosePressed) glyphX = r.closePressedX;
  m_itemBuffer->Blit(XYWH(left + width - m.closeFromRight, m.closeTop, m.closeSize, m.closeSize), *skin,
                     XYWH(glyphX, 0, m.closeSize, m.closeSize), plat::BlitOptions{plat::kKeyColor});
}

void uTab::DrawItems(bool bUpdate) {
  if (!m_redraw || !m_composite || !m_background || !m_itemBuffer) return;
  const int w = StripWidth();
  const int h = StripHeight();
  const int area = w - m_leftSize - m_rightSize;
  m_itemBuffer->Blit(XYWH(0, 0, area, h), *m_background, XYWH(m_leftSize, 0, area, h));
  // From the last tab to the first, so that each covers the slanted edge
  // of its right-hand neighbour; the selected tab lies over both.
  const auto& items = m_items.Items();
  for (std::int32_t i = m_items.Count() - 1; i >= 0; --i)
    if (i != m_selected) DrawTab(i, *items[static_cast<std::size_t>(i)], false);
  if (m_selected >= 0 && m_selected < m_items.Count())
    DrawTab(m_selected, *items[static_cast<std::size_t>(m_selected)], true);
  m_composite->Blit(XYWH(0, 0, w, h), *m_background, XYWH(0, 0, w, h));
  m_composite->Blit(XYWH(m_leftSize, 0, area, h), *m_itemBuffer, XYWH(0, 0, area, h));
  if (bUpdate) m_host.Present();
}

void uTab::PaintWindow(plat::Canvas& window) const {
  if (!m_composite) return;
  const int w = StripWidth();
  const int h = StripHeight();
  window.Blit(XYWH(0, 0, w, h), *m_composite, XYWH(0, 0, w, h));
}

}  // namespace brek
