#include "backend/common/std_file_service.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace brek::plat {
namespace {

std::filesystem::path ToPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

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
  if (std::filesystem::is_directory(targetPath, ec)) {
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
  std::error_code ec;
  return std::filesystem::is_regular_file(ToPath(path), ec);
}

std::optional<std::vector<std::byte>> StdFileService::ReadAll(const std::string& path, std::uint64_t limit) {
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
}

bool StdFileService::MarkExecutable(const std::string& path) {
  using std::filesystem::perms;
  std::error_code ec;
  std::filesystem::permissions(ToPath(path), perms::owner_exec | perms::group_exec | perms::others_exec,
                               std::filesystem::perm_options::add, ec);
  return !ec;
}

bool StdFileService::ReadBlocks(const std::string& path,
                                const std::function<bool(std::span<const std::byte>)>& sink) {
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

}  // namespace brek::plat
