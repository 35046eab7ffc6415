#include "mainwindow/cache_main.h"

namespace brek {
namespace {

// Closes an enumeration however the sweep ends.
class Find {
 public:
  Find(plat::UrlCache& cache, plat::UrlCache::FindHandle h) : m_cache(cache), m_h(h) {}
  ~Find() {
    if (m_h) m_cache.FindClose(m_h);
  }
  Find(const Find&) = delete;
  Find& operator=(const Find&) = delete;
  plat::UrlCache::FindHandle get() const { return m_h; }

 private:
  plat::UrlCache& m_cache;
  plat::UrlCache::FindHandle m_h;
};

bool GroupsNotAvailable(std::uint32_t error) {
  // Some systems answer without an error code at all, or say outright
  // that groups are not there.
  return error == 0 || error == plat::kErrCallNotImplemented || error == plat::kErrNotSupported;
}

// Returns false when phase 2 must not run.
bool DeleteGroups(plat::UrlCache& cache) {
  if (!cache.HasGroups()) return true;
  std::int64_t group = 0;
  Find find(cache, cache.FindFirstGroup(group));
  if (!find.get()) {
    const std::uint32_t error = cache.LastError();
    return error == plat::kErrFileNotFound || GroupsNotAvailable(error);
  }
  for (;;) {
    if (!cache.DeleteGroup(group) && !GroupsNotAvailable(cache.LastError())) return false;
    if (cache.FindNextGroup(find.get(), group)) continue;
    const std::uint32_t error = cache.LastError();
    if (error == plat::kErrFileNotFound || GroupsNotAvailable(error)) break;
    // The identifier is unchanged: deleting the same group again would
    // fail and end the sweep here.
    return false;
  }
  return true;
}

}  // namespace

void ClearUrlCache(plat::UrlCache& cache, std::string& pattern, std::int32_t& keptTypes) {
  if (!DeleteGroups(cache)) return;

  const auto kept = static_cast<std::uint32_t>(keptTypes);
  plat::UrlCacheEntry entry;
  std::uint32_t size = kCacheEntryBuffer;
  plat::UrlCache::FindHandle first = cache.FindFirstEntry(pattern, entry, size);
  // An entry larger than the buffer is fetched again with the size the
  // system asks for, so one long address does not end the sweep.
  if (!first && cache.LastError() == plat::kErrInsufficientBuffer && size > kCacheEntryBuffer)
    first = cache.FindFirstEntry(pattern, entry, size);
  Find find(cache, first);
  if (!find.get()) return;
  for (;;) {
    if ((entry.type & kept) == 0) cache.DeleteEntry(entry.sourceUrl);  // an entry in use stays
    size = kCacheEntryBuffer;
    bool next = cache.FindNextEntry(find.get(), entry, size);
    if (!next && cache.LastError() == plat::kErrInsufficientBuffer && size > kCacheEntryBuffer)
      next = cache.FindNextEntry(find.get(), entry, size);
    if (!next) break;  // no more entries, or the enumeration failed
  }
}

}  // namespace brek
