#pragma once
// Files that the download and the update hand-off write, through the
// platform: a new content is written under a temporary name beside its
// target and takes the target's place only once it is complete, so a
// failure leaves the target exactly as it was. Paths are UTF-8.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

  // Reads the file from its start in blocks, handing each to sink until the
  // end (true) or until sink returns false or a read fails (false). May be
  // called from several threads at once (the updater hashes the installed
  // files on threads of their own), each call on a file of its own.
  virtual bool ReadBlocks(const std::string& path,
                          const std::function<bool(std::span<const std::byte>)>& sink) = 0;
  // Puts the complete file `from` in the place of `to` in one step, so that
  // `to` always names either its old or its new content (Windows, for a
  // running program: `to` is first moved aside, then the new file moved in).
  // When `to` existed, its old content stays under the name in `aside`
  // (beside it) until the caller removes it or puts it back with Restore:
  // the name the caller gives there, or one chosen when it gives none.
  // aside is empty on return when there was no old file. On Linux the new
  // file takes the old one's permission bits.
  virtual bool Replace(const std::string& from, const std::string& to, std::string& aside,
                       std::string& error) = 0;
  // Puts an old content kept aside by Replace back in place of `to`.
  virtual bool Restore(const std::string& aside, const std::string& to, std::string& error) = 0;
  // Removes a file; true when none is left under that name.
  virtual bool Remove(const std::string& path) = 0;
  // Names of the files (not folders) directly in folder; none when it cannot be read.
  virtual std::vector<std::string> FileNames(const std::string& folder) = 0;
  // Whether new files can be written in the folder (tried, not guessed from
  // permission bits: a read-only medium or mount refuses even the superuser).
  virtual bool FolderWritable(const std::string& folder) = 0;
};

// A file's bytes (as ReadAll gives them) read as text.
inline std::string_view AsText(const std::vector<std::byte>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A name beside target for its new content, unlikely to be used already
// (the standard file service, backend/common, defines it).
std::string TemporaryNameBeside(const std::string& target);

}  // namespace brek::plat
