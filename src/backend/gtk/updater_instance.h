#pragma once
// One running updater per temporary folder: an advisory lock on a file there,
// held as long as the object lives (and released by the system when the
// process ends in any way). The file is removed when the object goes; one
// left by an updater that was killed is taken over by the next.
#include <string>

#include "updater/update_journal.h"

namespace brek::gtk {

class UpdaterInstanceLock {
 public:
  UpdaterInstanceLock() = default;
  ~UpdaterInstanceLock();
  UpdaterInstanceLock(const UpdaterInstanceLock&) = delete;
  UpdaterInstanceLock& operator=(const UpdaterInstanceLock&) = delete;

  // AnotherRuns when another process holds the lock; Unavailable when the
  // file cannot be made or opened (a full folder, a link at the name) or the
  // name holds anything but a file of this user's (a FIFO, a folder, another
  // user's file). why (when given) then says which.
  InstanceClaim Claim(const std::string& path, std::string* why = nullptr);

 private:
  int m_fd = -1;
  std::string m_path;
};

// The claim on the lock file in the player's temporary folder.
InstanceClaim ClaimUpdaterInstance(UpdaterInstanceLock& lock, plat::App& app);

}  // namespace brek::gtk
