#include "backend/gtk/updater_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

InstanceClaim UpdaterInstanceLock::Claim(const std::string& path) {
  if (m_fd >= 0) return InstanceClaim::Claimed;
  // A few rounds: each one lost to a holder that removed the name between
  // our open and our lock starts again on the name as it is now.
  for (int round = 0; round < 3; ++round) {
    // Not through a link someone else placed in a shared temporary folder.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return InstanceClaim::Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      close(fd);
      return held ? InstanceClaim::AnotherRuns : InstanceClaim::Unavailable;
    }
    struct stat held {};
    struct stat named {};
    if (fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      m_fd = fd;
      m_path = path;
      return InstanceClaim::Claimed;
    }
    close(fd);
  }
  return InstanceClaim::AnotherRuns;
}

InstanceClaim ClaimUpdaterInstance(UpdaterInstanceLock& lock, plat::App& app) {
  const std::optional<std::string> temp = TempFolder(app);
  if (!temp) return InstanceClaim::Unavailable;
  return lock.Claim(*temp + "brekmoor-update.lock");
}

}  // namespace brek::gtk
