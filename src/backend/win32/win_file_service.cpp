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
