#pragma once
// The Windows file service, over the system's file functions alone (the
// standard library's streams and file system would bring their locale
// machinery into every executable): new contents are written with the ANSI
// file functions under a temporary name beside the target, with the hidden
// or normal attribute, and moved over the target once complete.
#include <string>

#include "platform/file_service.h"

namespace brek::plat {
class App;
}

namespace brek::win32 {

class WinFileService final : public plat::FileService {
 public:
  std::unique_ptr<plat::StagedFile> Stage(const std::string& target, plat::FileAttributes attributes,
                                          std::string& error) override;
  bool Exists(const std::string& path) override;
  std::optional<std::vector<std::byte>> ReadAll(const std::string& path, std::uint64_t limit) override;
  bool MarkExecutable(const std::string&) override { return true; }
  bool ReadBlocks(const std::string& path,
                  const std::function<bool(std::span<const std::byte>)>& sink) override;
  std::vector<std::string> FileNames(const std::string& folder) override;
  bool FolderWritable(const std::string& folder) override;
  // MoveFileExW with replace; a running program, which cannot be
  // overwritten, is renamed aside first.
  bool Replace(const std::string& from, const std::string& to, std::string& aside,
               std::string& error) override;
  bool Restore(const std::string& aside, const std::string& to, std::string& error) override;
  bool Remove(const std::string& path) override;
};

// The player's settings file (UTF-8) in the roaming application data
// folder, whose "Brekmoor" folder is made when missing; "" (and one log
// line) when there is none.
std::string SettingsFile(plat::App& app);

}  // namespace brek::win32
