#pragma once
// The system's URL cache as an enumeration of groups and entries, in the
// manner of its native interface: every operation leaves a last error code.
#include <cstdint>
#include <string>

namespace brek::plat {

// Last error codes the cache reports (the system's numbers).
constexpr std::uint32_t kErrFileNotFound = 2;
constexpr std::uint32_t kErrNotSupported = 50;
constexpr std::uint32_t kErrCallNotImplemented = 120;
constexpr std::uint32_t kErrInsufficientBuffer = 122;
constexpr std::uint32_t kErrNoMoreItems = 259;

// Entry types (bits of an entry's type field).
constexpr std::uint32_t kCookieCacheEntry = 0x100000;
constexpr std::uint32_t kUrlHistoryCacheEntry = 0x200000;

struct UrlCacheEntry {
  std::string sourceUrl;
  std::uint32_t type = 0;
};

class UrlCache {
 public:
  using FindHandle = std::uintptr_t;  // 0 = none
  virtual ~UrlCache() = default;

  // Whether the system has the group operations at all.
  virtual bool HasGroups() const = 0;
  virtual FindHandle FindFirstGroup(std::int64_t& group) = 0;
  // Deletes the group together with its entries.
  virtual bool DeleteGroup(std::int64_t group) = 0;
  virtual bool FindNextGroup(FindHandle find, std::int64_t& group) = 0;

  // bufferSize: the bytes offered for the entry's record and strings. When
  // they do not suffice the call fails with kErrInsufficientBuffer and sets
  // bufferSize to what the entry needs.
  virtual FindHandle FindFirstEntry(const std::string& pattern, UrlCacheEntry& entry,
                                    std::uint32_t& bufferSize) = 0;
  virtual bool FindNextEntry(FindHandle find, UrlCacheEntry& entry, std::uint32_t& bufferSize) = 0;
  virtual bool DeleteEntry(const std::string& sourceUrl) = 0;
  virtual void FindClose(FindHandle find) = 0;

  virtual std::uint32_t LastError() const = 0;
};

}  // namespace brek::plat
