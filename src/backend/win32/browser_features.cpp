/*
 * Reads and writes Internet Explorer feature-control settings, which are registry values named
 * after a program's file name under a key for each feature. Value searches the policy and ordinary
 * keys, while SetValue writes only the current user's ordinary key; RunningFileName supplies the
 * file name of the running program.
 */
#include "backend/win32/browser_features.h"

#include <string>

#include "backend/win32/handles.h"
#include "backend/win32/text.h"

namespace brek::win32 {
namespace {

constexpr wchar_t kFeatureControl[] = L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\";
constexpr wchar_t kPolicyFeatureControl[] =
    L"Software\\Policies\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\";

std::optional<std::uint32_t> ReadDword(HKEY root, const std::wstring& key, const std::wstring& name) {
  UniqueHkey opened;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, opened.Put()) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof data;
  if (RegQueryValueExW(opened.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  // A value of another type is still someone's choice: it is kept as it is.
  return type == REG_DWORD && size == sizeof data ? data : 0u;
}

}  // namespace

std::optional<std::uint32_t> RegistryFeatureStore::Value(std::string_view feature,
                                                         std::string_view program) const {
  const std::wstring name = Utf8ToWide(program);
  const std::wstring wideFeature = Utf8ToWide(feature);
  // The first place that has a value wins, so the order is the precedence: policies before
  // ordinary settings, the machine's policy before the user's, but the user's ordinary setting
  // before the machine's.
  const struct {
    HKEY root;
    const wchar_t* base;
  } places[] = {{HKEY_LOCAL_MACHINE, kPolicyFeatureControl},
                {HKEY_CURRENT_USER, kPolicyFeatureControl},
                {HKEY_CURRENT_USER, kFeatureControl},
                {HKEY_LOCAL_MACHINE, kFeatureControl}};
  for (const auto& place : places)
    if (auto value = ReadDword(place.root, place.base + wideFeature, name)) return value;
  return std::nullopt;
}

// Creates the feature's key if it does not exist. A policy value still takes precedence when Value
// is asked afterwards.
bool RegistryFeatureStore::SetValue(std::string_view feature, std::string_view program, std::uint32_t value) {
  const std::wstring key = kFeatureControl + Utf8ToWide(feature);
  UniqueHkey opened;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                      nullptr, opened.Put(), nullptr) != ERROR_SUCCESS)
    return false;
  const DWORD data = value;
  return RegSetValueExW(opened.Get(), Utf8ToWide(program).c_str(), 0, REG_DWORD,
                        reinterpret_cast<const BYTE*>(&data), sizeof data) == ERROR_SUCCESS;
}

std::string RunningFileName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the path was cut off, so the buffer doubles, 260 to
    // 520 and on, until the path fits.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    // Ends the growth: at 33280 characters, the first doubling past this limit, a path that still
    // does not fit gives an empty name.
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  // Keeps what follows the last separator: C:\Apps\chat.exe gives chat.exe.
  const auto slash = path.find_last_of(L"\\/");
  return WideToUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

}  // namespace brek::win32
