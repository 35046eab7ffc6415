#pragma once
// The blocking HTTP client of the Windows backend, over WinINet: one root
// handle and one request handle per download, never answered from the URL
// cache. The calls run on a worker thread per request, so that the caller's
// messages keep running and a silent server is given up on in time.
#include "platform/http.h"

namespace brek::win32 {

class WinInetHttpClient final : public plat::HttpClient {
 public:
  std::unique_ptr<plat::HttpRequest> Open(const std::string& url, std::string& error,
                                          plat::HttpWaitHook wait) override;
};

}  // namespace brek::win32
