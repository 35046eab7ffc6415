#pragma once
// The standard-library file service: complete on Linux, the base of the
// Windows one (which adds the attributes and the platform's sharing rules).
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_service.h"

namespace brek::plat {

class StdFileService : public FileService {
 public:
  std::unique_ptr<StagedFile> Stage(const std::string& target, FileAttributes attributes,
                                    std::string& error) override;
  bool Exists(const std::string& path) override;
  std::optional<std::vector<std::byte>> ReadAll(const std::string& path, std::uint64_t limit) override;
  bool MarkExecutable(const std::string& path) override;
  bool ReadBlocks(const std::string& path,
                  const std::function<bool(std::span<const std::byte>)>& sink) override;
  bool Replace(const std::string& from, const std::string& to, std::string& aside,
               std::string& error) override;
  bool Restore(const std::string& aside, const std::string& to, std::string& error) override;
  bool Remove(const std::string& path) override;
  std::vector<std::string> FileNames(const std::string& folder) override;
  bool FolderWritable(const std::string& folder) override;
};

// On Linux every file the service reads is opened only when its name is a
// regular file of the running user's (or the superuser's): a link there is
// not followed, and a FIFO, a device or a folder is never opened for reading.

// Makes path (its parent must exist) a folder of the running user's alone:
// created with mode 0700 when missing; refused when a link, a file or another
// user's folder is there; closed to other users when it was open to them.
// note says what was refused or repaired (empty when nothing happened).
bool ClaimPrivateFolder(const std::string& path, std::string& note);

// The player's own temporary folder on Linux, never the shared /tmp: the
// folder TMPDIR names when it is the player's and nobody else can write it
// (used as it is, never changed); else "brekmoor" in $XDG_RUNTIME_DIR, else
// in $XDG_CACHE_HOME (else ~/.cache), the first that ClaimPrivateFolder
// accepts. Each refusal or repair is one line to log; env looks up the
// environment.
std::optional<std::string> PlayerTempFolder(const std::function<const char*(const char*)>& env,
                                            const std::function<void(const std::string&)>& log);

}  // namespace brek::plat
