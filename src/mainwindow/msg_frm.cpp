#include "mainwindow/msg_frm.h"

#include "app/public_data.h"
#include "controls/twips.h"
#include "mainwindow/web_main_layout.h"

namespace brek {
namespace {

constexpr Rect kLabel1{24, 56, 24 + 209, 56 + 41};
constexpr int kCloseFromRight = 730;  // twips

}  // namespace

std::unique_ptr<iButton> MakeSkinnedButton(iButtonFactory& buttons, PictureLoader* pictures,
                                           WindowHandle parent, int bitmap, Rect px) {
  std::unique_ptr<iButton> b = buttons.CreateiButton(parent);
  if (!b) return b;
  if (pictures) b->BackPicture(pictures->LoadPicture("BITMAP", bitmap));
  b->Caption("");
  b->Move(px.left * twips::kPerPixel, px.top * twips::kPerPixel, px.Width() * twips::kPerPixel,
          px.Height() * twips::kPerPixel);
  return b;
}

std::unique_ptr<iButton> MakeSkinnedButton(const SkinParts& parts, WindowHandle parent, int bitmap, Rect px) {
  if (!parts.buttons) return nullptr;
  return MakeSkinnedButton(*parts.buttons, parts.pictures, parent, bitmap, px);
}

MsgFrm::MsgFrm(const WindowParts& parts, IExitOwner& owner) : m_parts(parts), m_owner(owner) {}

MsgFrm::~MsgFrm() {
  Unload();
}

void MsgFrm::Load() {
  if (m_form) return;
  m_answered = false;
  plat::FormOptions options;
  options.clientSize = kClientSize;
  options.frameless = true;
  options.taskbarButton = false;
  m_form = m_parts.forms.CreateForm(options, this);
  m_form->SetCaption(ClientCaption);
  m_form->SetBackColor(kBackColor);
  const WindowHandle hwnd = m_form->Handle();
  m_surface = m_parts.extras.PersistentSurface(hwnd, kBackColor);

  const int width = kClientSize.cx * twips::kPerPixel;
  m_BForm1 = m_parts.titleFrames.CreateBForm(hwnd);
  if (m_BForm1) {
    m_BForm1->BackColor("14606046");  // RGB(222, 222, 222)
    m_BForm1->HasLogo(false);
    m_BForm1->frmHwnd(0);  // the dialog drags itself (BForm1_MouseDown)
    // Load: the frame is as wide as the dialog, then the close picture
    // and the caption.
    m_BForm1->Move(0, 0, width, BForm::kHeight);
    m_BForm1->events.MouseDown = [this](std::int16_t&, std::int16_t&, float&, float&) { BForm1_MouseDown(); };
  }
  m_closebtn = MakeSkinnedButton(m_parts.buttons, &m_parts.pictures, hwnd, kCloseBitmap,
                                 {kClientSize.cx - kCloseFromRight / twips::kPerPixel, 1,
                                  kClientSize.cx - kCloseFromRight / twips::kPerPixel + 43, 19});
  m_iButton1 =
      MakeSkinnedButton(m_parts.buttons, &m_parts.pictures, hwnd, kConfirmBitmap, {56, 88, 56 + 65, 88 + 25});
  m_iButton2 = MakeSkinnedButton(m_parts.buttons, &m_parts.pictures, hwnd, kCancelBitmap,
                                 {136, 88, 136 + 65, 88 + 25});
  if (m_closebtn) m_closebtn->events.Click = [this] { closebtn_Click(); };
  if (m_iButton1) m_iButton1->events.Click = [this] { iButton1_Click(); };
  if (m_iButton2) m_iButton2->events.Click = [this] { iButton2_Click(); };
  if (m_BForm1) m_BForm1->Caption(std::string(ClientCaption));

  m_sizeWatch = m_parts.extras.WatchSize(hwnd, [this](Size s) { Form_Resize(s); });
  Form_Resize(m_parts.extras.ClientSize(hwnd));
}

void MsgFrm::Form_Resize(Size px) {
  if (!m_form || px.cx <= 0 || px.cy <= 0) return;
  std::int16_t right = static_cast<std::int16_t>(px.cx + 1);
  std::int16_t bottom = static_cast<std::int16_t>(px.cy + 1);
  std::int16_t ew = 4, eh = 4;
  m_owner.RectRgn(m_form->Handle(), right, bottom, ew, eh);
  if (m_surface) {
    plat::Canvas& canvas = m_surface->Surface();
    if (m_BForm1) {
      m_BForm1->Printform(canvas, kBackColor);
    } else {
      canvas.FillRect({0, 0, px.cx, px.cy}, kBackColor);
    }
    // Label1 lies on the dialog's own surface.
    canvas.DrawText(kQuestion, kLabel1, plat::FontSpec{"宋体", 9, 400}, Rgb(0, 0, 0), plat::kTextLeft);
    m_surface->Present();
  }
  if (m_closebtn) m_closebtn->Move(px.cx * twips::kPerPixel - kCloseFromRight, m_closebtn->Position().y);
}

void MsgFrm::ShowModal(WindowHandle disabled) {
  Load();
  if (!m_form) return;
  m_form->CenterOnScreen();
  m_form->Show();
  m_parts.extras.RunModal(m_form->Handle(), disabled, [this] { return m_answered; });
  Unload();
}

void MsgFrm::Answer(bool exit) {
  m_owner.SetExit(exit);
  // The unload follows once the button's event has returned.
  m_answered = true;
  if (m_form) m_form->Hide();
}

void MsgFrm::iButton1_Click() {
  Answer(true);
}
void MsgFrm::iButton2_Click() {
  Answer(false);
}
void MsgFrm::closebtn_Click() {
  Answer(false);
}

void MsgFrm::OnQueryClose(bool& cancel) {
  // Closed by the system: the same answer as the close button.
  cancel = true;
  Answer(false);
}

void MsgFrm::BForm1_MouseDown() {
  if (m_form) m_form->BeginDragMove();
}

void MsgFrm::Unload() {
  m_sizeWatch.Reset();
  m_iButton2.reset();
  m_iButton1.reset();
  m_closebtn.reset();
  m_BForm1.reset();
  m_surface.reset();
  m_form.reset();
}

}  // namespace brek
