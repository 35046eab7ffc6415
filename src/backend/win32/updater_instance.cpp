/*
 * Claims a mutex name in the session's namespace, keeping the handle only when this process
 * created it.
 */
#include "backend/win32/updater_instance.h"

#include <utility>

namespace brek::win32 {

InstanceClaim UpdaterInstanceMutex::Claim() {
  if (m_mutex) return InstanceClaim::Claimed;
  auto mutex = UniqueKernelObject::Made(CreateMutexW(nullptr, FALSE, L"Local\\BrekmoorUpdater"));
  if (!mutex)
    return mutex.LastError() == ERROR_ACCESS_DENIED ? InstanceClaim::AnotherRuns : InstanceClaim::Unavailable;
  // CreateMutexW also succeeds on an existing mutex, so only the error code tells them apart.
  if (mutex.LastError() == ERROR_ALREADY_EXISTS) return InstanceClaim::AnotherRuns;
  m_mutex = std::move(mutex);
  return InstanceClaim::Claimed;
}

}  // namespace brek::win32
