#include "backend/common/std_file_service.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace brek::plat {
namespace {

std::filesystem::path ToPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

#ifndef _WIN32
// An open descriptor, closed with its owner.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : m_fd(fd) {}
  ~UniqueFd() {
    if (m_fd >= 0) close(m_fd);
  }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd& operator=(UniqueFd&&) = delete;
  int Get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }

 private:
  int m_fd;
};

// Whether st describes a regular file that the running user may trust: its
// own, or the superuser's (who could replace anything anyway).
bool TrustedRegular(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_uid == geteuid() || st.st_uid == 0);
}

// Opens path for reading only when the name itself is a trusted regular
// file: a link is not followed, and a FIFO, a device or a folder is never
// read. O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is
// cleared once the entry is known to be a file.
UniqueFd OpenRegular(const std::string& path, struct stat& st) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd || fstat(fd.Get(), &st) != 0 || !TrustedRegular(st)) return UniqueFd();
  const int flags = fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return UniqueFd();
  return fd;
}

// Reads up to size bytes, retrying on interruption; the count, -1 on failure.
ssize_t ReadSome(int fd, void* into, std::size_t size) {
  for (;;) {
    const ssize_t got = read(fd, into, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}
#endif

class StdStagedFile final : public StagedFile {
 public:
  StdStagedFile(std::filesystem::path temp, std::filesystem::path target, FileAttributes attributes)
      : m_temp(std::move(temp)), m_target(std::move(target)), m_attributes(attributes) {
    m_out.open(m_temp, std::ios::binary | std::ios::trunc);
    m_buffer.reserve(kBufferSize);
  }
  ~StdStagedFile() override {
    if (m_committed) return;
    m_out.close();
    std::error_code ignored;
    std::filesystem::remove(m_temp, ignored);
  }
  StdStagedFile(const StdStagedFile&) = delete;
  StdStagedFile& operator=(const StdStagedFile&) = delete;

  bool IsOpen() const { return m_out.is_open(); }

  // Downloads write in 8 KiB blocks. The stream itself would pass each of
  // them straight to the system (it buffers only writes below 1 KiB), so
  // they are gathered here and written a megabyte at a time.
  bool Write(std::span<const std::byte> bytes) override {
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    m_buffer.insert(m_buffer.end(), data, data + bytes.size());
    return m_buffer.size() < kBufferSize || Flush();
  }

  bool Commit(std::string& error) override {
    const bool flushed = Flush();
    m_out.close();
    if (!flushed || !m_out) {
      error = "cannot write " + m_temp.string();
      return false;
    }
    std::error_code ec;
    if (m_attributes.executable) {
      using std::filesystem::perms;
      std::filesystem::permissions(m_temp, perms::owner_exec | perms::group_exec | perms::others_exec,
                                   std::filesystem::perm_options::add, ec);
      if (ec) {
        error = "cannot make " + m_temp.string() + " executable: " + ec.message();
        return false;
      }
    }
    std::filesystem::rename(m_temp, m_target, ec);
    if (ec) {
      error = "cannot replace " + m_target.string() + ": " + ec.message();
      return false;
    }
    m_committed = true;
    return true;
  }

 private:
  bool Flush() {
    m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
    m_buffer.clear();
    return static_cast<bool>(m_out);
  }

  std::filesystem::path m_temp;
  std::filesystem::path m_target;
  static constexpr std::size_t kBufferSize = 1 << 20;
  FileAttributes m_attributes;
  std::ofstream m_out;
  std::vector<char> m_buffer;
  bool m_committed = false;
};

}  // namespace

std::unique_ptr<StagedFile> StdFileService::Stage(const std::string& target, FileAttributes attributes,
                                                  std::string& error) {
  const std::filesystem::path targetPath = ToPath(target);
  std::error_code ec;
  // A link or a FIFO at the name is replaced like a file (the rename never
  // follows it); only a folder stops the step.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(targetPath, ec))) {
    error = "cannot replace " + target + ": it is a folder";
    return nullptr;
  }
  std::filesystem::path temp;
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = ToPath(TemporaryNameBeside(target));
    if (!std::filesystem::exists(temp, ec)) break;
  }
  auto staged = std::make_unique<StdStagedFile>(temp, targetPath, attributes);
  if (!staged->IsOpen()) {
    error = "cannot create a file beside " + target;
    return nullptr;
  }
  return staged;
}

