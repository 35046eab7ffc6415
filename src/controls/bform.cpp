// The skinned title frame: title bar, borders, dragging and persistence.
// All frame coordinates are twips of the frame bitmap (15 per pixel); every
// copy is 1 : 1 and whatever falls outside the bitmap is left out.
#include "controls/bform.h"

#include <charconv>
#include <climits>
#include <utility>

#include "controls/ibutton_picture.h"
#include "controls/twips.h"

namespace brek {
namespace {

constexpr std::int16_t kLeftButton = 1;
// In twips, at 15 to the pixel: a tile is 20 pixels wide and a border 4.
constexpr int kTile = 300;                            // width of a middle tile and border step
constexpr int kTitleHeight = 545;                     // the title band of the bitmap
constexpr int kBorder = 60;                           // left, right and bottom borders
// Red is in the low byte: 236 + 233 * 256 + 218 * 65536 = 14346732.
constexpr std::int32_t kDefaultBackColor = 14346732;  // RGB(236, 233, 218)

// Copies the w x h twip area at (sx, sy) of the bitmap to (dx, dy).
void CopyTwips(plat::Canvas& target, int dx, int dy, const plat::Surface& bitmap, int sx, int sy, int w,
               int h) {
  // Origin and size are converted separately, so the pixel size of a piece depends on w and h
  // alone and not on how its origin rounds.
  const int x = twips::ToPixels(sx);
  const int y = twips::ToPixels(sy);
  CopyArea(target, {twips::ToPixels(dx), twips::ToPixels(dy)}, bitmap,
           {x, y, x + twips::ToPixels(w), y + twips::ToPixels(h)});
}

void PrintCaption(plat::Canvas& surface, const std::string& caption, int x, int y) {
  if (caption.empty()) return;
  const plat::FontSpec font = BForm::CaptionFont();
  const Size extent = surface.TextExtent(caption, font);
  const int px = twips::ToPixels(x);
  const int py = twips::ToPixels(y);
  surface.DrawText(caption, {px, py, px + extent.cx, py + extent.cy}, font, BForm::kCaptionColor,
                   plat::kTextLeft | plat::kTextSingleLine);
}

// The whole text must be a number: empty text, "12x", " 12", "+12" and values beyond 64 bits all
// give nullopt.
std::optional<std::int64_t> ParseDecimal(std::string_view text) {
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

}  // namespace

plat::FontSpec BForm::CaptionFont() {
  return {"宋体", 9, 700};
}

BForm::BForm(std::unique_ptr<BFormSite> site) : m_site(std::move(site)) {
  // The bitmap may be missing; the drawing methods test m_pp and then paint only the plain
  // background and the caption.
  m_pp = m_site->Graphics().LoadBitmapResource(kFrameBitmap);
  EnsureSurface();
}

BForm::~BForm() {
  // Ended first, so that callbacks still held elsewhere, such as the one given to
  // MoveWindowByDrag, find the form gone.
  m_life.End();
}

std::string BForm::BackColor() const {
  // Written as a signed number, so a colour with the top bit set comes out negative: 0x80000005
  // reads as -2147483643.
  return std::to_string(static_cast<std::int32_t>(m_backColor));
}

void BForm::BackColor(std::string_view text) {
  const auto n = ParseDecimal(text);
  // The range admits both the signed and the unsigned spelling of 32 bits: -2147483643 and
  // 2147483653 give the same colour. Other text leaves the colour unchanged and raises no notice.
  if (!n || *n < INT32_MIN || *n > static_cast<std::int64_t>(UINT32_MAX)) return;
  m_backColor = static_cast<Color>(static_cast<std::uint32_t>(*n));
  Changed("BackColor");
  DrawTitleBar();
}

void BForm::Caption(std::string caption) {
  m_caption = std::move(caption);
  Changed("Caption");
  m_site->CaptionChanged(m_caption);
  DrawTitleBar();
}

void BForm::HasLogo(bool hasLogo) {
  m_hasLogo = hasLogo;
  Changed("HasLogo");
  DrawTitleBar();
}

void BForm::frmHwnd(WindowHandle window) {
  m_frmHwnd = window;
  Changed("frmHwnd");
}

void BForm::Move(int left, int top, int width, int height) {
  m_position = {left, top};
  m_site->PositionChanged({twips::ToPixels(left), twips::ToPixels(top)});
  Resize({width, height});
}

void BForm::Resize(Size size) {
  size.cy = kHeight;  // the designer cannot make it taller
  // The site hears only of real changes of size, but the title bar is redrawn either way.
  if (size != m_size) {
    m_size = size;
    m_site->SizeChanged(twips::ToPixels(size));
  }
  DrawTitleBar();
}

void BForm::EnsureSurface() {
  const Size pixels = twips::ToPixels(m_size);
  // A new buffer starts without the old drawing, so a caller that needs the whole title bar must
  // paint all of it, as DrawTitleBar does.
  if (!m_surface || m_surface->GetSize() != pixels) m_surface = m_site->Graphics().CreateBuffer(pixels);
}

void BForm::OnScaleChanged() {
  // The size in logical pixels may be the same at the new scale, and EnsureSurface would then keep
  // the old buffer; dropping it forces a new one.
  m_surface.reset();
  DrawTitleBar();
}

void BForm::DrawTitleBar() {
  EnsureSurface();
  plat::Canvas& s = *m_surface;
  const Size pixels = s.GetSize();
  // A colour with the system flag holds an index and not red, green and blue, so a fixed colour is
  // painted in its place.
  s.FillRect({0, 0, pixels.cx, pixels.cy},
             (m_backColor & kSystemColorFlag) ? Rgb(236, 233, 216) : m_backColor);
  if (m_pp) {
    const int w = m_size.cx;
    const int fw = twips::FromPixels(m_pp->GetSize().cx);
    // Starts at 1 because the left end piece covers the first tile's place. For a width of 3000
    // the tiles go from 300 to 3300, and what lies past the right edge is cut off.
    for (int i = 1; i <= w / kTile + 1; ++i) CopyTwips(s, i * kTile, 0, *m_pp, kTile, 0, kTile, kTitleHeight);
    // The end pieces go on after the middle tiles, which run underneath them.
    CopyTwips(s, 0, 0, *m_pp, 0, 0, kTitleHeight, kTitleHeight);
    CopyTwips(s, w - 1000, 0, *m_pp, fw - 1000, 0, 1000, kTitleHeight);
  }
  // The space a logo leaves is filled by the host form.
  PrintCaption(s, m_caption, m_hasLogo ? 600 : 150, 150);
  m_site->SurfaceChanged();
}

// Draws over the current surface without clearing it, so the result lasts only until the next
// DrawTitleBar.
void BForm::Nomin() {
  EnsureSurface();
  if (m_pp) {
    const int fw = twips::FromPixels(m_pp->GetSize().cx);
    CopyTwips(*m_surface, m_size.cx - 830, 0, *m_pp, fw - 1200, 0, 400, kTitleHeight);
  }
  PrintCaption(*m_surface, m_caption, 120, 100);
  m_site->SurfaceChanged();
}

// Paints the borders on the host's canvas, not on the control's own surface: the repeated strips
// first, then the two bottom corners over their ends. It returns with just the background filled
// when there is no bitmap.
void BForm::Printform(plat::Canvas& form, Color formBackColor) const {
  const Size pixels = form.GetSize();
  form.FillRect({0, 0, pixels.cx, pixels.cy}, formBackColor);
  if (!m_pp) return;
  const int fwd = twips::FromPixels(pixels.cx);
  const int fht = twips::FromPixels(pixels.cy);
  const int fw = twips::FromPixels(m_pp->GetSize().cx);
  const int fh = twips::FromPixels(m_pp->GetSize().cy);
  for (int i = 1; i <= fwd / kTile + 1; ++i)
    CopyTwips(form, i * kTile, fht - kBorder, *m_pp, kTile, fh - kBorder, kTile, 500);
  // Each piece is 500 high but the step is 300, so the pieces overlap and leave no gap. They are
  // taken from 800 down in the bitmap, below the title band.
  for (int i = 1; i <= fht / kTile + 1; ++i) CopyTwips(form, 0, i * kTile, *m_pp, 0, 800, kBorder, 500);
  for (int i = 1; i <= fht / kTile + 1; ++i)
    CopyTwips(form, fwd - kBorder, i * kTile, *m_pp, fw - kBorder, 800, kTile, 500);
  CopyTwips(form, 0, fht - kBorder, *m_pp, 0, fh - kBorder, kTitleHeight, kBorder);
  CopyTwips(form, fwd - 500, fht - kBorder, *m_pp, fw - 500, fh - kBorder, 500, kBorder);
}

// ---- persistence ------------------------------------------------------------

namespace {

// A window handle in the bag: a 32-bit number where it fits, else decimal text.
plat::PropertyValue HandleValue(WindowHandle h) {
  // For example 2147483648, one more than the largest signed 32-bit number, is stored as text.
  if (h <= static_cast<WindowHandle>(INT32_MAX)) return static_cast<std::int32_t>(h);
  return std::to_string(h);
}

// Reads both forms HandleValue writes. A negative number is widened without its sign, so -1
// becomes 0xFFFFFFFF; text that is not wholly a number, or another type, gives 0, which
// OnMouseDown treats as no window.
WindowHandle HandleFrom(const plat::PropertyValue& v) {
  if (const auto* i = std::get_if<std::int32_t>(&v))
    return static_cast<WindowHandle>(static_cast<std::uint32_t>(*i));
  if (const auto* s = std::get_if<std::string>(&v)) {
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), n);
    if (ec == std::errc() && end == s->data() + s->size()) return static_cast<WindowHandle>(n);
  }
  return 0;
}

}  // namespace

