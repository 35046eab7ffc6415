#pragma once
// The Windows file service: new contents are written with the ANSI file
// functions under a temporary name beside the target, with the hidden or
// normal attribute, and moved over the target once complete.
#include "platform/file_service.h"

namespace brek::win32 {

class WinFileService final : public plat::StdFileService {
 public:
  std::unique_ptr<plat::StagedFile> Stage(const std::string& target, plat::FileAttributes attributes,
                                          std::string& error) override;
  bool MarkExecutable(const std::string&) override { return true; }
  // MoveFileExW with replace; a running program, which cannot be
  // overwritten, is renamed aside first.
  bool Replace(const std::string& from, const std::string& to, std::string& aside,
               std::string& error) override;
  bool Restore(const std::string& aside, const std::string& to, std::string& error) override;
  bool Remove(const std::string& path) override;
};

}  // namespace brek::win32
