#pragma once
// The standard-library file service: complete on Linux, the base of the
// Windows one (which adds the attributes and the platform's sharing rules).
#include <memory>
#include <optional>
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
};

// A name beside target for its new content, unlikely to be used already.
std::string TemporaryNameBeside(const std::string& target);

}  // namespace brek::plat
