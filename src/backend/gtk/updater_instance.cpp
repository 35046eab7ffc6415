#include "backend/gtk/updater_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "app/public_data.h"

namespace brek::gtk {

UpdaterInstanceLock::~UpdaterInstanceLock() {
  if (m_fd < 0) return;
  // The name goes while the lock is still held: the temporary folder keeps
  // only the client's own files, and an updater that opened the file
  // meanwhile finds, once it has the lock, that the name leads elsewhere.
  unlink(m_path.c_str());
  close(m_fd);
}

InstanceClaim UpdaterInstanceLock::Claim(const std::string& path, std::string* why) {
  if (m_fd >= 0) return InstanceClaim::Claimed;
  const auto refuse = [&](InstanceClaim claim, const std::string& reason) {
    if (why) *why = path + ": " + reason;
    return claim;
  };
  // A few rounds: each one lost to a holder that removed the name between
  // our open and our lock starts again on the name as it is now.
  for (int round = 0; round < 3; ++round) {
    // Not through a link someone else placed in a shared temporary folder.
    // O_NONBLOCK: a FIFO at the name is refused below, not waited on.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
      return refuse(InstanceClaim::Unavailable, std::string("cannot open it: ") + std::strerror(errno));
    struct stat held {};
    // Only a file of our own is a lock: anything else at the name is not
    // taken for another updater, it is reported.
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != geteuid()) {
      close(fd);
      return refuse(InstanceClaim::Unavailable, "it is not a file of this user's");
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool taken = errno == EWOULDBLOCK;
      close(fd);
      return taken
                 ? refuse(InstanceClaim::AnotherRuns, "another updater holds it")
                 : refuse(InstanceClaim::Unavailable, std::string("cannot lock it: ") + std::strerror(errno));
    }
    struct stat named {};
    if (lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      m_fd = fd;
      m_path = path;
      return InstanceClaim::Claimed;
    }
    close(fd);
  }
  return refuse(InstanceClaim::AnotherRuns, "it changed hands while it was taken");
}

InstanceClaim ClaimUpdaterInstance(UpdaterInstanceLock& lock, plat::App& app) {
  const std::optional<std::string> temp = TempFolder(app);
  if (!temp) return InstanceClaim::Unavailable;
  std::string why;
  const InstanceClaim claim = lock.Claim(*temp + "brekmoor-update.lock", &why);
  if (claim != InstanceClaim::Claimed && !why.empty()) app.LogEvent("Updater: not started: " + why);
  return claim;
}

}  // namespace brek::gtk
