// What the Windows file service reads: only a plain file at the name itself,
// never a folder, nor what a link (a reparse point) there leads to.
#include <gtest/gtest.h>

#include "backend/win32/win.h"

#include <fstream>
#include <string>

#include "backend/win32/text.h"
#include "backend/win32/win_file_service.h"
#include "fakes/test_files.h"

namespace brek::test {
namespace {

// Every way of reading at finds nothing.
void NothingIsRead(win32::WinFileService& files, const std::string& at) {
  EXPECT_FALSE(files.Exists(at));
  EXPECT_FALSE(files.ReadAll(at, 1 << 20).has_value());
  std::size_t handed = 0;
  EXPECT_FALSE(files.ReadBlocks(at, [&](std::span<const std::byte> b) {
    handed += b.size();
    return true;
  }));
  EXPECT_EQ(handed, 0U);
}

TEST(WinFileServiceReads, AFolderAtTheNameIsNotReadAndAPlainFileIs) {
  TempDir dir;
  win32::WinFileService files;
  ASSERT_TRUE(CreateDirectoryW(win32::Utf8ToWide(dir.File("brek2.ico")).c_str(), nullptr));
  NothingIsRead(files, dir.File("brek2.ico"));
  dir.Write("update.txt", "version=1.0.0");
  EXPECT_TRUE(files.Exists(dir.File("update.txt")));
  EXPECT_EQ(files.ReadAll(dir.File("update.txt"), 1 << 20).value_or(std::vector<std::byte>()).size(), 13U);
}

TEST(WinFileServiceReads, ALinkAtTheNameIsNotFollowed) {
  TempDir dir;
  dir.Write("kept", "the player's own file");
  const std::string at = dir.File("update.txt");
  if (!CreateSymbolicLinkW(win32::Utf8ToWide(at).c_str(), win32::Utf8ToWide(dir.File("kept")).c_str(), 0) ||
      !std::ifstream(at).good())
    GTEST_SKIP() << "this system makes no link that leads to a file (Wine 8 here)";
  win32::WinFileService files;
  NothingIsRead(files, at);
}

}  // namespace
}  // namespace brek::test