bool StdFileService::Exists(const std::string& path) {
#ifndef _WIN32
  // The name itself, not what a link there points to.
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && TrustedRegular(st);
#else
  std::error_code ec;
  return std::filesystem::is_regular_file(ToPath(path), ec);
#endif
}

std::optional<std::vector<std::byte>> StdFileService::ReadAll(const std::string& path, std::uint64_t limit) {
#ifndef _WIN32
  struct stat st {};
  const UniqueFd fd = OpenRegular(path, st);
  if (!fd || st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > limit) return std::nullopt;
  std::vector<std::byte> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ReadSome(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (got <= 0) return std::nullopt;  // shorter than its size said: changed while read
    done += static_cast<std::size_t>(got);
  }
  return bytes;
#else
  const std::filesystem::path p = ToPath(path);
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(p, ec);
  if (ec || size > limit) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::byte> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return bytes;
#endif
}

bool StdFileService::MarkExecutable(const std::string& path) {
#ifndef _WIN32
  // The file the name holds, never the target of a link placed there.
  struct stat st {};
  const UniqueFd fd = OpenRegular(path, st);
  return fd && st.st_uid == geteuid() && fchmod(fd.Get(), (st.st_mode & 07777) | 0111) == 0;
#else
  using std::filesystem::perms;
  std::error_code ec;
  std::filesystem::permissions(ToPath(path), perms::owner_exec | perms::group_exec | perms::others_exec,
                               std::filesystem::perm_options::add, ec);
  return !ec;
#endif
}

bool StdFileService::ReadBlocks(const std::string& path,
                                const std::function<bool(std::span<const std::byte>)>& sink) {
#ifndef _WIN32
  struct stat st {};
  const UniqueFd fd = OpenRegular(path, st);
  if (!fd) return false;
  std::vector<std::byte> block(1 << 16);
  for (;;) {
    const ssize_t got = ReadSome(fd.Get(), block.data(), block.size());
    if (got < 0) return false;
    if (got == 0) return true;
    if (!sink(std::span<const std::byte>(block.data(), static_cast<std::size_t>(got)))) return false;
  }
#else
  std::ifstream in(ToPath(path), std::ios::binary);
  if (!in) return false;
  std::vector<char> block(1 << 16);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > 0 && !sink(std::span<const std::byte>(reinterpret_cast<const std::byte*>(block.data()), got)))
      return false;
  }
  return in.eof();
#endif
}

bool StdFileService::Replace(const std::string& from, const std::string& to, std::string& aside,
                             std::string& error) {
  const std::string keep = aside.empty() ? TemporaryNameBeside(to) : aside;
  aside.clear();
  const std::filesystem::path fromPath = ToPath(from);
  const std::filesystem::path toPath = ToPath(to);
  std::error_code ec;
  const std::filesystem::file_status old = std::filesystem::symlink_status(toPath, ec);
  if (std::filesystem::is_directory(old)) {
    error = "cannot replace " + to + ": it is a folder";
    return false;
  }
  if (std::filesystem::exists(old)) {
    // A second name for the old content keeps it whole while the new one
    // takes its name in a single rename; a file system without hard links
    // gets a copy instead.
    std::filesystem::create_hard_link(toPath, ToPath(keep), ec);
    if (ec) {
      ec.clear();
      std::filesystem::copy_file(toPath, ToPath(keep), ec);
    }
    if (ec) {
      error = "cannot keep the old " + to + ": " + ec.message();
      return false;
    }
    aside = keep;
    std::filesystem::permissions(fromPath, old.permissions(), ec);
    ec.clear();
  }
  std::filesystem::rename(fromPath, toPath, ec);
  if (ec) {
    error = "cannot replace " + to + ": " + ec.message();
    if (!aside.empty()) Remove(aside);
    aside.clear();
    return false;
  }
  return true;
}

