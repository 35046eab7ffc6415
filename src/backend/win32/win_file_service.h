#pragma once
// The Windows file service: new contents are written with the ANSI file
// functions under a temporary name beside the target, with the hidden or
// normal attribute, and moved over the target once complete.
#include <string>

#include "platform/file_service.h"

namespace brek::plat {
class App;
}

namespace brek::win32 {

class WinFileService final : public plat::StdFileService {
 public:
  std::unique_ptr<plat::StagedFile> Stage(const std::string& target, plat::FileAttributes attributes,
                                          std::string& error) override;
  bool MarkExecutable(const std::string&) override { return true; }
};

// The player's settings file (UTF-8) in the roaming application data
// folder, whose "Brekmoor" folder is made when missing; "" (and one log
// line) when there is none.
std::string SettingsFile(plat::App& app);

}  // namespace brek::win32
