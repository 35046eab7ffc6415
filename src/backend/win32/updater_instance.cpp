#include "backend/win32/updater_instance.h"

namespace brek::win32 {

UpdaterInstanceMutex::~UpdaterInstanceMutex() {
  if (m_mutex) CloseHandle(m_mutex);
}

InstanceClaim UpdaterInstanceMutex::Claim() {
  if (m_mutex) return InstanceClaim::Claimed;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\BrekmoorUpdater");
  if (!mutex)
    return GetLastError() == ERROR_ACCESS_DENIED ? InstanceClaim::AnotherRuns : InstanceClaim::Unavailable;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return InstanceClaim::AnotherRuns;
  }
  m_mutex = mutex;
  return InstanceClaim::Claimed;
}

}  // namespace brek::win32
