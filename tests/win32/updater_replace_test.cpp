// A program that is running cannot be overwritten on Windows; the file
// service renames it aside and puts the new file in its place. A copy of
// the updater, waiting on its message box, is the running program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend/win32/win.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "backend/win32/handles.h"
#include "backend/win32/updater_instance.h"
#include "backend/win32/win_file_service.h"
#include "fakes/test_files.h"

namespace brek::test {
namespace {

std::filesystem::path ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

TEST(WinUpdaterReplaceTest, ARunningProgramIsMovedAsideAndItsNameGetsTheNewFile) {
  const std::filesystem::path updater = ProgramFolder() / "Update.exe";
  if (!std::filesystem::exists(updater)) GTEST_SKIP() << "Update.exe is not built";
  TempDir dir;
  std::filesystem::create_directory(dir.File("temp"));
  const std::string running = dir.File("running.exe");
  std::filesystem::copy_file(updater, running);

  // With no manifest in its temporary folder it tells the player so and
  // waits. The folder is given to it alone: this process keeps its own.
  char oldTmp[MAX_PATH] = {}, oldTemp[MAX_PATH] = {};
  GetEnvironmentVariableA("TMP", oldTmp, MAX_PATH);
  GetEnvironmentVariableA("TEMP", oldTemp, MAX_PATH);
  SetEnvironmentVariableA("TMP", dir.File("temp").c_str());
  SetEnvironmentVariableA("TEMP", dir.File("temp").c_str());
  std::string commandLine = "\"" + running + "\" " + dir.Path() + "|" + running;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(running.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  SetEnvironmentVariableA("TMP", oldTmp);
  SetEnvironmentVariableA("TEMP", oldTemp);
  UniqueHandle<win32::WinTraits<HANDLE, CloseHandle>> processHandle(process.hProcess);
  CloseHandle(process.hThread);
  WaitForInputIdle(process.hProcess, 10000);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "it runs";

  dir.Write("staged", "the new program");
  win32::WinFileService files;
  // The old program goes under the name the caller chose (its journal names it).
  const std::string chosen = dir.File("running.exe.part-0123456789");
  std::string aside = chosen, error;
  EXPECT_TRUE(files.Replace(dir.File("staged"), running, aside, error)) << error;
  EXPECT_EQ(dir.Read("running.exe"), "the new program");
  ASSERT_EQ(aside, chosen);
  std::ifstream old(aside, std::ios::binary);
  char mz[2] = {};
  old.read(mz, 2);
  EXPECT_EQ(std::string(mz, 2), "MZ");  // the running program, whole, beside it

  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 10000);
  old.close();
  EXPECT_TRUE(files.Remove(aside));
}

// One updater per session: a second claim is another copy, not a failure.
TEST(WinUpdaterInstanceTest, ASecondClaimIsAnotherCopyUntilTheFirstEnds) {
  std::optional<win32::UpdaterInstanceMutex> first(std::in_place);
  ASSERT_EQ(first->Claim(), InstanceClaim::Claimed);
  EXPECT_EQ(first->Claim(), InstanceClaim::Claimed);
  win32::UpdaterInstanceMutex second;
  EXPECT_EQ(second.Claim(), InstanceClaim::AnotherRuns);
  first.reset();
  EXPECT_EQ(second.Claim(), InstanceClaim::Claimed);
}

}  // namespace
}  // namespace brek::test
