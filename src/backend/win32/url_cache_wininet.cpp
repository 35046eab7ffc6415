/*
 * Enumerates and deletes WinINet cache groups and entries, recording the error code of each find
 * or delete in m_error. Group calls go through pointers fetched in the constructor, so HasGroups
 * must be true before they are used. Entry calls share one buffer: Prepare readies it, the system
 * fills it, and Read takes out the fields, so each entry overwrites the one before. A handle from
 * a find-first call goes to the matching find-next, and finally to FindClose.
 */
#include "backend/win32/url_cache_wininet.h"

namespace brek::win32 {

namespace {

// The record's size as the program gives it before enumerating.
constexpr DWORD kEntryRecordSize = 80;

}  // namespace

WinUrlCache::WinUrlCache() {
  // Finds the library only if it is already loaded; a missing library or function leaves its
  // pointer null.
  if (HMODULE wininet = GetModuleHandleA("wininet.dll")) {
    m_findFirstGroup = reinterpret_cast<FindFirstGroupFn>(
        reinterpret_cast<void*>(GetProcAddress(wininet, "FindFirstUrlCacheGroup")));
    m_findNextGroup = reinterpret_cast<FindNextGroupFn>(
        reinterpret_cast<void*>(GetProcAddress(wininet, "FindNextUrlCacheGroup")));
    m_deleteGroup = reinterpret_cast<DeleteGroupFn>(
        reinterpret_cast<void*>(GetProcAddress(wininet, "DeleteUrlCacheGroup")));
  }
}

bool WinUrlCache::HasGroups() const {
  return m_findFirstGroup && m_findNextGroup && m_deleteGroup;
}

plat::UrlCache::FindHandle WinUrlCache::FindFirstGroup(std::int64_t& group) {
  GROUPID id = 0;
  // The error is read below even after a success, so a stale code must be cleared first.
  SetLastError(0);
  HANDLE h = m_findFirstGroup(0, CACHEGROUP_SEARCH_ALL, nullptr, 0, &id, nullptr);
  m_error = GetLastError();
  group = id;
  return reinterpret_cast<FindHandle>(h);
}

bool WinUrlCache::DeleteGroup(std::int64_t group) {
  // The flag makes the system delete the group's entries along with the group.
  const BOOL ok = m_deleteGroup(group, CACHEGROUP_FLAG_FLUSHURL_ONDELETE, nullptr);
  m_error = ok ? 0 : GetLastError();
  return ok != FALSE;
}

bool WinUrlCache::FindNextGroup(FindHandle find, std::int64_t& group) {
  GROUPID id = group;
  const BOOL ok = m_findNextGroup(reinterpret_cast<HANDLE>(find), &id, nullptr);
  m_error = ok ? 0 : GetLastError();
  // On failure the caller's group keeps its previous value.
  if (ok) group = id;
  return ok != FALSE;
}

void WinUrlCache::Prepare(std::uint32_t bufferSize) {
  // The buffer only grows, so a smaller later request reuses the larger one.
  if (m_buffer.size() < bufferSize) m_buffer.resize(bufferSize);
  auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(m_buffer.data());
  info->dwStructSize = kEntryRecordSize;
}

bool WinUrlCache::Read(BOOL ok, plat::UrlCacheEntry& entry, DWORD size, std::uint32_t& bufferSize) {
  // Must run right after the system call, before anything else can change the thread's last error.
  m_error = ok ? 0 : GetLastError();
  if (!ok) {
    // Tells the caller how much to ask for: if 4096 bytes were offered and 6000 are needed,
    // bufferSize becomes 6000 and a repeated call lets Prepare grow the buffer.
    if (m_error == ERROR_INSUFFICIENT_BUFFER) bufferSize = size;
    return false;
  }
  const auto* info = reinterpret_cast<const INTERNET_CACHE_ENTRY_INFOA*>(m_buffer.data());
  entry.sourceUrl = info->lpszSourceUrlName ? info->lpszSourceUrlName : "";
  entry.type = info->CacheEntryType;
  return true;
}

plat::UrlCache::FindHandle WinUrlCache::FindFirstEntry(const std::string& pattern, plat::UrlCacheEntry& entry,
                                                       std::uint32_t& bufferSize) {
  Prepare(bufferSize);
  // Goes in as the space offered and comes back as the space needed when that was too small.
  DWORD size = bufferSize;
  // "*.*" asks for every entry, which the system's interface spells as no
  // pattern at all (it knows only "cookie:", "visited:" and none; some
  // systems match "*.*" against nothing and the sweep would clear nothing).
  const char* search = pattern == "*.*" ? nullptr : pattern.c_str();
  HANDLE h =
      FindFirstUrlCacheEntryA(search, reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(m_buffer.data()), &size);
  return Read(h != nullptr, entry, size, bufferSize) ? reinterpret_cast<FindHandle>(h) : 0;
}

bool WinUrlCache::FindNextEntry(FindHandle find, plat::UrlCacheEntry& entry, std::uint32_t& bufferSize) {
  Prepare(bufferSize);
  DWORD size = bufferSize;
  const BOOL ok = FindNextUrlCacheEntryA(
      reinterpret_cast<HANDLE>(find), reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(m_buffer.data()), &size);
  return Read(ok, entry, size, bufferSize);
}

bool WinUrlCache::DeleteEntry(const std::string& sourceUrl) {
  const BOOL ok = DeleteUrlCacheEntryA(sourceUrl.c_str());
  m_error = ok ? 0 : GetLastError();
  return ok != FALSE;
}

void WinUrlCache::FindClose(FindHandle find) {
  FindCloseUrlCache(reinterpret_cast<HANDLE>(find));
}

}  // namespace brek::win32
