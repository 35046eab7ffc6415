#pragma once
// One running updater per session: a named mutex, held as long as the
// object lives (the system releases it when the process ends in any way).
#include "backend/win32/win.h"

#include "backend/win32/handles.h"

namespace brek::win32 {

class UpdaterInstanceMutex {
 public:
  UpdaterInstanceMutex() = default;
  ~UpdaterInstanceMutex() = default;
  UpdaterInstanceMutex(const UpdaterInstanceMutex&) = delete;
  UpdaterInstanceMutex& operator=(const UpdaterInstanceMutex&) = delete;

  // False when another process already holds the name.
  bool Claim();

 private:
  UniqueKernelObject m_mutex;
};

}  // namespace brek::win32
