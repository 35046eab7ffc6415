#include "backend/win32/updater_instance.h"

namespace brek::win32 {

UpdaterInstanceMutex::~UpdaterInstanceMutex() {
  if (m_mutex) CloseHandle(m_mutex);
}

bool UpdaterInstanceMutex::Claim() {
  if (m_mutex) return true;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\BrekmoorUpdater");
  if (!mutex) return false;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  m_mutex = mutex;
  return true;
}

}  // namespace brek::win32
