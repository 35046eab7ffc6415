#pragma once
// The start-up window: the client's start object. It makes sure the machine
// is online, runs the start-up update check, honours the "/web" switch, shows
// the splash picture and loads the login windows, which unload it once the
// login page has arrived.
#include <functional>
#include <memory>

#include "platform/form.h"
#include "platform/services.h"

namespace brek {

class LoadFrm : public plat::FormEvents {
 public:
  enum class State { Checking, Loading, SplashShown, Closed, Ended };

  struct Hooks {
    // The start-up update check; runs before any window exists and may end
    // the process.
    std::function<void(LoadFrm&)> checkForUpdate;
    // Loads the login window without showing it. Without one the splash
    // stays, as it does for a login page that never completes.
    std::function<void(LoadFrm&)> loadLogin;
    // Runs a task on a later turn of the message loop, once the windows
    // shown so far have painted. The login window loads that way, so the
    // splash is on screen while it loads; without one it loads at once.
    std::function<void(std::function<void()>)> post;
  };

  LoadFrm(const plat::Services& services, Hooks hooks);
  ~LoadFrm() override;
  LoadFrm(const LoadFrm&) = delete;
  LoadFrm& operator=(const LoadFrm&) = delete;

  // Runs start-up to the shown splash, or to the end of the process.
  void Start();
  // Called by the login window once its page has arrived.
  void Unload();

  // Ends the process at once (no connection, an accepted update, "/web",
  // an empty login page).
  void EndProcess();

  State GetState() const { return m_state; }
  plat::Form* PlatformForm() const { return m_form.get(); }
  const plat::Services& Services() const { return m_services; }

 private:
  void Initialize();
  void Load();
  void LoadLogin();

  plat::Services m_services;
  Hooks m_hooks;
  std::unique_ptr<plat::Form> m_form;
  State m_state = State::Checking;
};

// The exact switch that opens the portal instead of the client.
bool IsWebSwitch(std::string_view commandLine);

}  // namespace brek
