#pragma once
// A small blocking HTTP client: one GET per request object, the status and
// the announced length from the answer's head, then the body block by block.
// The Windows backend builds it on WinINet, the Linux backend on libcurl.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace brek::plat {

class HttpRequest {
 public:
  virtual ~HttpRequest() = default;

  // The answer's status code, or nothing when it cannot be read.
  virtual std::optional<int> StatusCode() = 0;
  // The body length the server announced (Content-Length), or nothing when
  // it announced none (for example a chunked body).
  virtual std::optional<std::uint64_t> ContentLength() = 0;

  struct ReadResult {
    bool ok = false;        // false: the connection failed
    std::size_t count = 0;  // 0 with ok: the body has ended
  };
  // Blocks until some bytes of the body arrived, the body ended or the
  // connection failed.
  virtual ReadResult Read(std::span<std::byte> buffer) = 0;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Sends a GET for the address (http or https), never answered from a
  // cache, and waits for the answer's head. Nothing when no answer came
  // (bad address, refused or broken connection); error says why.
  virtual std::unique_ptr<HttpRequest> Open(const std::string& url, std::string& error) = 0;
};

}  // namespace brek::plat
