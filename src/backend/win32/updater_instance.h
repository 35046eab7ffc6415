#pragma once
// One running updater per session: a named mutex, held as long as the
// object lives (the system releases it when the process ends in any way).
#include "backend/win32/win.h"

#include "backend/win32/handles.h"
#include "updater/update_journal.h"

namespace brek::win32 {

class UpdaterInstanceMutex {
 public:
  UpdaterInstanceMutex() = default;
  ~UpdaterInstanceMutex() = default;
  UpdaterInstanceMutex(const UpdaterInstanceMutex&) = delete;
  UpdaterInstanceMutex& operator=(const UpdaterInstanceMutex&) = delete;

  // AnotherRuns when another process already holds the name; Unavailable
  // when the system makes no mutex at all.
  InstanceClaim Claim();

 private:
  UniqueKernelObject m_mutex;
};

}  // namespace brek::win32
