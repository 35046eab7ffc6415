#include "backend/win32/http_wininet.h"

#include "backend/win32/win.h"

#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "backend/win32/handles.h"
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
using UniqueEvent = UniqueHandle<WinTraits<HANDLE, CloseHandle>>;
using Clock = std::chrono::steady_clock;

std::string LastError(const char* what) {
  return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

DWORD Milliseconds(std::chrono::milliseconds d) {
  return static_cast<DWORD>(d.count());
}

// Where a request goes, from its address (in the ANSI code page).
struct Target {
  std::string host;
  INTERNET_PORT port = 0;
  bool secure = false;
  std::string object;  // path and query
};

std::optional<Target> CrackAddress(const std::string& address, std::string& error) {
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  // Non-zero lengths without buffers: the parts come back as pointers into
  // the address.
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlA(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts)) {
    error = LastError("InternetCrackUrlA");
    return std::nullopt;
  }
  if ((parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) ||
      !parts.lpszHostName || parts.dwHostNameLength == 0) {
    error = "not an http or https address with a host";
    return std::nullopt;
  }
  Target t;
  t.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  t.port = parts.nPort;
  t.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (parts.lpszUrlPath) t.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (t.object.empty()) t.object = "/";
  if (parts.lpszExtraInfo) t.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  return t;
}

}  // namespace

// The client's session and its connection handles, one per scheme, host and
// port. Workers take a connection handle under the mutex; handles are closed
// only when the last owner lets go, connections before the session.
struct InternetSession {
  std::mutex mutex;
  UniqueInternet root;
  std::map<std::string, UniqueInternet> connections;

