#pragma once
// A scripted HTTP source for unit tests: each address answers with a fixed
// status, announced length and body, delivered in pieces of given sizes,
// optionally failing part-way.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http.h"

namespace brek::test {

struct HttpScript {
  int status = 200;
  std::optional<std::uint64_t> length;  // nothing: no Content-Length
  std::string body;
  // Sizes of the pieces the connection delivers; empty: as much as asked.
  std::vector<std::size_t> pieces;
  // Delivered bytes after which a read fails (the connection breaks).
  std::optional<std::uint64_t> failAfter;
  // Bytes of zeros to deliver instead of body (for very long bodies).
  std::uint64_t zeros = 0;
  // Times the request calls its wait hook before the head, and before each
  // block, as a real one does while the server is slow to answer.
  int waitsBeforeHead = 0;
  int waitsPerRead = 0;

  static HttpScript Ok(std::string body) {
    HttpScript s;
    s.length = body.size();
    s.body = std::move(body);
    return s;
  }
};

class ScriptedHttp : public plat::HttpClient {
 public:
  std::map<std::string, HttpScript> scripts;  // addresses without a script are refused
  std::vector<std::string> opened;
  // Runs before every read; a test may change scripts or stop a download here.
  std::function<void()> beforeRead;
  int reads = 0;

  std::unique_ptr<plat::HttpRequest> Open(const std::string& url, std::string& error,
                                          plat::HttpWaitHook wait) override {
    opened.push_back(url);
    auto it = scripts.find(url);
    if (it == scripts.end()) {
      error = "connection refused";
      return nullptr;
    }
    HttpScript script = it->second;
    if (!Wait(wait, script.waitsBeforeHead)) {
      error = "the wait was ended";
      return nullptr;
    }
    return std::make_unique<Request>(this, std::move(script), std::move(wait));
  }
  int waits = 0;  // calls of any request's wait hook

 private:
  bool Wait(const plat::HttpWaitHook& wait, int times) {
    for (int i = 0; i < times; ++i) {
      ++waits;
      if (wait && !wait()) return false;
    }
    return true;
  }

  class Request : public plat::HttpRequest {
   public:
    Request(ScriptedHttp* owner, HttpScript script, plat::HttpWaitHook wait)
        : m_owner(owner), m_script(std::move(script)), m_wait(std::move(wait)) {}
    std::optional<int> StatusCode() override { return m_script.status; }
    std::optional<std::uint64_t> ContentLength() override { return m_script.length; }
    ReadResult Read(std::span<std::byte> buffer) override {
      ++m_owner->reads;
      if (m_owner->beforeRead) m_owner->beforeRead();
      if (!m_owner->Wait(m_wait, m_script.waitsPerRead)) return {false, 0};
      const std::uint64_t total = m_script.zeros ? m_script.zeros : m_script.body.size();
      if (m_script.failAfter && m_sent >= *m_script.failAfter) return {false, 0};
      std::uint64_t n = std::min<std::uint64_t>(buffer.size(), total - m_sent);
      if (m_piece < m_script.pieces.size()) n = std::min<std::uint64_t>(n, m_script.pieces[m_piece++]);
      if (m_script.failAfter) n = std::min<std::uint64_t>(n, *m_script.failAfter - m_sent);
      if (m_script.zeros) {
        std::memset(buffer.data(), 0, static_cast<std::size_t>(n));
      } else {
        std::memcpy(buffer.data(), m_script.body.data() + m_sent, static_cast<std::size_t>(n));
      }
      m_sent += n;
      return {true, static_cast<std::size_t>(n)};
    }

   private:
    ScriptedHttp* m_owner;
    HttpScript m_script;
    plat::HttpWaitHook m_wait;
    std::uint64_t m_sent = 0;
    std::size_t m_piece = 0;
  };
};

}  // namespace brek::test
