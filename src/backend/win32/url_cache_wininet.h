/*
 * Adapts WinINet's cache enumeration to the portable UrlCache interface, passing system handles
 * through as FindHandle values. Results arrive through reference parameters, while the return
 * value tells success. LastError explains a failure and must be read before the next find or
 * delete replaces it.
 */
#pragma once
// The URL cache on Windows: WinINet's group and entry enumeration. The
// group operations are looked up at run time, since a system may lack them.
#include "backend/win32/win.h"

#include <wininet.h>

#include <vector>

#include "platform/url_cache.h"

namespace brek::win32 {

class WinUrlCache final : public plat::UrlCache {
 public:
  WinUrlCache();

  bool HasGroups() const override;
  FindHandle FindFirstGroup(std::int64_t& group) override;
  bool DeleteGroup(std::int64_t group) override;
  bool FindNextGroup(FindHandle find, std::int64_t& group) override;
  FindHandle FindFirstEntry(const std::string& pattern, plat::UrlCacheEntry& entry,
                            std::uint32_t& bufferSize) override;
  bool FindNextEntry(FindHandle find, plat::UrlCacheEntry& entry, std::uint32_t& bufferSize) override;
  bool DeleteEntry(const std::string& sourceUrl) override;
  void FindClose(FindHandle find) override;
  std::uint32_t LastError() const override { return m_error; }

 private:
  // Shared ending of both entry finds: records the error, then fills the entry or reports the size
  // needed.
  bool Read(BOOL ok, plat::UrlCacheEntry& entry, DWORD size, std::uint32_t& bufferSize);
  void Prepare(std::uint32_t bufferSize);

  using FindFirstGroupFn = HANDLE(WINAPI*)(DWORD, DWORD, LPVOID, DWORD, GROUPID*, LPVOID);
  using FindNextGroupFn = BOOL(WINAPI*)(HANDLE, GROUPID*, LPVOID);
  using DeleteGroupFn = BOOL(WINAPI*)(GROUPID, DWORD, LPVOID);
  // Null until the constructor finds the function; the group methods call these without checking.
  FindFirstGroupFn m_findFirstGroup = nullptr;
  FindNextGroupFn m_findNextGroup = nullptr;
  DeleteGroupFn m_deleteGroup = nullptr;

  // Holds the current entry's record together with the strings it points to.
  std::vector<unsigned char> m_buffer;
  std::uint32_t m_error = 0;
};

}  // namespace brek::win32
