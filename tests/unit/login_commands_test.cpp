/*
 * Checks the two text functions that read an address the login page navigates to: one finds the
 * command in it, the other cuts out the game's address. Both tests walk a table and print the
 * address of a row that fails. No window or browser is involved.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/login_frm.h"

namespace brek {
namespace {

struct CommandCase {
  const char* url;
  LoginCommand command;
};

TEST(LoginCommandOf, FindsTheTextsAnywhereCaseSensitivelyExitFirst) {
  const CommandCase cases[] = {
      {"app://exitgame", LoginCommand::ExitGame},
      {"app://minimize", LoginCommand::Minimize},
      {"app://loadgame|http://127.0.0.1:18732/game/?account=aldric|", LoginCommand::LoadGame},
      {"app://loadgame", LoginCommand::LoadGame},
      // The form a script can navigate to in WebKit: the bar in the path.
      {"app://loadgame/|http://127.0.0.1:18732/game/?account=aldric|", LoginCommand::LoadGame},
      {"http://127.0.0.1:18732/x?next=app://minimize&y", LoginCommand::Minimize},
      {"http://127.0.0.1:18732/x?next=app://exitgame", LoginCommand::ExitGame},
      {"xapp://exitgamex", LoginCommand::ExitGame},
      // Both exit and load in one address: exit is tested first.
      {"app://loadgame|http://h/game/|app://exitgame", LoginCommand::ExitGame},
      {"app://loadgame|app://minimize", LoginCommand::Minimize},
      {"app://minimize app://exitgame", LoginCommand::ExitGame},
      // Capitals are no command.
      {"APP://EXITGAME", LoginCommand::None},
      {"APP://MINIMIZE", LoginCommand::None},
      {"APP://LOADGAME|http://h/game/|", LoginCommand::None},
      {"App://exitgame", LoginCommand::None},
      {"app://exit", LoginCommand::None},
      {"http://127.0.0.1:18732/micro/", LoginCommand::None},
      {"", LoginCommand::None},
  };
  for (const auto& c : cases) EXPECT_EQ(LoginCommandOf(c.url), c.command) << c.url;
}

struct AddressCase {
  const char* url;
  std::optional<std::string> address;
};

TEST(GameAddressOf, IsTheTextBetweenTheFirstAndSecondBar) {
  const AddressCase cases[] = {
      {"app://loadgame|http://h/game/?account=aldric|", "http://h/game/?account=aldric"},
      {"app://loadgame|http://h/game/?account=aldric|extra|more", "http://h/game/?account=aldric"},
      {"app://loadgame|http://h/game/", "http://h/game/"},
      {"app://loadgame/|http://h/game/?account=aldric|", "http://h/game/?account=aldric"},
      {"app://loadgame|", ""},
      {"app://loadgame||x", ""},
      {"x|y", "y"},
      {"app://loadgame", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = GameAddressOf(c.url);
    // This stops the test on a mismatch, so that below both optionals hold a value whenever got
    // does.
    ASSERT_EQ(got.has_value(), c.address.has_value()) << c.url;
    if (got) {
      EXPECT_EQ(std::string(*got), *c.address) << c.url;
    }
  }
}

}  // namespace
}  // namespace brek
