#pragma once
// What the login window needs of the main game window: hand it a game
// address and show it. The main window implements it; the login window
// reaches it through a function that loads it on first use.
#include <string_view>

namespace brek {

class IGameWindow {
 public:
  virtual ~IGameWindow() = default;
  // Opens (or selects) the tab for this game address.
  virtual void SetURL(std::string_view strURL) = 0;
  // Shows the window, modeless and without an owner.
  virtual void Show() = 0;
};

}  // namespace brek
