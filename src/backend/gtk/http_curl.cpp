#include "backend/gtk/http_curl.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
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

class CurlRequest final : public plat::HttpRequest {
 public:
  CurlRequest() = default;
  bool Start(const std::string& url, std::string& error) {
    m_easy.reset(curl_easy_init());
    m_multi.reset(curl_multi_init());
    if (!m_easy || !m_multi) {
      error = "libcurl could not be initialised";
      return false;
    }
    CURL* e = m_easy.get();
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
    if (curl_multi_add_handle(m_multi.get(), e) != CURLM_OK) {
      error = "libcurl could not start the request";
      return false;
    }
    m_added = true;
    while (!m_headersDone && !m_done && m_pending.empty()) Pump();
    // A transfer that already failed after its head still answers with
    // that head; the failure comes with the body.
    if (m_done && m_result != CURLE_OK && !m_headersDone) {
      error = m_errorText[0] ? m_errorText : curl_easy_strerror(m_result);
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
  // One round of the transfer: whatever can be sent or received now, then a
  // wait for the socket when nothing was.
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
    curl_multi_poll(m_multi.get(), nullptr, 0, 1000, nullptr);
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* r = static_cast<CurlRequest*>(self);
    const std::size_t n = size * count;
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    r->m_pending.insert(r->m_pending.end(), bytes, bytes + n);
    r->m_headersDone = true;
    return n;
  }

  // The head is complete at the blank line of the final answer (not an
  // interim 1xx one, nor a redirect that is being followed).
  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* r = static_cast<CurlRequest*>(self);
    const std::size_t n = size * count;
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
}

std::unique_ptr<plat::HttpRequest> CurlHttpClient::Open(const std::string& url, std::string& error) {
  auto request = std::make_unique<CurlRequest>();
  if (!request->Start(url, error)) return nullptr;
  return request;
}

}  // namespace brek::gtk
