#pragma once
// What the login window needs of the main game window: hand it a game
// address and show it. The main window implements it; the login window
// reaches it through a function that loads it on first use.
#include <memory>
#include <string>
#include <string_view>

#include "platform/app.h"
#include "platform/browser.h"

namespace brek {

class IGameWindow {
 public:
  virtual ~IGameWindow() = default;
  // Opens (or selects) the tab for this game address.
  virtual void SetURL(std::string_view strURL) = 0;
  // The same for a login that had a browser space of its own (a further
  // account): a tab opened for the address lives in that space; an address
  // that has a tab already selects it, whatever space it lives in.
  virtual void SetAccountURL(std::string_view strURL, const std::shared_ptr<plat::BrowserSpace>& space) {
    (void)space;
    SetURL(strURL);
  }
  // Shows the window, modeless and without an owner.
  virtual void Show() = 0;
};

// Stands in for the main window where there is none: the address only goes
// to the event log.
class LoggingGameWindow : public IGameWindow {
 public:
  explicit LoggingGameWindow(plat::App& app) : m_app(app) {}
  void SetURL(std::string_view strURL) override {
    m_app.LogEvent("WebMainFrm.SetURL: " + std::string(strURL));
  }
  void Show() override { m_app.LogEvent("WebMainFrm.Show"); }

 private:
  plat::App& m_app;
};

}  // namespace brek
