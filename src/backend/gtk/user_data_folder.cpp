/*
 * Makes or checks a folder that only its user can enter; each refusal is logged and returned as
 * false, which PrivateDataFolder turns into an empty path.
 */
#include "backend/gtk/user_data_folder.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/app.h"

namespace brek::gtk {

bool MakePrivateFolder(plat::App& app, const std::string& folder) {
  // This succeeds for a folder that already exists too, so its owner and mode still have to be
  // checked below.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    app.LogEvent("Data folder: cannot make " + folder + ": " + std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    app.LogEvent("Data folder: " + folder + " is not a folder");
    return false;
  }
  // Cookies are the player's logins: another user's folder is not used.
  if (st.st_uid != geteuid()) {
    app.LogEvent("Data folder: " + folder + " belongs to another user; not used");
    return false;
  }
  // Any group or other bit counts: 0755 & 077 leaves 055, so the mode is reset, while 0700 leaves
  // 0.
  if ((st.st_mode & 077) != 0) {
    if (chmod(folder.c_str(), 0700) != 0) {
      app.LogEvent("Data folder: cannot close " + folder + " to other users: " + std::strerror(errno));
      return false;
    }
    app.LogEvent("Data folder: " + folder + " was open to other users; now 0700");
  }
  return true;
}

std::string PrivateDataFolder(plat::App& app) {
  const std::string folder = std::string(g_get_user_data_dir()) + "/brekmoor";
  return MakePrivateFolder(app, folder) ? folder : std::string();
}

}  // namespace brek::gtk
