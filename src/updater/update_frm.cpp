/*
 * Builds the updater's window from a platform form, an off-screen surface and skinned controls,
 * and draws status and progress onto that surface. The setters store their value and call Paint,
 * which does nothing without a form, so they may be called before Show; Show then paints what was
 * stored. Close requests go to the owner's callback, and the window stays until Unload.
 */
#include "updater/update_frm.h"

#include <algorithm>

#include "base/required.h"
#include "controls/twips.h"

namespace brek {
namespace {

constexpr int kCloseFromRight = 730;                  // twips, as on the exit dialog
constexpr Rect kLogoRect{7, 2, 36, 31};               // the crest, as on the main window
constexpr Color kLogoBackColor = Rgb(222, 222, 222);  // the title frame it lies on
const plat::FontSpec kFont{"宋体", 9, 400};

}  // namespace

UpdateFrm::UpdateFrm(const Skin& skin, std::function<void()> closeAsked)
    : m_skin(skin), m_closeAsked(std::move(closeAsked)) {}

UpdateFrm::~UpdateFrm() {
  Unload();
}

void UpdateFrm::Show() {
  // A second call while the window exists changes nothing; after Unload the window is built anew.
  if (m_form) return;
  plat::FormOptions options;
  options.clientSize = kClientSize;
  options.frameless = true;
  options.taskbarButton = true;  // the only window of its program
  m_form = m_skin.forms.CreateForm(options, this);
  m_form->SetCaption(kCaption);
  m_form->SetBackColor(kBackColor);
  const WindowHandle hwnd = m_form->Handle();
  m_surface = Required(m_skin.extras.PersistentSurface(hwnd, kBackColor), "window surface");

  m_BForm1 = Required(m_skin.titleFrames.CreateBForm(hwnd), "title frame");
  m_BForm1->BackColor("14606046");  // RGB(222, 222, 222), as every frame of the client
  m_BForm1->HasLogo(true);
  m_BForm1->frmHwnd(0);  // the window drags itself (BForm1_MouseDown)
  m_BForm1->Move(0, 0, kClientSize.cx * twips::kPerPixel, BForm::kHeight);
  m_BForm1->events.MouseDown = [this](std::int16_t&, std::int16_t&, float&, float&) { BForm1_MouseDown(); };
  m_BForm1->Caption(std::string(kCaption));
  // The picture lies over the title frame, so a press on it has to start the drag itself.
  m_PicLogo =
      m_form->AddPicture(kLogoRect, kLogoBitmap, kLogoBackColor, {[this] { BForm1_MouseDown(); }, {}});
  const int closeLeft = kClientSize.cx - kCloseFromRight / twips::kPerPixel;
  m_closebtn = MakeSkinnedButton(m_skin, hwnd, kCloseBitmap, {closeLeft, 1, closeLeft + 43, 19});
  m_cancelbtn = MakeSkinnedButton(m_skin, hwnd, kCancelBitmap, kCancelRect);
  m_closebtn->Move(kClientSize.cx * twips::kPerPixel - kCloseFromRight, m_closebtn->Position().y);
  m_closebtn->events.Click = [this] { closebtn_Click(); };
  m_cancelbtn->events.Click = [this] { cancelbtn_Click(); };
  m_skin.extras.SetRoundRectRegion(hwnd, kClientSize.cx + 1, kClientSize.cy + 1, 4, 4);
  // A new surface holds nothing yet; -1 matches no filled width, so Paint cannot skip.
  m_paintedWidth = -1;
  Paint();
  m_form->CenterOnScreen();
  m_form->Show();
}

void UpdateFrm::Unload() {
  // The controls and the surface were made for the form's window, so they go before it.
  m_cancelbtn.reset();
  m_closebtn.reset();
  m_PicLogo.reset();
  m_BForm1.reset();
  m_surface.reset();
  m_form.reset();
}

void UpdateFrm::SetStatus(std::string_view text) {
  m_status = std::string(text);
  m_paintedWidth = -1;
  Paint();
}

void UpdateFrm::SetRange(std::uint64_t range) {
  m_range = range;
  m_position = 0;
  // Needed even if the filled width stays 0: the percentage appears or disappears with the range.
  m_paintedWidth = -1;
  Paint();
}

void UpdateFrm::SetPosition(std::uint64_t position) {
  m_position = position;
  Paint();
}

int UpdateFrm::Percent() const {
  if (m_range == 0) return 0;
  const std::uint64_t p = std::min(m_position, m_range);
  // Multiplying in floating point keeps large byte counts from overflowing 64 bits. The result is
  // cut, not rounded: 2 of 3 gives 66.
  return static_cast<int>(static_cast<long double>(p) * 100 / static_cast<long double>(m_range));
}

int UpdateFrm::FilledWidth() const {
  // One pixel of frame on each side: 340 wide leaves 338, so half the range fills 169.
  const int inner = kBarRect.Width() - 2;
  if (m_range == 0) return 0;
  const std::uint64_t p = std::min(m_position, m_range);
  return static_cast<int>(static_cast<long double>(p) * inner / static_cast<long double>(m_range));
}

void UpdateFrm::Paint() {
  if (!m_form) return;
  // The bar advances by blocks of 8 KiB; the window is drawn again only when
  // what it shows changes.
  const int filled = FilledWidth();
  if (filled == m_paintedWidth) return;
  m_paintedWidth = filled;
  plat::Canvas& canvas = m_surface->Surface();
  m_BForm1->Printform(canvas, kBackColor);
  canvas.DrawText(m_status, kStatusRect, kFont, kTextColor,
                  plat::kTextLeft | plat::kTextSingleLine | plat::kTextEndEllipsis);
  if (m_range > 0) {
    canvas.DrawText(std::to_string(Percent()) + "%", kPercentRect, kFont, kTextColor, plat::kTextSingleLine);
  }
  canvas.FillRect(kBarRect, kBarTrack);
  canvas.FrameRect(kBarRect, kBarFrame);
  if (filled > 0) {
    // Starts inside the frame; a full bar runs from 21 to 359, just short of the right frame line.
    canvas.FillRect({kBarRect.left + 1, kBarRect.top + 1, kBarRect.left + 1 + filled, kBarRect.bottom - 1},
                    kBarFill);
  }
  m_surface->Present();
}

void UpdateFrm::BForm1_MouseDown() {
  if (m_form) m_form->BeginDragMove();
}

void UpdateFrm::OnQueryClose(bool& cancel) {
  // Refused before the owner is told, so the system's close alone never ends the window.
  cancel = true;
  m_closeAsked();
}

}  // namespace brek
