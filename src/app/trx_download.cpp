#include "app/trx_download.h"

#include <array>
#include <cstddef>

#include "platform/app.h"
#include "platform/file_service.h"
#include "platform/http.h"

namespace brek {

TrxDownLoadFile::TrxDownLoadFile(const plat::Services& services, DownloadEvents* events)
    : m_services(services), m_events(events) {}

DownloadLimits::TimePoint TrxDownLoadFile::Now() const {
  return m_services.clock.Now();
}

bool TrxDownLoadFile::DownLoadFile(const std::string& strURLFile, const std::string& strSaveFile,
                                   bool bHidden, bool bRaiseEvent, const DownloadLimits& limits) {
  m_stop = false;
  m_limits = limits;
  m_headArrived = false;
  m_received = 0;
  m_broken.clear();
  const bool result = Run(strURLFile, strSaveFile, bHidden, bRaiseEvent);
  if (bRaiseEvent && m_events) m_events->Complete();
  return result;
}

bool TrxDownLoadFile::Run(const std::string& url, const std::string& target, bool hidden, bool raise) {
  std::string error;
  // While the request waits for a head or a block that does not come, the
  // windows keep running, and a handler that stops the download ends the wait.
  // A deadline or a rate floor that passes ends the wait too.
  plat::HttpWaitHook wait = [this] {
    Pump();
    return !m_stop && WithinLimits(m_received);
  };
  std::unique_ptr<plat::HttpRequest> request = m_services.http.Open(url, error, std::move(wait));
  if (m_stop) return false;
  if (!request) {
    Log(url + ": " + (m_broken.empty() ? error : m_broken));
    return false;
  }
  m_headArrived = true;
  m_windowStart = Now();
  m_windowBytes = 0;
  if (request->StatusCode() != 200) return false;
  // A body without an announced length is never downloaded.
  const std::optional<std::uint64_t> length = request->ContentLength();
  if (!length || *length == 0) return false;
  if (*length > m_limits.maxBytes) {
    Log(url + ": the server announces " + std::to_string(*length) + " bytes, more than the " +
        std::to_string(m_limits.maxBytes) + " this download takes; nothing was written");
    return false;
  }
  if (raise && m_events) m_events->QueryFileInfo(*length);

  plat::FileAttributes attributes;
  attributes.hidden = hidden;
  std::unique_ptr<plat::StagedFile> file = m_services.files.Stage(target, attributes, error);
  if (!file) {
    Log(error);
    return false;
  }

  // The file takes the target's place only when the whole announced body
  // arrived and was written; a stop, a failed read or write, or a body that
  // ends early or runs long leaves the target as it was.
  std::array<std::byte, kBlockSize> buffer;
  std::uint64_t received = 0;
  while (!m_stop) {
    const plat::HttpRequest::ReadResult read = request->Read(buffer);
    if (!read.ok) {
      if (m_stop) return false;
      Log(url + ": " +
          (m_broken.empty() ? "the connection failed after " + std::to_string(received) + " bytes"
                            : m_broken) +
          "; nothing was kept");
      return false;
    }
    if (read.count == 0) break;
    received += read.count;
    m_received = received;
    // A body that runs past its announced length (never above the cap) is
    // not written further.
    if (received > *length) break;
    if (!file->Write(std::span<const std::byte>(buffer.data(), read.count))) {
      Log(target + ": a write failed");
      return false;
    }
    if (!WithinLimits(received)) {
      Log(url + ": " + m_broken + "; nothing was kept");
      return false;
    }
    if (raise && m_events) {
      m_events->Written(std::span<const std::byte>(buffer.data(), read.count));
      m_events->Loading(received);
    }
    Pump();
  }
  if (m_stop) return false;
  if (received != *length) {
    Log(url + ": " + std::to_string(received) + " of " + std::to_string(*length) + " bytes arrived");
    return false;
  }
  if (!file->Commit(error)) {
    Log(error);
    return false;
  }
  return true;
}

bool TrxDownLoadFile::WithinLimits(std::uint64_t received) {
  if (!m_broken.empty()) return false;
  const DownloadLimits::TimePoint now = Now();
  if (m_limits.deadline && now >= *m_limits.deadline) {
    m_broken = "not done by its deadline (" + std::to_string(received) + " bytes had arrived)";
    return false;
  }
  if (!m_headArrived || m_limits.minimumRate == 0 || now - m_windowStart < kRateWindow) return true;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kRateWindow).count();
  const std::uint64_t wanted = m_limits.minimumRate * static_cast<std::uint64_t>(seconds);
  if (received - m_windowBytes < wanted) {
    m_broken = "only " + std::to_string(received - m_windowBytes) + " bytes in " + std::to_string(seconds) +
               " s, less than the " + std::to_string(wanted) + " a download must keep up";
    return false;
  }
  m_windowStart = now;
  m_windowBytes = received;
  return true;
}

void TrxDownLoadFile::Pump() {
  const DownloadLimits::TimePoint before = Now();
  m_services.app.DoEvents();
  const DownloadLimits::TimePoint after = Now();
  if (after - before <= kHeldPump) return;
  m_windowStart = after;
  m_windowBytes = m_received;
}

void TrxDownLoadFile::Log(const std::string& what) {
  m_services.app.LogEvent("TrxDownLoadFile: " + what);
}

}  // namespace brek