  // The connection handle for the target, opening the session on first use.
  HINTERNET Connection(const Target& t, std::string& error) {
    std::lock_guard lock(mutex);
    if (!root) {
      root.Reset(InternetOpenA(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
      if (!root) {
        error = LastError("InternetOpenA");
        return nullptr;
      }
      // Inherited by every handle below the session.
      DWORD connect = Milliseconds(plat::kHttpConnectLimit);
      DWORD silence = Milliseconds(plat::kHttpSilenceLimit);
      InternetSetOptionA(root.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
      InternetSetOptionA(root.Get(), INTERNET_OPTION_SEND_TIMEOUT, &silence, sizeof silence);
      InternetSetOptionA(root.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &silence, sizeof silence);
    }
    const std::string key = (t.secure ? "https://" : "http://") + t.host + ":" + std::to_string(t.port);
    UniqueInternet& connection = connections[key];
    if (!connection) {
      connection.Reset(InternetConnectA(root.Get(), t.host.c_str(), t.port, nullptr, nullptr,
                                        INTERNET_SERVICE_HTTP, 0, 0));
      if (!connection) {
        error = LastError("InternetConnectA");
        connections.erase(key);
        return nullptr;
      }
    }
    return connection.Get();
  }
};

namespace {

// Read as text: the number form of the query holds only 32 bits.
std::optional<std::uint64_t> QueryContentLength(HINTERNET request) {
  char text[32] = {};
  DWORD size = sizeof text - 1;
  DWORD index = 0;
  if (!HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, &index) || size == 0)
    return std::nullopt;
  std::uint64_t length = 0;
  for (DWORD i = 0; i < size; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9' || length > (UINT64_MAX - 9) / 10) return std::nullopt;
    length = length * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return length;
}

// What the user-interface thread and one request's worker thread share.
// WinINet's calls block; they run on the worker so that the user-interface
// thread keeps its messages running meanwhile and can give up on a call that
// takes too long. Whichever side leaves last frees it; the worker owns the
// WinINet handles, so a call given up on finishes (within WinINet's own
// limits, set to the same values) without anyone waiting for it.
struct Channel {
  enum class Job { None, Open, Read, Quit };

  UniqueEvent work{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  UniqueEvent done{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  std::mutex mutex;
  // Guarded by mutex.
  Job job = Job::None;
  std::shared_ptr<InternetSession> session;
  Target target;
  std::vector<std::byte> buffer;
  std::size_t want = 0;
  // Results, guarded by mutex; valid once done is signalled.
  bool opened = false;
  std::string error;
  std::optional<int> status;
  std::optional<std::uint64_t> length;
  bool readOk = false;
  DWORD got = 0;
};

struct WorkerStart {
  std::shared_ptr<Channel> channel;
};

void RunJob(Channel& c, Channel::Job job, UniqueInternet& request) {
  if (job == Channel::Job::Open) {
    std::shared_ptr<InternetSession> session;
    Target target;
    {
      std::lock_guard lock(c.mutex);
      session = c.session;
      target = c.target;
    }
    std::string error;
    const HINTERNET connection = session->Connection(target, error);
    if (connection) {
      // Keep-alive is asked for, so that the next request to this server
      // finds the connection open. WinINet hands a connection on only when
      // its answer was read to the end and did not end it.
      DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION;
      if (target.secure) flags |= INTERNET_FLAG_SECURE;
      request.Reset(
          HttpOpenRequestA(connection, "GET", target.object.c_str(), nullptr, nullptr, nullptr, flags, 0));
      if (!request) {
        error = LastError("HttpOpenRequestA");
      } else if (!HttpSendRequestA(request.Get(), nullptr, 0, nullptr, 0)) {
        error = LastError("HttpSendRequestA");
        request.Reset();
      }
    }
    std::optional<int> status;
    std::optional<std::uint64_t> length;
    if (request) {
      DWORD code = 0;
      DWORD size = sizeof code;
      DWORD index = 0;
      if (HttpQueryInfoA(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size,
                         &index))
        status = static_cast<int>(code);
      length = QueryContentLength(request.Get());
    }
    std::lock_guard lock(c.mutex);
    c.opened = static_cast<bool>(request);
    c.error = error;
    c.status = status;
    c.length = length;
    return;
  }
  DWORD want = 0;
  void* data = nullptr;
  {
    std::lock_guard lock(c.mutex);
    want = static_cast<DWORD>(c.want);
    data = c.buffer.data();
  }
  // The buffer belongs to the channel and is not touched by the other side
  // until done is signalled, so the read goes straight into it.
  DWORD got = 0;
  const bool ok = request && InternetReadFile(request.Get(), data, want, &got);
  std::lock_guard lock(c.mutex);
  c.readOk = ok;
  c.got = ok ? got : 0;
}

DWORD WINAPI WorkerMain(LPVOID param) {
  std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(param));
  std::shared_ptr<Channel> c = std::move(start->channel);
  // Closed before the channel (and with it, possibly, the session) goes.
  UniqueInternet request;
  try {
    while (WaitForSingleObject(c->work.Get(), INFINITE) == WAIT_OBJECT_0) {
      Channel::Job job;
      {
        std::lock_guard lock(c->mutex);
        job = c->job;
      }
      if (job == Channel::Job::Quit) break;
      RunJob(*c, job, request);
      SetEvent(c->done.Get());
    }
  } catch (...) {
    // Nothing to report to: the other side sees no answer and gives up.
  }
  return 0;
}

class WinInetRequest final : public plat::HttpRequest {
 public:
  WinInetRequest(std::shared_ptr<Channel> channel, plat::HttpWaitHook wait)
      : m_channel(std::move(channel)), m_wait(std::move(wait)) {}

  // Does not wait: a worker still inside a call quits when it returns.
  ~WinInetRequest() override {
    {
      std::lock_guard lock(m_channel->mutex);
      m_channel->job = Channel::Job::Quit;
    }
    SetEvent(m_channel->work.Get());
  }
  WinInetRequest(const WinInetRequest&) = delete;
  WinInetRequest& operator=(const WinInetRequest&) = delete;

  // Runs one job on the worker, letting pending messages run meanwhile.
  // False when it took longer than limit or the wait hook ended it; the
  // request is then dead.
  bool Run(Channel::Job job, std::chrono::milliseconds limit, std::string& error) {
    if (m_dead) {
      error = "the request failed before";
      return false;
    }
    {
      std::lock_guard lock(m_channel->mutex);
      m_channel->job = job;
    }
    SetEvent(m_channel->work.Get());
    const Clock::time_point deadline = Clock::now() + limit;
    HANDLE done = m_channel->done.Get();
    for (;;) {
      const Clock::time_point now = Clock::now();
      if (now >= deadline) {
        error = "no answer within " + std::to_string(limit.count() / 1000) + " s";
        break;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
      const DWORD slice = Milliseconds(std::min(left, plat::kHttpWaitSlice) + std::chrono::milliseconds(1));
      // New messages wake the wait at once; those the hook left in the queue
      // (a quit request it puts back) do not, so they cannot spin it.
      const DWORD r = m_wait ? MsgWaitForMultipleObjectsEx(1, &done, slice, QS_ALLINPUT, 0)
                             : WaitForSingleObject(done, slice);
      if (r == WAIT_OBJECT_0) return true;
      if (r == WAIT_FAILED) {
        error = LastError("waiting for the network");
        break;
      }
      if (m_wait && !m_wait()) {
        error = "the wait was ended";
        break;
      }
    }
    m_dead = true;
    return false;
  }

  std::optional<int> StatusCode() override {
    std::lock_guard lock(m_channel->mutex);
    return m_channel->status;
  }
  std::optional<std::uint64_t> ContentLength() override {
    std::lock_guard lock(m_channel->mutex);
    return m_channel->length;
  }

  ReadResult Read(std::span<std::byte> buffer) override {
    // A read given up on may still be writing into the channel's buffer.
    if (m_dead) return {false, 0};
    const std::size_t want = std::min<std::size_t>(buffer.size(), 1 << 20);
    {
      std::lock_guard lock(m_channel->mutex);
      m_channel->buffer.resize(std::max(m_channel->buffer.size(), want));
      m_channel->want = want;
    }
    std::string error;
    if (!Run(Channel::Job::Read, plat::kHttpSilenceLimit, error)) return {false, 0};
    std::lock_guard lock(m_channel->mutex);
    if (!m_channel->readOk) return {false, 0};
    std::memcpy(buffer.data(), m_channel->buffer.data(), m_channel->got);
    return {true, m_channel->got};
  }

 private:
  std::shared_ptr<Channel> m_channel;
  plat::HttpWaitHook m_wait;
  bool m_dead = false;
};

}  // namespace

WinInetHttpClient::WinInetHttpClient() : m_session(std::make_shared<InternetSession>()) {}
WinInetHttpClient::~WinInetHttpClient() = default;

std::unique_ptr<plat::HttpRequest> WinInetHttpClient::Open(const std::string& url, std::string& error,
                                                           plat::HttpWaitHook wait) {
  auto channel = std::make_shared<Channel>();
  if (!channel->work || !channel->done) {
    error = LastError("CreateEventA");
    return nullptr;
  }
  const std::optional<std::string> address = Utf8ToAnsiExact(url);
  if (!address) {
    error = "the address has no exact form in the ANSI code page";
    return nullptr;
  }
  std::optional<Target> target = CrackAddress(*address, error);
  if (!target) return nullptr;
  channel->target = std::move(*target);
  channel->session = m_session;
  auto start = std::make_unique<WorkerStart>(WorkerStart{channel});
  HANDLE thread = CreateThread(nullptr, 0, &WorkerMain, start.get(), 0, nullptr);
  if (!thread) {
    error = LastError("CreateThread");
    return nullptr;
  }
  static_cast<void>(start.release());  // the worker owns it now
  CloseHandle(thread);
  auto request = std::make_unique<WinInetRequest>(channel, std::move(wait));
  // WinINet connects and reads the head in one call.
  if (!request->Run(Channel::Job::Open, plat::kHttpConnectLimit + plat::kHttpSilenceLimit, error))
    return nullptr;
  std::lock_guard lock(channel->mutex);
  if (!channel->opened) {
    error = channel->error;
    return nullptr;
  }
  return request;
}

}  // namespace brek::win32
