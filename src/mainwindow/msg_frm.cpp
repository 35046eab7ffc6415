/*
 * Asks a yes-or-no question in a modal dialog. ShowModal loads the form, waits in the modal loop
 * until m_answered is set, and then unloads it. The buttons and a system close all end in Answer,
 * which passes the choice to the owner and releases the loop.
 */
#include "mainwindow/msg_frm.h"

#include "app/public_data.h"
#include "base/required.h"
#include "controls/twips.h"
#include "mainwindow/web_main_layout.h"

namespace brek {
namespace {

constexpr Rect kLabel1{24, 56, 24 + 209, 56 + 41};
// Distance from the dialog's right edge to the left edge of the close picture; Load converts it to
// pixels, Form_Resize uses it in twips.
constexpr int kCloseFromRight = 730;  // twips

}  // namespace

MsgFrm::MsgFrm(const Skin& skin, IExitOwner& owner) : m_skin(skin), m_owner(owner) {}

MsgFrm::~MsgFrm() {
  Unload();
}

// Does nothing while a form exists. Clearing the answer lets a dialog shown a second time wait
// again instead of returning at once.
void MsgFrm::Load() {
  if (m_form) return;
  m_answered = false;
  plat::FormOptions options;
  options.clientSize = kClientSize;
  options.frameless = true;
  options.taskbarButton = false;
  m_form = m_skin.forms.CreateForm(options, this);
  m_form->SetCaption(ClientCaption);
  m_form->SetBackColor(kBackColor);
  const WindowHandle hwnd = m_form->Handle();
  m_surface = Required(m_skin.extras.PersistentSurface(hwnd, kBackColor), "window surface");

  const int width = kClientSize.cx * twips::kPerPixel;
  m_BForm1 = Required(m_skin.titleFrames.CreateBForm(hwnd), "title frame");
  m_BForm1->BackColor("14606046");  // RGB(222, 222, 222)
  m_BForm1->HasLogo(false);
  m_BForm1->frmHwnd(0);  // the dialog drags itself (BForm1_MouseDown)
  // Load: the frame is as wide as the dialog, then the close picture
  // and the caption.
  m_BForm1->Move(0, 0, width, BForm::kHeight);
  m_BForm1->events.MouseDown = [this](std::int16_t&, std::int16_t&, float&, float&) { BForm1_MouseDown(); };
  const int closeLeft = kClientSize.cx - kCloseFromRight / twips::kPerPixel;
  m_closebtn = MakeSkinnedButton(m_skin, hwnd, kCloseBitmap, {closeLeft, 1, closeLeft + 43, 19});
  m_iButton1 = MakeSkinnedButton(m_skin, hwnd, kConfirmBitmap, {56, 88, 56 + 65, 88 + 25});
  m_iButton2 = MakeSkinnedButton(m_skin, hwnd, kCancelBitmap, {136, 88, 136 + 65, 88 + 25});
  m_closebtn->events.Click = [this] { closebtn_Click(); };
  m_iButton1->events.Click = [this] { iButton1_Click(); };
  m_iButton2->events.Click = [this] { iButton2_Click(); };
  m_BForm1->Caption(std::string(ClientCaption));

  m_sizeWatch = m_skin.extras.WatchSize(hwnd, [this](Size s) { Form_Resize(s); });
  // Shapes and paints the dialog for its starting size without waiting for a size notice. It comes
  // last because Form_Resize uses the surface, the title frame and the close button.
  Form_Resize(m_skin.extras.ClientSize(hwnd));
}

// Empty sizes are ignored. A client area of 242 by 140 gives an outline ending at 243 and 141; the
// values are named variables because RectRgn takes references.
void MsgFrm::Form_Resize(Size px) {
  if (!m_form || px.cx <= 0 || px.cy <= 0) return;
  std::int16_t right = static_cast<std::int16_t>(px.cx + 1);
  std::int16_t bottom = static_cast<std::int16_t>(px.cy + 1);
  std::int16_t ew = 4, eh = 4;
  m_owner.RectRgn(m_form->Handle(), right, bottom, ew, eh);
  plat::Canvas& canvas = m_surface->Surface();
  m_BForm1->Printform(canvas, kBackColor);
  // Label1 lies on the dialog's own surface.
  canvas.DrawText(kQuestion, kLabel1, plat::FontSpec{"宋体", 9, 400}, Rgb(0, 0, 0), plat::kTextLeft);
  m_surface->Present();
  // Keeps the close picture at the same distance from the right edge at any width; its height on
  // the dialog stays.
  m_closebtn->Move(px.cx * twips::kPerPixel - kCloseFromRight, m_closebtn->Position().y);
}

void MsgFrm::ShowModal(WindowHandle disabled) {
  Load();
  if (!m_form) return;
  m_form->CenterOnScreen();
  m_form->Show();
  m_skin.extras.RunModal(m_form->Handle(), disabled, [this] { return m_answered; });
  Unload();
}

// The owner has the answer before the loop is released, so it is in place when ShowModal returns.
// The form is only hidden, as destroying it here would delete the button whose Click is still
// running.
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

// Cancelling the close keeps the form alive for ShowModal to unload.
void MsgFrm::OnQueryClose(bool& cancel) {
  // Closed by the system: the same answer as the close button.
  cancel = true;
  Answer(false);
}

void MsgFrm::BForm1_MouseDown() {
  if (m_form) m_form->BeginDragMove();
}

// The size watch goes first so no notice reaches a half-dismantled dialog, and the form goes last
// because the parts were created on its handle. A repeated call finds empty pointers and changes
// nothing.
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
