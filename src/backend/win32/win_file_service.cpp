#include "backend/win32/win_file_service.h"

#include "backend/win32/win.h"

#include <shlobj.h>

#include "backend/win32/handles.h"
#include "backend/win32/text.h"
#include "platform/app.h"

namespace brek::win32 {
namespace {

std::string Failed(const char* what, const std::string& path) {
  return std::string(what) + " " + path + " failed, error " + std::to_string(GetLastError());
}

class WinStagedFile final : public plat::StagedFile {
 public:
  WinStagedFile(UniqueFile file, std::string temp, std::string target)
      : m_file(std::move(file)), m_temp(std::move(temp)), m_target(std::move(target)) {}
  ~WinStagedFile() override {
    if (m_committed) return;
    m_file.Reset();
    DeleteFileA(m_temp.c_str());
  }
  WinStagedFile(const WinStagedFile&) = delete;
  WinStagedFile& operator=(const WinStagedFile&) = delete;

  bool Write(std::span<const std::byte> bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      const DWORD n = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
      if (!WriteFile(m_file.Get(), bytes.data(), n, &written, nullptr) || written == 0) return false;
      bytes = bytes.subspan(written);
    }
    return true;
  }

  bool Commit(std::string& error) override {
    if (!CloseHandle(m_file.Release())) {
      error = Failed("CloseHandle", m_temp);
      return false;
    }
    // The temporary file carries the attributes the target is to have.
    if (!MoveFileExA(m_temp.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      error = Failed("MoveFileExA to", m_target);
      return false;
    }
    m_committed = true;
    return true;
  }

 private:
  UniqueFile m_file;
  std::string m_temp;
  std::string m_target;
  bool m_committed = false;
};

}  // namespace

std::unique_ptr<plat::StagedFile> WinFileService::Stage(const std::string& target,
                                                        plat::FileAttributes attributes, std::string& error) {
  // A name that has no exact form in the code page is refused: a look-alike
  // could name another file, or another folder.
  const std::optional<std::string> exactTarget = Utf8ToAnsiExact(target);
  if (!exactTarget) {
    error = "cannot name " + target + " in the ANSI code page";
    return nullptr;
  }
  const std::string& ansiTarget = *exactTarget;
  const DWORD existing = GetFileAttributesA(ansiTarget.c_str());
  if (existing != INVALID_FILE_ATTRIBUTES) {
    if (existing & FILE_ATTRIBUTE_DIRECTORY) {
      error = "cannot replace " + target + ": it is a folder";
      return nullptr;
    }
    // The system refuses to recreate a hidden file with normal attributes.
    if ((existing & FILE_ATTRIBUTE_HIDDEN) && !attributes.hidden) {
      error = "cannot replace the hidden file " + target + " with a visible one";
      return nullptr;
    }
    // A target held elsewhere without write sharing, or read-only, cannot be
    // replaced; find out now rather than after the whole body.
    UniqueFile probe(CreateFileA(ansiTarget.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe) {
      error = Failed("opening", target);
      return nullptr;
    }
  }
  const DWORD flags = attributes.hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
  for (int attempt = 0; attempt < 8; ++attempt) {
    // The same folder and characters as the target, so it converts exactly too.
    const std::string temp = Utf8ToAnsiExact(plat::TemporaryNameBeside(target)).value_or(std::string());
    if (temp.empty()) break;
    UniqueFile file(
        CreateFileA(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, flags, nullptr));
    if (file) return std::make_unique<WinStagedFile>(std::move(file), temp, ansiTarget);
    if (GetLastError() != ERROR_FILE_EXISTS) {
      error = Failed("creating", temp);
      return nullptr;
    }
  }
  error = "no free temporary name beside " + target;
  return nullptr;
}

bool WinFileService::Replace(const std::string& from, const std::string& to, std::string& aside,
                             std::string& error) {
  const std::string keep = aside.empty() ? plat::TemporaryNameBeside(to) : aside;
  aside.clear();
  const std::wstring wideFrom = Utf8ToWide(from);
  const std::wstring wideTo = Utf8ToWide(to);
  constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  const DWORD existing = GetFileAttributesW(wideTo.c_str());
  if (existing == INVALID_FILE_ATTRIBUTES) {
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), kReplace)) return true;
    error = Failed("MoveFileExW to", to);
    return false;
  }
  if (existing & FILE_ATTRIBUTE_DIRECTORY) {
    error = "cannot replace " + to + ": it is a folder";
    return false;
  }
  const std::wstring wideKeep = Utf8ToWide(keep);
  // A running program cannot be opened for writing, nor overwritten, nor
  // can a second name of it be removed again; it can only be renamed.
  const bool inUse = !UniqueFile(CreateFileW(wideTo.c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Otherwise a second name keeps the old content while the new file takes
  // its name in one step.
  if (!inUse && CreateHardLinkW(wideKeep.c_str(), wideTo.c_str(), nullptr)) {
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), kReplace)) {
      aside = keep;
      return true;
    }
    DeleteFileW(wideKeep.c_str());
  }
  // A running program cannot be overwritten, but it can be renamed.
  if (!MoveFileExW(wideTo.c_str(), wideKeep.c_str(), MOVEFILE_WRITE_THROUGH)) {
    error = Failed("moving aside", to);
    return false;
  }
  if (!MoveFileExW(wideFrom.c_str(), wideTo.c_str(), kReplace)) {
    error = Failed("MoveFileExW to", to);
    MoveFileExW(wideKeep.c_str(), wideTo.c_str(), kReplace);
    return false;
  }
  aside = keep;
  return true;
}

