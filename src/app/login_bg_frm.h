#pragma once
// The login background window: the login picture with per-pixel
// transparency as the whole window. It carries the caption, the icon and
// the taskbar button; the login window lies on it and follows its moves.
#include <memory>

#include "platform/form.h"
#include "platform/services.h"

namespace brek {

class LoginFrm;

class LoginBgFrm : public plat::FormEvents {
 public:
  // Where the window opens (pixels), near the screen's top-left corner.
  static constexpr Point kStoredPosition{15, 37};

  LoginBgFrm(const plat::Services& services, LoginFrm& login);
  ~LoginBgFrm() override;
  LoginBgFrm(const LoginBgFrm&) = delete;
  LoginBgFrm& operator=(const LoginBgFrm&) = delete;

  // Loads the window hidden; nothing happens when it is loaded already.
  void Load();
  // Releases the picture, takes the move hook off and unloads the login window.
  void Unload();
  bool IsLoaded() const { return m_form != nullptr; }
  void Minimize();
  void Show();

  plat::Form* PlatformForm() const { return m_form.get(); }

  void OnQueryClose(bool& cancel) override;
  void OnMouseDown(int button, Point where) override;

 private:
  // While hooked, every move of this window moves the login window along.
  void HookLoginBg();
  void UnhookLoginBg();

  plat::Services m_services;
  LoginFrm& m_login;
  std::unique_ptr<plat::Form> m_form;
};

}  // namespace brek
