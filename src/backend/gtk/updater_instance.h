#pragma once
// One running updater per temporary folder: an advisory lock on a file there,
// held as long as the object lives (and released by the system when the
// process ends in any way). The file is removed when the object goes; one
// left by an updater that was killed is taken over by the next.
#include <string>

namespace brek::gtk {

class UpdaterInstanceLock {
 public:
  UpdaterInstanceLock() = default;
  ~UpdaterInstanceLock();
  UpdaterInstanceLock(const UpdaterInstanceLock&) = delete;
  UpdaterInstanceLock& operator=(const UpdaterInstanceLock&) = delete;

  // False when another process holds the lock, or the name holds anything
  // but a file of this user's (a link, a FIFO, a folder, another user's
  // file), or cannot be opened; why (when given) then says which.
  bool Claim(const std::string& path, std::string* why = nullptr);

 private:
  int m_fd = -1;
  std::string m_path;
};

}  // namespace brek::gtk
