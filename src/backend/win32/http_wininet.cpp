#include "backend/win32/http_wininet.h"

#include "backend/win32/win.h"

#include <wininet.h>

#include "backend/win32/text.h"
#include "platform/unique_handle.h"

namespace brek::win32 {
namespace {

struct InternetTraits {
  using Handle = HINTERNET;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { InternetCloseHandle(h); }
};
using UniqueInternet = UniqueHandle<InternetTraits>;

class WinInetRequest final : public plat::HttpRequest {
 public:
  // The request handle is closed before the root handle (members go in
  // reverse order).
  WinInetRequest(UniqueInternet root, UniqueInternet request)
      : m_root(std::move(root)), m_request(std::move(request)) {}

  std::optional<int> StatusCode() override {
    DWORD code = 0;
    DWORD size = sizeof code;
    DWORD index = 0;
    if (!HttpQueryInfoA(m_request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size,
                        &index))
      return std::nullopt;
    return static_cast<int>(code);
  }

  // Read as text: the number form of the query holds only 32 bits.
  std::optional<std::uint64_t> ContentLength() override {
    char text[32] = {};
    DWORD size = sizeof text - 1;
    DWORD index = 0;
    if (!HttpQueryInfoA(m_request.Get(), HTTP_QUERY_CONTENT_LENGTH, text, &size, &index) || size == 0)
      return std::nullopt;
    std::uint64_t length = 0;
    for (DWORD i = 0; i < size; ++i) {
      const char c = text[i];
      if (c < '0' || c > '9' || length > (UINT64_MAX - 9) / 10) return std::nullopt;
      length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return length;
  }

  ReadResult Read(std::span<std::byte> buffer) override {
    DWORD got = 0;
    const DWORD want = buffer.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(buffer.size());
    if (!InternetReadFile(m_request.Get(), buffer.data(), want, &got)) return {false, 0};
    return {true, got};
  }

 private:
  UniqueInternet m_root;
  UniqueInternet m_request;
};

std::string LastError(const char* what) {
  return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

}  // namespace

std::unique_ptr<plat::HttpRequest> WinInetHttpClient::Open(const std::string& url, std::string& error) {
  UniqueInternet root(InternetOpenA(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!root) {
    error = LastError("InternetOpenA");
    return nullptr;
  }
  const std::string address = Utf8ToAnsi(url);
  UniqueInternet request(InternetOpenUrlA(root.Get(), address.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0));
  if (!request) {
    error = LastError("InternetOpenUrlA");
    return nullptr;
  }
  return std::make_unique<WinInetRequest>(std::move(root), std::move(request));
}

}  // namespace brek::win32
