// The control's feature settings as the client keeps them in the registry
// (read back with the registry API): written for the executable when no
// value is there, a value the player or an administrator set kept.
#include "backend/win32/browser_features.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/browser_features.h"
#include "backend/win32/handles.h"
#include "win32/win_test_env.h"

namespace brek {
namespace {

constexpr wchar_t kProgram[] = L"Brekmoor.exe";
constexpr const wchar_t* kFeatures[] = {L"FEATURE_BROWSER_EMULATION", L"FEATURE_GPU_RENDERING"};

std::wstring UserKey(const wchar_t* feature) {
  return std::wstring(L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\") + feature;
}

std::optional<DWORD> Read(HKEY root, const wchar_t* feature) {
  DWORD data = 0;
  DWORD size = sizeof data;
  if (RegGetValueW(root, UserKey(feature).c_str(), kProgram, RRF_RT_REG_DWORD, nullptr, &data, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return data;
}

void Write(HKEY root, const wchar_t* feature, DWORD value) {
  ASSERT_EQ(RegSetKeyValueW(root, UserKey(feature).c_str(), kProgram, REG_DWORD, &value, sizeof value),
            ERROR_SUCCESS);
}

void Remove(HKEY root, const wchar_t* feature) {
  RegDeleteKeyValueW(root, UserKey(feature).c_str(), kProgram);
}

// The prefix is shared with other runs: the values for the program are
// removed before and after each case.
class WinBrowserFeatures : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    for (const wchar_t* f : kFeatures) {
      Remove(HKEY_CURRENT_USER, f);
      Remove(HKEY_LOCAL_MACHINE, f);
    }
  }
  void Apply() {
    win32::RegistryFeatureStore store;
    ApplyBrowserFeatures(store, "Brekmoor.exe", test::WinTestApp());
  }
};

TEST_F(WinBrowserFeatures, AbsentValuesAreWrittenForTheExecutableInTheUsersSettings) {
  ASSERT_EQ(Read(HKEY_CURRENT_USER, kFeatures[0]), std::nullopt);
  Apply();
  EXPECT_EQ(Read(HKEY_CURRENT_USER, L"FEATURE_BROWSER_EMULATION"), 11001u);
  EXPECT_EQ(Read(HKEY_CURRENT_USER, L"FEATURE_GPU_RENDERING"), 1u);
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, L"FEATURE_BROWSER_EMULATION"), std::nullopt)
      << "the machine's stay alone";
}

TEST_F(WinBrowserFeatures, APlayersValueIsKeptAndTheMissingOneWritten) {
  Write(HKEY_CURRENT_USER, L"FEATURE_BROWSER_EMULATION", 10001);
  Apply();
  EXPECT_EQ(Read(HKEY_CURRENT_USER, L"FEATURE_BROWSER_EMULATION"), 10001u);
  EXPECT_EQ(Read(HKEY_CURRENT_USER, L"FEATURE_GPU_RENDERING"), 1u);
}

// The control reads the machine's value when the user has none: writing the
// user's would override the administrator.
TEST_F(WinBrowserFeatures, AnAdministratorsMachineValueIsNotOverriddenForTheUser) {
  Write(HKEY_LOCAL_MACHINE, L"FEATURE_GPU_RENDERING", 0);
  Apply();
  EXPECT_EQ(Read(HKEY_CURRENT_USER, L"FEATURE_GPU_RENDERING"), std::nullopt);
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, L"FEATURE_GPU_RENDERING"), 0u);
  EXPECT_EQ(Read(HKEY_CURRENT_USER, L"FEATURE_BROWSER_EMULATION"), 11001u);
}

TEST(WinRunningFileName, IsTheExecutablesFileNameWithItsExtension) {
  EXPECT_EQ(win32::RunningFileName(), "brekmoor_win32_tests.exe");
}

}  // namespace
}  // namespace brek
