#include "backend/win32/updater_instance.h"

#include <utility>

namespace brek::win32 {

bool UpdaterInstanceMutex::Claim() {
  if (m_mutex) return true;
  auto mutex = UniqueKernelObject::Made(CreateMutexW(nullptr, FALSE, L"Local\\BrekmoorUpdater"));
  if (!mutex || mutex.LastError() == ERROR_ALREADY_EXISTS) return false;
  m_mutex = std::move(mutex);
  return true;
}

}  // namespace brek::win32
