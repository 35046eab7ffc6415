/*
 * Keeps the background window and takes the whole login screen down with it: a close request ends
 * in Unload, which also unloads the login window.
 */
#include "app/login_bg_frm.h"

#include "app/login_frm.h"
#include "app/public_data.h"

namespace brek {

LoginBgFrm::LoginBgFrm(const plat::Services& services, LoginFrm& login)
    : m_services(services), m_login(login) {}

LoginBgFrm::~LoginBgFrm() {
  // Leaves m_login alone: this object is a member of LoginFrm, whose destructor body has already
  // run by now.
  if (m_form) {
    UnhookLoginBg();
    m_form->ReleaseLayeredPng();
  }
}

void LoginBgFrm::Load() {
  if (m_form) return;
  plat::FormOptions options;
  options.frameless = false;  // designed with a caption, taken off below
  options.taskbarButton = true;
  m_form = m_services.forms.CreateForm(options, this);
  m_form->Move(kStoredPosition);
  m_form->RemoveCaptionAndFrame();
  m_form->ShowLayeredPng(kLoginBackgroundPng);
  // Needs the login's form to exist, or no follower is set; LoginFrm::LoadIn creates it before
  // calling this.
  HookLoginBg();
  m_form->SetCaption(ClientCaption);
}

void LoginBgFrm::Unload() {
  if (!m_form) return;
  m_form->ReleaseLayeredPng();
  // Unhooked while the login's form still exists, as m_login.Unload destroys the window the handle
  // names.
  UnhookLoginBg();
  // The login window goes first: it is owned by this one.
  m_login.Unload();
  m_form.reset();
}

void LoginBgFrm::Minimize() {
  if (m_form) m_form->Minimize();
}

void LoginBgFrm::Show() {
  if (m_form) m_form->Show();
}

void LoginBgFrm::HookLoginBg() {
  if (plat::Form* login = m_login.PlatformForm()) m_form->SetMoveFollower(login->Handle());
}

void LoginBgFrm::UnhookLoginBg() {
  m_form->SetMoveFollower(0);
}

void LoginBgFrm::OnQueryClose(bool& cancel) {
  cancel = false;
  Unload();
}

void LoginBgFrm::OnMouseDown(int button, Point) {
  if (button == 1 && m_form) m_form->BeginDragMove();
}

}  // namespace brek
