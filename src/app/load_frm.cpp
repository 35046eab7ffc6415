/*
 * Runs start-up as a chain of steps, with m_state telling each one whether to go on. Initialize
 * and Load can end the process; otherwise Start shows the splash and has the login loaded. The
 * login later calls Unload, which closes the splash.
 */
#include "app/load_frm.h"

#include "app/public_data.h"
#include "platform/app.h"

namespace brek {

bool IsWebSwitch(std::string_view commandLine) {
  return commandLine == "/web";
}

LoadFrm::LoadFrm(const plat::Services& services, Hooks hooks)
    : m_services(services), m_hooks(std::move(hooks)) {}

LoadFrm::~LoadFrm() {
  Unload();
}

void LoadFrm::Start() {
  Initialize();
  // EndProcess may return after setting Ended, so Start has to stop by itself.
  if (m_state == State::Ended) return;
  Load();
  if (m_state == State::Ended || !m_form) return;
  m_form->CenterOnScreen();
  m_form->Show();
  // Set before LoadLogin can run, since that does nothing in any other state.
  m_state = State::SplashShown;
  // The login window (its browser, its background picture, its first
  // navigation) loads once the splash is on screen.
  if (m_hooks.post)
    m_hooks.post([this] { LoadLogin(); });
  else
    LoadLogin();
}

void LoadFrm::LoadLogin() {
  // A posted call can arrive after the splash was closed or the process ended.
  if (m_state == State::SplashShown && m_hooks.loadLogin) m_hooks.loadLogin(*this);
}

void LoadFrm::Initialize() {
  plat::App& app = m_services.app;
  if (!app.IsOnline()) {
    app.MessageBox("未能连接到服务器，请检查网络连接是否正常！", plat::MsgButtons::Ok, plat::MsgIcon::Warning,
                   MessageTitle);
    EndProcess();
    return;
  }
  if (m_hooks.checkForUpdate) m_hooks.checkForUpdate(*this);
}

void LoadFrm::Load() {
  m_state = State::Loading;
  plat::App& app = m_services.app;
  if (IsWebSwitch(app.CommandLine())) {
    app.ShellOpen(PortalURL, {});
    EndProcess();
    return;
  }
  plat::FormOptions options;
  options.clientSize = {356, 122};
  options.pictureOnly = true;
  m_form = m_services.forms.CreateForm(options, this);
  m_form->SetCaption(GameTitle);
  m_form->ShowLayeredPng(kSplashPng);
}

void LoadFrm::Unload() {
  if (!m_form) return;
  m_form->ReleaseLayeredPng();
  m_form.reset();
  // Ended is final: the destructor's Unload must not turn it into Closed.
  if (m_state != State::Ended) m_state = State::Closed;
}

void LoadFrm::EndProcess() {
  m_state = State::Ended;
  m_services.app.End();
}

}  // namespace brek
