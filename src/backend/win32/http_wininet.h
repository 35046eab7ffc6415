#pragma once
// The blocking HTTP client of the Windows backend, over WinINet: one session
// (InternetOpen) and one connection handle per scheme, host and port for the
// client's whole life, and a request handle per download, never answered
// from the URL cache. WinINet keeps the connection a request leaves open for
// the next request to the same server. The calls run on a worker thread per
// request, so that the caller's messages keep running and a silent server is
// given up on in time.
#include <memory>

#include "platform/http.h"

namespace brek::win32 {

struct InternetSession;

class WinInetHttpClient final : public plat::HttpClient {
 public:
  WinInetHttpClient();
  ~WinInetHttpClient() override;
  WinInetHttpClient(const WinInetHttpClient&) = delete;
  WinInetHttpClient& operator=(const WinInetHttpClient&) = delete;

  std::unique_ptr<plat::HttpRequest> Open(const std::string& url, std::string& error,
                                          plat::HttpWaitHook wait) override;

 private:
  // Shared with the workers: a worker still inside a call the client gave
  // up on keeps the session's handles alive until it returns.
  std::shared_ptr<InternetSession> m_session;
};

}  // namespace brek::win32