bool WinFileService::Restore(const std::string& aside, const std::string& to, std::string& error) {
  if (MoveFileExW(Utf8ToWide(aside).c_str(), Utf8ToWide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  error = Failed("putting back", to);
  return false;
}

bool WinFileService::Remove(const std::string& path) {
  const std::wstring wide = Utf8ToWide(path);
  if (DeleteFileW(wide.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
  // A program that still runs cannot be deleted; it goes at the next start
  // of the system where that is allowed.
  MoveFileExW(wide.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return false;
}

bool WinFileService::Exists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

namespace {

// The name itself, only when it is a plain file on disk: a reparse point
// (a link or a junction someone placed there) is opened as itself and
// refused, as is a folder, a device or a pipe.
UniqueFile OpenForReading(const std::string& path) {
  UniqueFile file(CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.Get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return UniqueFile();
  return file;
}

// Reads up to size bytes; the count read, which is short only at the end.
bool ReadSome(HANDLE file, std::byte* into, DWORD size, DWORD& got) {
  got = 0;
  return ReadFile(file, into, size, &got, nullptr) != FALSE;
}

}  // namespace

std::optional<std::vector<std::byte>> WinFileService::ReadAll(const std::string& path, std::uint64_t limit) {
  UniqueFile file = OpenForReading(path);
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
      static_cast<std::uint64_t>(size.QuadPart) > limit)
    return std::nullopt;
  std::vector<std::byte> bytes(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    DWORD got = 0;
    if (!ReadSome(file.Get(), bytes.data() + done, left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left),
                  got) ||
        got == 0)
      return std::nullopt;  // shorter than its size said: changed while read
    done += got;
  }
  return bytes;
}

bool WinFileService::ReadBlocks(const std::string& path,
                                const std::function<bool(std::span<const std::byte>)>& sink) {
  UniqueFile file = OpenForReading(path);
  if (!file) return false;
  std::vector<std::byte> block(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!ReadSome(file.Get(), block.data(), static_cast<DWORD>(block.size()), got)) return false;
    if (got == 0) return true;
    if (!sink(std::span<const std::byte>(block.data(), got))) return false;
  }
}

std::vector<std::string> WinFileService::FileNames(const std::string& folder) {
  std::wstring pattern = Utf8ToWide(folder);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern.push_back(L'\\');
  pattern.push_back(L'*');
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(WideToUtf8(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

bool WinFileService::FolderWritable(const std::string& folder) {
  std::string probe = folder;
  if (!probe.empty() && probe.back() != '/' && probe.back() != '\\') probe.push_back('\\');
  probe = plat::TemporaryNameBeside(probe + ".write-test");
  // Tried, not guessed from the folder's security: a read-only medium or a
  // redirected folder refuses even where the permissions would allow.
  UniqueFile file(CreateFileW(Utf8ToWide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return WriteFile(file.Get(), ".", 1, &written, nullptr) && written == 1;
}

}  // namespace brek::win32

namespace brek::win32 {

std::string SettingsFile(plat::App& app) {
  wchar_t base[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base))) {
    app.LogEvent("Settings: no application data folder; zoom levels last for this run only");
    return {};
  }
  const std::wstring folder = std::wstring(base) + L"\\Brekmoor";
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    app.LogEvent("Settings: cannot make " + WideToUtf8(folder) + "; zoom levels last for this run only");
    return {};
  }
  return WideToUtf8(folder + L"\\settings.ini");
}

}  // namespace brek::win32
