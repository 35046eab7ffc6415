#include "backend/gtk/http_curl.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

namespace brek::gtk {
namespace {

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

bool StartsWithNoCase(const char* data, std::size_t size, std::string_view prefix) {
  if (size < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(data[i])));
    if (a != prefix[i]) return false;
  }
  return true;
}

using Clock = std::chrono::steady_clock;

class CurlRequest final : public plat::HttpRequest {
 public:
  CurlRequest(CURLSH* share, plat::HttpWaitHook wait) : m_share(share), m_wait(std::move(wait)) {}

  bool Start(const std::string& url, std::string& error) {
    m_easy.reset(curl_easy_init());
    m_multi.reset(curl_multi_init());
    if (!m_easy || !m_multi) {
      error = "libcurl could not be initialised";
      return false;
    }
    CURL* e = m_easy.get();
    // Each request drives its own multi handle (a request may open while
    // another one waits in a message handler); the connections they leave
    // open live in the client's share. libcurl hands a connection on only
    // when its answer was read to the end and did not say "Connection:
    // close"; one that was closed meanwhile is noticed before reuse, and a
    // request whose reused connection fails before any answer is sent again
    // on a new one.
    if (m_share) curl_easy_setopt(e, CURLOPT_SHARE, m_share);
    // Proxies and caches must not answer from a stored copy.
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    m_headers.reset(headers);
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headers.get());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 128L * 1024);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlRequest::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlRequest::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_errorText);
    // Set-up is bounded by libcurl; silence is measured here (any byte of a
    // head or body counts), since libcurl's low-speed limit averages.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(plat::kHttpConnectLimit.count()));
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &CurlRequest::OnConnected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
    m_lastProgress = m_lastWait = Clock::now();
    if (curl_multi_add_handle(m_multi.get(), e) != CURLM_OK) {
      error = "libcurl could not start the request";
      return false;
    }
    m_added = true;
    while (!m_headersDone && !m_done && m_pending.empty()) Pump();
    // A transfer that already failed after its head still answers with
    // that head; the failure comes with the body.
    if (m_done && m_result != CURLE_OK && !m_headersDone) {
      error = ErrorText();
      return false;
    }
    return true;
  }

  ~CurlRequest() override {
    if (m_added) curl_multi_remove_handle(m_multi.get(), m_easy.get());
  }
  CurlRequest(const CurlRequest&) = delete;
  CurlRequest& operator=(const CurlRequest&) = delete;

  std::optional<int> StatusCode() override {
    long code = 0;
    if (curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code == 0)
      return std::nullopt;
    return static_cast<int>(code);
  }

  std::optional<std::uint64_t> ContentLength() override {
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 0)
      return std::nullopt;
    return static_cast<std::uint64_t>(length);
  }

  ReadResult Read(std::span<std::byte> buffer) override {
    while (m_pending.size() == m_offset && !m_done) {
      m_pending.clear();
      m_offset = 0;
      Pump();
    }
    const std::size_t n = std::min(buffer.size(), m_pending.size() - m_offset);
    if (n == 0) return {m_result == CURLE_OK, 0};
    std::memcpy(buffer.data(), m_pending.data() + m_offset, n);
    m_offset += n;
    return {true, n};
  }

 private:
  std::string ErrorText() const {
    if (m_result == CURLE_OPERATION_TIMEDOUT && !m_errorText[0])
      return "no data for " + std::to_string(plat::kHttpSilenceLimit.count() / 1000) + " s";
    if (m_result == CURLE_ABORTED_BY_CALLBACK) return "the wait was ended";
    return m_errorText[0] ? m_errorText : curl_easy_strerror(m_result);
  }

  void Fail(CURLcode why) {
    m_done = true;
    m_result = why;
  }

  // One round of the transfer: whatever can be sent or received now, then,
  // when nothing was, a short wait for the socket and a turn of the wait hook.
  void Pump() {
    int running = 0;
    const std::size_t before = m_pending.size();
    const bool headersBefore = m_headersDone;
    if (curl_multi_perform(m_multi.get(), &running) != CURLM_OK) {
      m_done = true;
      m_result = CURLE_RECV_ERROR;
      return;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multi.get(), &left)) {
      if (msg->msg == CURLMSG_DONE) {
        m_done = true;
        m_result = msg->data.result;
      }
    }
    if (!m_done && running == 0) {
      m_done = true;  // finished without a message: nothing more will come
    }
    if (m_done || m_headersDone != headersBefore || m_pending.size() != before) return;
    Clock::time_point now = Clock::now();
    if (now - m_lastProgress >= plat::kHttpSilenceLimit) return Fail(CURLE_OPERATION_TIMEDOUT);
    curl_multi_poll(m_multi.get(), nullptr, 0, static_cast<int>(plat::kHttpWaitSlice.count()), nullptr);
    now = Clock::now();
    if (now - m_lastWait >= plat::kHttpWaitSlice) {
      m_lastWait = now;
      if (m_wait && !m_wait()) Fail(CURLE_ABORTED_BY_CALLBACK);
    }
  }

  // The connection stands (after any TLS handshake): the server's time to
  // answer starts now.
  static int OnConnected(void* self, char*, char*, int, int) {
    static_cast<CurlRequest*>(self)->m_lastProgress = Clock::now();
    return CURL_PREREQFUNC_OK;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* r = static_cast<CurlRequest*>(self);
    const std::size_t n = size * count;
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    try {
      r->m_pending.insert(r->m_pending.end(), bytes, bytes + n);
    } catch (...) {
      return 0;  // libcurl's own frames lie between: the transfer fails with a write error
    }
    r->m_headersDone = true;
    r->m_lastProgress = Clock::now();
    return n;
  }

  // The head is complete at the blank line of the final answer (not an
  // interim 1xx one, nor a redirect that is being followed).
  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* r = static_cast<CurlRequest*>(self);
    const std::size_t n = size * count;
    r->m_lastProgress = Clock::now();
    if (StartsWithNoCase(data, n, "http/")) {
      r->m_location = false;
    } else if (StartsWithNoCase(data, n, "location:")) {
      r->m_location = true;
    } else if ((n == 2 && data[0] == '\r') || (n == 1 && data[0] == '\n')) {
      long code = 0;
      curl_easy_getinfo(r->m_easy.get(), CURLINFO_RESPONSE_CODE, &code);
      const bool interim = code / 100 == 1;
      const bool redirect = code / 100 == 3 && r->m_location;
      if (!interim && !redirect) r->m_headersDone = true;
    }
    return n;
  }

  CURLSH* m_share;
  plat::HttpWaitHook m_wait;
  Clock::time_point m_lastProgress;
  Clock::time_point m_lastWait;
  std::unique_ptr<CURL, EasyDeleter> m_easy;
  std::unique_ptr<CURLM, MultiDeleter> m_multi;
  std::unique_ptr<curl_slist, SlistDeleter> m_headers;
  bool m_added = false;
  bool m_headersDone = false;
  bool m_location = false;
  bool m_done = false;
  CURLcode m_result = CURLE_OK;
  std::vector<std::byte> m_pending;
  std::size_t m_offset = 0;
  char m_errorText[CURL_ERROR_SIZE] = {};
};

}  // namespace

CurlHttpClient::CurlHttpClient() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  // Without a share every request still works, over a connection of its own.
  m_share.reset(curl_share_init());
  if (m_share) {
    curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
}

std::unique_ptr<plat::HttpRequest> CurlHttpClient::Open(const std::string& url, std::string& error,
                                                        plat::HttpWaitHook wait) {
  auto request = std::make_unique<CurlRequest>(m_share.get(), std::move(wait));
  if (!request->Start(url, error)) return nullptr;
  return request;
}

}  // namespace brek::gtk
