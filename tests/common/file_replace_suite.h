/*
 * Runs a backend's file service against real files in a temporary folder, from single calls up to
 * the journal's finish, which is built on them. Replace reports through aside where the old
 * content went, and that path is what Restore or Remove takes next, so the calls have to come in
 * that order. Many tests compare the folder's list of names as well as the contents, so a leftover
 * temporary file fails them too.
 */
#pragma once
// The file service's one-step replacement, as the updater uses it, over the
// backend's own file service (each backend's test defines MakeFileService).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "fakes/fake_app.h"
#include "fakes/test_files.h"
#include "platform/file_service.h"
#include "updater/update_journal.h"

namespace brek::test {

// Declared outside the unnamed namespace below, since the including program has to define it with
// external linkage.
std::unique_ptr<plat::FileService> MakeFileService();

namespace {

class FileReplaceTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so no test sees another's files. Members are
  // destroyed in reverse order: the service goes before the folder.
  TempDir dir;
  std::unique_ptr<plat::FileService> files = MakeFileService();
  std::string aside, error;
};

TEST_F(FileReplaceTest, TheNewFileTakesTheNameAndTheOldContentStaysAsideUntilRemoved) {
  dir.Write("client", "old");
  dir.Write("client.new", "new content");
  ASSERT_TRUE(files->Replace(dir.File("client.new"), dir.File("client"), aside, error)) << error;
  EXPECT_EQ(dir.Read("client"), "new content");
  ASSERT_FALSE(aside.empty());
  // The service picks the aside name itself, so only its folder is checked.
  EXPECT_EQ(std::filesystem::path(aside).parent_path(), std::filesystem::path(dir.Path()));
  EXPECT_EQ(dir.Read(std::filesystem::path(aside).filename().string()), "old");
  EXPECT_EQ(dir.Names().size(), 2u);  // the client and its old content
  EXPECT_TRUE(files->Remove(aside));
  EXPECT_THAT(dir.Names(), ::testing::ElementsAre("client"));
  // Removing a name that does not exist counts as success.
  EXPECT_TRUE(files->Remove(dir.File("never there")));
}

TEST_F(FileReplaceTest, RestorePutsTheOldContentBack) {
  dir.Write("client", "old");
  dir.Write("staged", "new");
  ASSERT_TRUE(files->Replace(dir.File("staged"), dir.File("client"), aside, error)) << error;
  ASSERT_TRUE(files->Restore(aside, dir.File("client"), error)) << error;
  EXPECT_EQ(dir.Read("client"), "old");
  // Restore moves the old content instead of copying it: neither the aside name nor the new
  // content is left.
  EXPECT_THAT(dir.Names(), ::testing::ElementsAre("client"));
}

TEST_F(FileReplaceTest, ANewNameHasNothingAsideAndAFolderIsNeverReplaced) {
  dir.Write("staged", "data");
  ASSERT_TRUE(files->Replace(dir.File("staged"), dir.File("data.pak"), aside, error)) << error;
  // An empty aside tells the caller that there is no old content to restore.
  EXPECT_TRUE(aside.empty());
  EXPECT_EQ(dir.Read("data.pak"), "data");

  std::filesystem::create_directory(dir.File("folder"));
  // The first Replace used up the staged file, so it is written again. The refused one must leave
  // it in place.
  dir.Write("staged", "data");
  EXPECT_FALSE(files->Replace(dir.File("staged"), dir.File("folder"), aside, error));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
  EXPECT_EQ(dir.Read("staged"), "data");
}

TEST_F(FileReplaceTest, BlocksAreReadInOrderAndASinkCanStopThem) {
  std::string content;
  // The 26-letter cycle exposes blocks out of order: with blocks of 8192 bytes, say, each would
  // start two letters further on than the last (8192 mod 26 is 2).
  for (int i = 0; i < 50000; ++i) content += static_cast<char>('a' + i % 26);
  dir.Write("big", content);
  std::string read;
  int blocks = 0;
  EXPECT_TRUE(files->ReadBlocks(dir.File("big"), [&](std::span<const std::byte> b) {
    read.append(reinterpret_cast<const char*>(b.data()), b.size());
    ++blocks;
    return true;
  }));
  EXPECT_EQ(read, content);
  EXPECT_GE(blocks, 1);
  // A sink that stops the reading gives the same false as a missing file.
  EXPECT_FALSE(files->ReadBlocks(dir.File("big"), [](std::span<const std::byte>) { return false; }));
  EXPECT_FALSE(files->ReadBlocks(dir.File("missing"), [](std::span<const std::byte>) { return true; }));
}

TEST_F(FileReplaceTest, FileNamesListsTheFilesOfAFolderButNotItsFolders) {
  dir.Write("b.txt", "b");
  dir.Write("a.exe", "a");
  std::filesystem::create_directory(dir.File("sub"));
  std::vector<std::string> names = files->FileNames(dir.Path());
  // Sorted because the order of the listing is not part of what is tested.
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ::testing::ElementsAre("a.exe", "b.txt"));
  EXPECT_TRUE(files->FileNames(dir.File("missing")).empty());
}

