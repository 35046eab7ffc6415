#pragma once
// The player's data folder on Linux, where the first account's browser
// store (its cookies and local storage) lasts between runs:
// $XDG_DATA_HOME/brekmoor, else ~/.local/share/brekmoor.
#include <string>

namespace brek::plat {
class App;
}

namespace brek::gtk {

// Makes folder (and its missing parents) with mode 0700, or checks the one
// there: a folder of this user, to which group and others get no access
// (taken from them when they had some). Nothing, and one log line, when
// the folder cannot be made or is not the user's own.
bool MakePrivateFolder(plat::App& app, const std::string& folder);

// The data folder, made private; nothing when it cannot be.
std::string PrivateDataFolder(plat::App& app);

}  // namespace brek::gtk
