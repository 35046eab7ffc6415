#pragma once
// The blocking HTTP client of the Linux backend, over libcurl's multi
// interface so that the body can be handed out block by block.
#include "platform/http.h"

namespace brek::gtk {

class CurlHttpClient final : public plat::HttpClient {
 public:
  CurlHttpClient();
  std::unique_ptr<plat::HttpRequest> Open(const std::string& url, std::string& error,
                                          plat::HttpWaitHook wait) override;
};

}  // namespace brek::gtk