TEST_F(FileReplaceTest, ExistsAndReadAllSeeFilesOnlyAndKeepToTheLimit) {
  dir.Write("manifest", "version=1.0.1\r\nfile|http://h/f|x\r\n");
  std::filesystem::create_directory(dir.File("folder"));
  EXPECT_TRUE(files->Exists(dir.File("manifest")));
  EXPECT_FALSE(files->Exists(dir.File("folder")));
  EXPECT_FALSE(files->Exists(dir.File("missing")));

  const auto all = files->ReadAll(dir.File("manifest"), 1 << 20);
  ASSERT_TRUE(all);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(all->data()), all->size()), dir.Read("manifest"));
  // The limit is inclusive: the 34 bytes written above pass with a limit of 34 and fail with 33.
  EXPECT_TRUE(files->ReadAll(dir.File("manifest"), all->size()));
  EXPECT_FALSE(files->ReadAll(dir.File("manifest"), all->size() - 1)) << "larger than the limit";
  EXPECT_FALSE(files->ReadAll(dir.File("missing"), 1 << 20));
  dir.Write("empty", "");
  const auto empty = files->ReadAll(dir.File("empty"), 1 << 20);
  // An empty file gives a value holding no bytes, unlike the missing file, which gives no value.
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST_F(FileReplaceTest, AFolderIsWritableWhenAFileCanBeMadeThere) {
  EXPECT_TRUE(files->FolderWritable(dir.Path()));
  EXPECT_TRUE(dir.Names().empty());  // the probe is gone
  EXPECT_FALSE(files->FolderWritable(dir.File("missing")));
}

// The journal's finish over this file service: the client's old program
// moved aside with no program in its place (stopped between the two moves
// of a running program's replacement) is put back; a swap with every new
// file in keeps them and removes the old copy and the journal.
TEST_F(FileReplaceTest, AnInterruptedSwapIsFinishedEitherWay) {
  FakeApp app;
  const std::string folder = dir.Path() + std::string(1, std::filesystem::path::preferred_separator);
  // One entry: the final name, the name the new file was staged under, and the name the old one
  // was moved aside to.
  const std::vector<JournalEntry> journal = {
      {"client.exe", "client.exe.part-0000000001", "client.exe.part-0000000002"}};
  dir.Write("client.exe.part-0000000002", "old program");
  dir.Write("client.exe.part-0000000001", "new program");
  dir.Write("update.journal", JournalText(journal));
  // client.exe is absent here, so the old program goes back and the staged new one is deleted
  // along with the journal.
  EXPECT_EQ(FinishInterruptedUpdate(app, *files, folder), JournalOutcome::RolledBack);
  EXPECT_THAT(dir.Names(), ::testing::ElementsAre("client.exe"));
  EXPECT_EQ(dir.Read("client.exe"), "old program");

  // Now the staged name is gone and client.exe holds the new content, as after a completed swap;
  // only the cleanup remains.
  dir.Write("client.exe", "new program");
  dir.Write("client.exe.part-0000000002", "old program");
  dir.Write("update.journal", JournalText(journal));
  EXPECT_EQ(FinishInterruptedUpdate(app, *files, folder), JournalOutcome::RolledForward);
  EXPECT_THAT(dir.Names(), ::testing::ElementsAre("client.exe"));
  EXPECT_EQ(dir.Read("client.exe"), "new program");
}

}  // namespace
}  // namespace brek::test
