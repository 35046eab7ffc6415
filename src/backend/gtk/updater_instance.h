#pragma once
// One running updater per temporary folder: an advisory lock on a file there,
// held as long as the object lives (and released by the system when the
// process ends in any way).
#include <string>

namespace brek::gtk {

class UpdaterInstanceLock {
 public:
  UpdaterInstanceLock() = default;
  ~UpdaterInstanceLock();
  UpdaterInstanceLock(const UpdaterInstanceLock&) = delete;
  UpdaterInstanceLock& operator=(const UpdaterInstanceLock&) = delete;

  // False when another process holds the lock (or the file cannot be opened).
  bool Claim(const std::string& path);

 private:
  int m_fd = -1;
};

}  // namespace brek::gtk