bool StdFileService::Restore(const std::string& aside, const std::string& to, std::string& error) {
  std::error_code ec;
  std::filesystem::rename(ToPath(aside), ToPath(to), ec);
  if (ec) error = "cannot put back " + to + ": " + ec.message();
  return !ec;
}

bool StdFileService::Remove(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(ToPath(path), ec);
  return !ec;
}

std::vector<std::string> StdFileService::FileNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(ToPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::u8string name = it->path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  return names;
}

bool StdFileService::FolderWritable(const std::string& folder) {
  std::string probe = folder;
  if (!probe.empty() && probe.back() != '/' && probe.back() != '\\') probe.push_back('/');
  probe = TemporaryNameBeside(probe + ".write-test");
  std::error_code ec;
  {
    std::ofstream out(ToPath(probe), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << '.';
    out.close();
    if (!out) {
      std::filesystem::remove(ToPath(probe), ec);
      return false;
    }
  }
  return std::filesystem::remove(ToPath(probe), ec) && !ec;
}

#ifndef _WIN32
namespace {

// Opens path as a folder of the running user's: not through a link, so what
// is checked is what is used.
UniqueFd OpenOwnFolder(const std::string& path, struct stat& st, std::string& note) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd || fstat(fd.Get(), &st) != 0) {
    note = path + " is not a folder of its own (a link or a file is there); it is not used";
    return UniqueFd();
  }
  if (st.st_uid != geteuid()) {
    note = path + " belongs to user " + std::to_string(st.st_uid) + "; it is not used";
    return UniqueFd();
  }
  return fd;
}

// A folder the player named (TMPDIR) is used as it is, only when it is his
// and nobody else can write into it; it is never changed.
bool UsableAsItIs(const std::string& path, std::string& note) {
  struct stat st {};
  if (!OpenOwnFolder(path, st, note)) return false;
  if ((st.st_mode & 022) != 0) {
    note = path + " can be written by other users; it is not used";
    return false;
  }
  return true;
}

}  // namespace

bool ClaimPrivateFolder(const std::string& path, std::string& note) {
  note.clear();
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    note = "cannot make " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  const UniqueFd fd = OpenOwnFolder(path, st, note);
  if (!fd) return false;
  // The player's own folder that others could write into is closed again:
  // what they may have left there is checked at every open anyway.
  if ((st.st_mode & 077) != 0) {
    if (fchmod(fd.Get(), 0700) != 0) {
      note = "cannot close " + path + " to other users: " + std::strerror(errno) + "; it is not used";
      return false;
    }
    note = path + " was open to other users; it is the player's alone again";
  }
  return true;
}

std::optional<std::string> PlayerTempFolder(const std::function<const char*(const char*)>& env,
                                            const std::function<void(const std::string&)>& log) {
  const auto absolute = [&](const char* name) -> std::string {
    const char* value = env(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
  };
  if (std::string named = absolute("TMPDIR"); !named.empty()) {
    while (named.size() > 1 && named.back() == '/') named.pop_back();
    std::string note;
    if (UsableAsItIs(named, note)) return named;
    log("TempFolder: TMPDIR: " + note);
  }
  const auto claimed = [&](const std::string& folder) {
    std::string note;
    const bool ours = ClaimPrivateFolder(folder, note);
    if (!note.empty()) log("TempFolder: " + note);
    return ours;
  };
  if (const std::string runtime = absolute("XDG_RUNTIME_DIR"); !runtime.empty()) {
    if (claimed(runtime + "/brekmoor")) return runtime + "/brekmoor";
  }
  std::string cache = absolute("XDG_CACHE_HOME");
  if (cache.empty()) {
    if (const std::string home = absolute("HOME"); !home.empty()) cache = home + "/.cache";
  }
  if (!cache.empty()) {
    // The cache folder itself may not exist yet on a new account.
    std::error_code ignored;
    std::filesystem::create_directories(ToPath(cache), ignored);
    if (claimed(cache + "/brekmoor")) return cache + "/brekmoor";
  }
  return std::nullopt;
}
#endif

}  // namespace brek::plat
