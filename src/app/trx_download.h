#pragma once
// TrxDownLoadFile: downloads one address into one file in a single blocking
// call, letting pending window messages run after every block and while it
// waits for the network, so that the windows stay alive and an event handler
// may stop the download. A server that stays silent ends the download within
// the HTTP client's limits (platform/http.h), as any failed download ends;
// one that trickles or sends without end is ended by the bounds below.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/clock.h"
#include "platform/services.h"

namespace brek {

// What a download tells its caller when events are asked for.
class DownloadEvents {
 public:
  virtual ~DownloadEvents() = default;
  // The body length the server announced, before the file is created.
  virtual void QueryFileInfo(std::uint64_t dwFileTotalLen) { (void)dwFileTotalLen; }
  // The bytes of each block, once written to the file, before Loading: in
  // their order, they are the whole body a successful download leaves.
  virtual void Written(std::span<const std::byte> block) { (void)block; }
  // The number of bytes received so far, after each block was written.
  virtual void Loading(std::uint64_t dwRecivedLen) { (void)dwRecivedLen; }
  // Once at the very end of every call, whether it succeeded or not.
  virtual void Complete() {}
};

// The largest release file a download takes when nothing smaller is named.
// A release is the client and its module, about 6 MB today: 256 MiB leaves
// room for forty times that and still ends a body without end long before it
// fills the player's disk.
inline constexpr std::uint64_t kReleaseFileLimit = std::uint64_t{256} << 20;
// A download's rate, once its head has arrived, is judged over windows of
// this length: each must bring at least kMinimumRate bytes a second on
// average. 2 KiB/s is below any working link (a poor mobile one moves it in
// a fraction of a second) and still lets a 6 MB release finish within an
// hour, while a server that trickles a byte at a time is ended after the
// first window instead of never.
inline constexpr std::chrono::milliseconds kRateWindow{10000};
inline constexpr std::uint64_t kMinimumRate = 2048;
// A pump of pending messages that holds the download longer than this was
// the player's (a question on the screen, answered after a while), not the
// server's: the rate window starts again after it. Pumps take milliseconds
// otherwise.
inline constexpr std::chrono::milliseconds kHeldPump{2000};

// What one download may take beyond the HTTP client's own limits. A download
// that breaks them fails like any other, with one log line saying why.
struct DownloadLimits {
  using TimePoint = plat::Clock::TimePoint;
  // A body announced or arriving longer than this is refused before it is
  // written further; what was written is removed.
  std::uint64_t maxBytes = kReleaseFileLimit;
  // The download, its connection and head included, ends by then.
  std::optional<TimePoint> deadline;
  // Bytes a second each kRateWindow must bring after the head; 0: no floor.
  std::uint64_t minimumRate = kMinimumRate;
};

class TrxDownLoadFile {
 public:
  static constexpr std::size_t kBlockSize = 8192;

  // Uses services.http, services.files and services.app (for the message pump).
  explicit TrxDownLoadFile(const plat::Services& services, DownloadEvents* events = nullptr);

  void SetEvents(DownloadEvents* events) { m_events = events; }

  // The time the bounds are measured with (services.clock).
  DownloadLimits::TimePoint Now() const;

  // Downloads strURLFile into strSaveFile. True only when the answer was 200
  // with a non-zero announced length within limits.maxBytes and the whole
  // body arrived, within the limits, and was written: the file then holds
  // exactly the body. Any failure, and a download stopped by StopDownLoad,
  // returns false and leaves an existing strSaveFile exactly as it was.
  bool DownLoadFile(const std::string& strURLFile, const std::string& strSaveFile, bool bHidden,
                    bool bRaiseEvent, const DownloadLimits& limits = {});

  // A running DownLoadFile stops before its next block.
  void StopDownLoad() { m_stop = true; }

 private:
  bool Run(const std::string& url, const std::string& target, bool hidden, bool raise);
  // Records in m_broken why the running download now breaks its limits.
  bool WithinLimits(std::uint64_t received);
  // Lets pending messages run.
  void Pump();
  void Log(const std::string& what);

  plat::Services m_services;
  DownloadEvents* m_events;
  bool m_stop = false;
  // The running download's limits, whether its head has arrived, the start
  // of its rate window with the bytes counted at that start, and why it was
  // ended (empty while within its limits).
  DownloadLimits m_limits;
  bool m_headArrived = false;
  DownloadLimits::TimePoint m_windowStart{};
  std::uint64_t m_windowBytes = 0;
  std::uint64_t m_received = 0;
  std::string m_broken;
};

}  // namespace brek
