#pragma once
// The blocking HTTP client of the Linux backend, over libcurl's multi
// interface so that the body can be handed out block by block. The client's
// requests share one connection cache (and name lookups and TLS sessions):
// the next request to the same host and port goes over the connection the
// last one left open.
#include <curl/curl.h>

#include <memory>

#include "platform/http.h"

namespace brek::gtk {

class CurlHttpClient final : public plat::HttpClient {
 public:
  CurlHttpClient();
  // Its requests end before it does.
  std::unique_ptr<plat::HttpRequest> Open(const std::string& url, std::string& error,
                                          plat::HttpWaitHook wait) override;

 private:
  struct ShareDeleter {
    void operator()(CURLSH* s) const { curl_share_cleanup(s); }
  };
  std::unique_ptr<CURLSH, ShareDeleter> m_share;
};

}  // namespace brek::gtk