// Sets the members directly and not through the setters, so loading raises no Changed notices. A
// colour that cannot be read leaves the present one in place.
void BForm::ReadProperties(const plat::PropertyBag& bag) {
  const std::string color = BagText(bag.ReadProperty("BackColor", std::to_string(kDefaultBackColor)),
                                    std::to_string(kDefaultBackColor));
  if (const auto n = ParseDecimal(color); n && *n >= INT32_MIN && *n <= static_cast<std::int64_t>(UINT32_MAX))
    m_backColor = static_cast<Color>(static_cast<std::uint32_t>(*n));
  m_caption = BagText(bag.ReadProperty("Caption", std::string("NewForm")), "NewForm");
  DrawTitleBar();
  m_frmHwnd = HandleFrom(bag.ReadProperty("frmHwnd", 0));
  const bool hasLogo = BagBool(bag.ReadProperty("HasLogo", m_hasLogo), m_hasLogo);
  // The logo flag moves the caption between 150 and 600 twips, so the bar drawn above is out of
  // date only if the flag changed.
  if (hasLogo != m_hasLogo) {
    m_hasLogo = hasLogo;
    DrawTitleBar();
  }
}

void BForm::WriteProperties(plat::PropertyBag& bag) {
  bag.WriteProperty("BackColor", static_cast<std::int32_t>(m_backColor), kDefaultBackColor);
  bag.WriteProperty("Caption", m_caption, std::string("NewForm"));
  DrawTitleBar();
  bag.WriteProperty("frmHwnd", HandleValue(m_frmHwnd), 0);
  bag.WriteProperty("HasLogo", m_hasLogo, !m_hasLogo);  // always written
}

