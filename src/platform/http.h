#pragma once
// A small blocking HTTP client: one GET per request object, the status and
// the announced length from the answer's head, then the body block by block.
// The Windows backend builds it on WinINet, the Linux backend on libcurl.
//
// A client keeps the connection a request leaves open (its answer read to
// the end and not ended by the server) for its next request to the same
// scheme, host and port: the update manifest and its signature come over one
// connection. A request ends before its client does.
//
// No wait on the network is unbounded, and none freezes the windows: while a
// request waits it calls its wait hook at least every kHttpWaitSlice, and it
// gives up after the limits below.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace brek::plat {

// Name lookup, TCP connect and the TLS handshake together. A reachable server
// completes them in well under a second; 10 s still covers the first three
// SYN retransmissions (1 s, 3 s and 7 s after the first try) on a lossy link.
inline constexpr std::chrono::milliseconds kHttpConnectLimit{10000};
// No byte at all (head or body) for this long ends the request. It is the
// stall a player notices (a captive portal or a broken cache that accepts and
// never answers), not a speed limit: a slow link that trickles keeps going.
// 20 s is longer than any stall TCP recovers from by itself on a working path
// (its retransmissions back off to 8 s and more) and short enough that a
// start-up blocked by such a server still shows its first window in half a
// minute.
inline constexpr std::chrono::milliseconds kHttpSilenceLimit{20000};
// How often a waiting request lets pending messages run: 50 times a second
// keeps repaints and input smooth.
inline constexpr std::chrono::milliseconds kHttpWaitSlice{20};

// Called while a request waits for the network. It lets pending window
// messages run and answers whether to go on waiting: false ends the wait and
// the request fails (the download was stopped from a handler).
using HttpWaitHook = std::function<bool()>;

class HttpRequest {
 public:
  virtual ~HttpRequest() = default;

  // The answer's status code, or nothing when it cannot be read.
  virtual std::optional<int> StatusCode() = 0;
  // The body length the server announced (Content-Length), or nothing when
  // it announced none (for example a chunked body).
  virtual std::optional<std::uint64_t> ContentLength() = 0;

  struct ReadResult {
    bool ok = false;        // false: the connection failed, went silent or the wait was ended
    std::size_t count = 0;  // 0 with ok: the body has ended
  };
  // Waits until some bytes of the body arrived, the body ended or the
  // connection failed, calling the wait hook meanwhile.
  virtual ReadResult Read(std::span<std::byte> buffer) = 0;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Sends a GET for the address (http or https), never answered from a
  // cache, and waits for the answer's head, calling wait meanwhile (an empty
  // hook: no pending messages run). The request keeps the hook for its
  // reads. Nothing when no answer came (bad address, refused, broken or
  // silent connection, the wait ended); error says why.
  virtual std::unique_ptr<HttpRequest> Open(const std::string& url, std::string& error,
                                            HttpWaitHook wait) = 0;
};

}  // namespace brek::plat
