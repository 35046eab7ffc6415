#include "app/trx_download.h"

#include <array>
#include <cstddef>

#include "platform/app.h"
#include "platform/file_service.h"
#include "platform/http.h"

namespace brek {

TrxDownLoadFile::TrxDownLoadFile(const plat::Services& services, DownloadEvents* events)
    : m_services(services), m_events(events) {}

bool TrxDownLoadFile::DownLoadFile(const std::string& strURLFile, const std::string& strSaveFile,
                                   bool bHidden, bool bRaiseEvent) {
  m_stop = false;
  const bool result = Run(strURLFile, strSaveFile, bHidden, bRaiseEvent);
  if (bRaiseEvent && m_events) m_events->Complete();
  return result;
}

bool TrxDownLoadFile::Run(const std::string& url, const std::string& target, bool hidden, bool raise) {
  std::string error;
  // While the request waits for a head or a block that does not come, the
  // windows keep running, and a handler that stops the download ends the wait.
  plat::HttpWaitHook wait = [this] {
    m_services.app->DoEvents();
    return !m_stop;
  };
  std::unique_ptr<plat::HttpRequest> request = m_services.http->Open(url, error, std::move(wait));
  if (m_stop) return false;
  if (!request) {
    Log(url + ": " + error);
    return false;
  }
  if (request->StatusCode() != 200) return false;
  // A body without an announced length is never downloaded.
  const std::optional<std::uint64_t> length = request->ContentLength();
  if (!length || *length == 0) return false;
  if (raise && m_events) m_events->QueryFileInfo(*length);

  plat::FileAttributes attributes;
  attributes.hidden = hidden;
  std::unique_ptr<plat::StagedFile> file = m_services.files->Stage(target, attributes, error);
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
      Log(url + ": the connection failed after " + std::to_string(received) + " bytes");
      return false;
    }
    if (read.count == 0) break;
    if (!file->Write(std::span<const std::byte>(buffer.data(), read.count))) {
      Log(target + ": a write failed");
      return false;
    }
    received += read.count;
    if (received > *length) break;
    if (raise && m_events) m_events->Loading(received);
    m_services.app->DoEvents();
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

void TrxDownLoadFile::Log(const std::string& what) {
  m_services.app->LogEvent("TrxDownLoadFile: " + what);
}

}  // namespace brek
