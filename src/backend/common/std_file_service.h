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

}  // namespace brek::plat
