#pragma once
// CacheMain: empties the system's URL cache (cache groups with their
// entries, then every entry whose type shares no bit with the kept types),
// so pages are fetched anew while cookies and history stay. Reports nothing.
#include <cstdint>
#include <string>

#include "platform/url_cache.h"

namespace brek {

// The types the menu command keeps: cookies and history.
constexpr std::int32_t kKeepCookiesAndHistory =
    static_cast<std::int32_t>(plat::kCookieCacheEntry | plat::kUrlHistoryCacheEntry);

// The buffer offered for each entry before the system asks for more.
constexpr std::uint32_t kCacheEntryBuffer = 2048;

void ClearUrlCache(plat::UrlCache& cache, std::string& pattern, std::int32_t& keptTypes);

}  // namespace brek
