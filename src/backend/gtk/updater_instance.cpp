#include "backend/gtk/updater_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brek::gtk {

UpdaterInstanceLock::~UpdaterInstanceLock() {
  if (m_fd < 0) return;
  // The name goes while the lock is still held: the temporary folder keeps
  // only the client's own files, and an updater that opened the file
  // meanwhile finds, once it has the lock, that the name leads elsewhere.
  unlink(m_path.c_str());
  close(m_fd);
}

bool UpdaterInstanceLock::Claim(const std::string& path) {
  if (m_fd >= 0) return true;
  // A few rounds: each one lost to a holder that removed the name between
  // our open and our lock starts again on the name as it is now.
  for (int round = 0; round < 3; ++round) {
    // Not through a link someone else placed in a shared temporary folder.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return false;
    }
    struct stat held {};
    struct stat named {};
    if (fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      m_fd = fd;
      m_path = path;
      return true;
    }
    close(fd);
  }
  return false;
}

}  // namespace brek::gtk