// ---- mouse ------------------------------------------------------------------

void BForm::OnMouseDown(std::int16_t button, std::int16_t shift, float x, float y) {
  m_site->SetCursor(SystemCursor::Arrow);
  // The handler is copied before the call because it may replace events.MouseDown or destroy the
  // form while it runs.
  auto raise = [this, life = m_life.Watch(), button, shift, x, y]() mutable {
    if (!life.Alive()) return;
    if (!events.MouseDown) return;
    const auto handler = events.MouseDown;
    handler(button, shift, x, y);
  };
  if (button != kLeftButton || m_frmHwnd == 0) {
    // Nothing to move: the press is reported at once.
    raise();
    return;
  }
  // The press is reported from the callback handed to the site. The form may be gone by then, so
  // the watch is checked before m_site is touched.
  m_site->MoveWindowByDrag(m_frmHwnd, [this, life = m_life.Watch(), raise]() mutable {
    if (!life.Alive()) return;
    m_site->SetCursor(SystemCursor::Arrow);
    raise();
  });
}

void BForm::OnMouseMove(std::int16_t button, std::int16_t shift, float x, float y) {
  m_site->SetCursor(SystemCursor::Arrow);
  if (events.MouseMove) {
    // Called through a copy for the same reason as in OnMouseDown.
    const auto handler = events.MouseMove;
    handler(button, shift, x, y);
  }
}

void BForm::OnDblClick() {
  if (events.DblClick) {
    const auto handler = events.DblClick;
    handler();
  }
}

}  // namespace brek
