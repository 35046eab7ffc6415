#pragma once
// TrxDownLoadFile: downloads one address into one file in a single blocking
// call, letting pending window messages run after every block and while it
// waits for the network, so that the windows stay alive and an event handler
// may stop the download. A server that stays silent ends the download within
// the HTTP client's limits (platform/http.h), as any failed download ends.
#include <cstdint>
#include <string>

#include "platform/services.h"

namespace brek {

// What a download tells its caller when events are asked for.
class DownloadEvents {
 public:
  virtual ~DownloadEvents() = default;
  // The body length the server announced, before the file is created.
  virtual void QueryFileInfo(std::uint64_t dwFileTotalLen) { (void)dwFileTotalLen; }
  // The number of bytes received so far, after each block was written.
  virtual void Loading(std::uint64_t dwRecivedLen) { (void)dwRecivedLen; }
  // Once at the very end of every call, whether it succeeded or not.
  virtual void Complete() {}
};

class TrxDownLoadFile {
 public:
  static constexpr std::size_t kBlockSize = 8192;

  // Uses services.http, services.files and services.app (for the message pump).
  explicit TrxDownLoadFile(const plat::Services& services, DownloadEvents* events = nullptr);

  void SetEvents(DownloadEvents* events) { m_events = events; }

  // Downloads strURLFile into strSaveFile. True only when the answer was 200
  // with a non-zero announced length and the whole body arrived and was
  // written: the file then holds exactly the body. Any failure, and a
  // download stopped by StopDownLoad, returns false and leaves an existing
  // strSaveFile exactly as it was.
  bool DownLoadFile(const std::string& strURLFile, const std::string& strSaveFile, bool bHidden,
                    bool bRaiseEvent);

  // A running DownLoadFile stops before its next block.
  void StopDownLoad() { m_stop = true; }

 private:
  bool Run(const std::string& url, const std::string& target, bool hidden, bool raise);
  void Log(const std::string& what);

  plat::Services m_services;
  DownloadEvents* m_events;
  bool m_stop = false;
};

}  // namespace brek
