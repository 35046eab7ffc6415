#pragma once
// Files that the download and the update hand-off write, through the
// platform: a new content is written under a temporary name beside its
// target and takes the target's place only once it is complete, so a
// failure leaves the target exactly as it was. Paths are UTF-8.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brek::plat {

struct FileAttributes {
  bool hidden = false;      // Windows: the hidden attribute; ignored elsewhere
  bool executable = false;  // Linux: the execute bits; ignored on Windows
};

class StagedFile {
 public:
  // Without a successful Commit the temporary file is removed and the
  // target is untouched.
  virtual ~StagedFile() = default;
  virtual bool Write(std::span<const std::byte> bytes) = 0;
  // Flushes and closes the temporary file, then puts it in the target's place.
  virtual bool Commit(std::string& error) = 0;
};

class FileService {
 public:
  virtual ~FileService() = default;

  // Starts a new content for target. Nothing (and error) when the target
  // could not be replaced by it: its folder is missing, or the platform
  // refuses (Windows: the target is hidden and attributes.hidden is false,
  // or another handle holds it without write sharing).
  virtual std::unique_ptr<StagedFile> Stage(const std::string& target, FileAttributes attributes,
                                            std::string& error) = 0;
  // Whether a file exists at path, hidden files included.
  virtual bool Exists(const std::string& path) = 0;
  // The whole file, or nothing when it is missing, unreadable or larger than limit.
  virtual std::optional<std::vector<std::byte>> ReadAll(const std::string& path, std::uint64_t limit) = 0;
  // Makes an existing file executable (Linux); true on Windows.
  virtual bool MarkExecutable(const std::string& path) = 0;
};

}  // namespace brek::plat
