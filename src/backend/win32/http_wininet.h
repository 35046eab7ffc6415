#pragma once
// The blocking HTTP client of the Windows backend, over WinINet: one root
// handle and one request handle per download, never answered from the URL
// cache.
#include "platform/http.h"

namespace brek::win32 {

class WinInetHttpClient final : public plat::HttpClient {
 public:
  std::unique_ptr<plat::HttpRequest> Open(const std::string& url, std::string& error) override;
};

}  // namespace brek::win32
