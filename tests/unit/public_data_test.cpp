/*
 * Checks the helpers that find the temporary folder, write an embedded resource to disk, build the
 * fixed addresses and word the log lines about pictures. FakeApp stands in for the platform: it
 * supplies the reported folder, the separator and the resources, and collects the log. The save
 * tests go through the real file service in a folder made and removed for each test, then look at
 * the bytes and entries left there. A failure must show twice, as an empty or false result and as
 * a log line.
 */
#include "app/public_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "backend/common/std_file_service.h"
#include "fakes/fake_app.h"

namespace brek {
namespace {

namespace fs = std::filesystem;

TEST(TempFolder, EndsInExactlyOneSeparator) {
  struct Case {
    std::optional<std::string> reported;
    char sep;
    std::optional<std::string> expected;
  } cases[] = {
      {"C:\\Users\\p\\AppData\\Local\\Temp\\", '\\', "C:\\Users\\p\\AppData\\Local\\Temp\\"},
      {"C:\\Users\\p\\AppData\\Local\\Temp", '\\', "C:\\Users\\p\\AppData\\Local\\Temp\\"},
      {std::string("C:\\Temp\0garbage", 15), '\\', "C:\\Temp\\"},
      {"/tmp", '/', "/tmp/"},
      {"/tmp/", '/', "/tmp/"},
      {"", '/', std::nullopt},
      {std::nullopt, '\\', std::nullopt},
  };
  // The third address is built with a length of 15, so it holds a zero byte after C:\Temp; the
  // result is cut there and given one separator. The log must be empty exactly when a folder is
  // returned.
  for (const auto& c : cases) {
    test::FakeApp app;
    app.tempPath = c.reported;
    app.separator = c.sep;
    EXPECT_EQ(TempFolder(app), c.expected) << c.reported.value_or("<none>");
    EXPECT_EQ(app.log.empty(), c.expected.has_value());
  }
}

class SaveResourceToFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("brek_save_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left this folder behind, and the entry counts in the tests
    // depend on starting empty.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir;
  test::FakeApp app;
  plat::StdFileService files;
};

TEST_F(SaveResourceToFileTest, ReplacesALargerFileWithTheExactBytes) {
  const fs::path target = dir / "Update.exe";
  // The stream is a temporary, closed and flushed at the end of the statement. Its 100000 bytes
  // are far more than the 11 saved, so a write that did not cut the file would leave a tail.
  std::ofstream(target, std::ios::binary) << std::string(100000, 'x');
  app.AddResource("UPDATE", 101, std::string("MZ\0\x01payload", 11));

  EXPECT_TRUE(SaveResourceToFile(app, files, 101, "UPDATE", target.string()));
  EXPECT_EQ(Read(target), std::string("MZ\0\x01payload", 11));
  EXPECT_EQ(fs::file_size(target), 11u);
  EXPECT_EQ(Entries(), 1u) << "no temporary file left beside it";
}

TEST_F(SaveResourceToFileTest, MissingResourceLeavesTheTargetAndLogs) {
  const fs::path target = dir / "brek2.ico";
  std::ofstream(target, std::ios::binary) << "old icon";

  EXPECT_FALSE(SaveResourceToFile(app, files, 101, "ICON", target.string()));
  EXPECT_EQ(Read(target), "old icon");
  ASSERT_EQ(app.log.size(), 1u);
  EXPECT_NE(app.log[0].find("ICON/101"), std::string::npos);
}

TEST_F(SaveResourceToFileTest, UnwritableTargetFailsWithoutHalfWrittenFiles) {
  // A folder stands where the file should go: it cannot be replaced.
  const fs::path target = dir / "Update.exe";
  // The entry inside matters: an empty folder could simply be removed to make room for the file,
  // one with content cannot.
  fs::create_directories(target / "busy");
  app.AddResource("UPDATE", 101, "new");

  EXPECT_FALSE(SaveResourceToFile(app, files, 101, "UPDATE", target.string()));
  EXPECT_TRUE(fs::is_directory(target / "busy"));
  EXPECT_EQ(Entries(), 1u) << "no temporary file left beside it";
  EXPECT_EQ(app.log.size(), 1u);
}

TEST_F(SaveResourceToFileTest, APreparedLinkAtAnyTemporaryNameIsNotWrittenThrough) {
  // Someone sharing the folder places links at the names a fixed scheme
  // would use; the file they point to must stay as it is.
  const fs::path victim = dir / "victim.txt";
  std::ofstream(victim, std::ios::binary) << "precious";
  for (const char* name : {"Update.exe.part", "Update.exe.tmp", "Update.exe.new"})
    fs::create_symlink(victim, dir / name);
  app.AddResource("UPDATE", 101, "payload");

  // The save has to succeed although these names are taken, so it may neither write through them
  // nor give up on meeting them.
  EXPECT_TRUE(SaveResourceToFile(app, files, 101, "UPDATE", (dir / "Update.exe").string()));
  EXPECT_EQ(Read(victim), "precious");
  EXPECT_EQ(Read(dir / "Update.exe"), "payload");
}

TEST_F(SaveResourceToFileTest, MissingFolderFails) {
  app.AddResource("ICON", 101, "icon");
  EXPECT_FALSE(SaveResourceToFile(app, files, 101, "ICON", (dir / "no" / "such" / "brek2.ico").string()));
  EXPECT_EQ(app.log.size(), 1u);
}

TEST(Settings, AddressesAndCaptions) {
  EXPECT_EQ(ClientCaption, std::string(GameTitle) + "客户端");
  // The expected addresses are put together from the host constants, so a changed host carries
  // through while a changed path fails here.
  EXPECT_EQ(UpdateManifestURL,
            "http://" + std::string(StaticHost) + "/gamehome/" + std::string(GameCode) + "/update.txt");
  EXPECT_EQ(LoginPageURL, "http://" + std::string(GameHost) + "/micro/");
  EXPECT_EQ(GameSiteURL, "http://" + std::string(GameHost) + "/");
  EXPECT_EQ(PortalURL, "http://" + std::string(PortalHost) + "/");
}

}  // namespace
}  // namespace brek

namespace brek {
namespace {

// Type and id are joined by a slash, and a reason follows after a colon only when one is given:
// the line for 102 ends at "decode", the one for 7 goes on to "truncated".
TEST(PictureLogLines, NameWhereTheTypeTheIdAndWhy) {
  test::FakeApp app;
  LogMissingPicture(app, "Form.AddPicture", "BITMAP", 201);
  LogUndecodablePicture(app, "PublicData.LoadPngResource", "PNG", 102);
  LogUndecodablePicture(app, "PublicData.LoadPngResource", "PNG", 7, "truncated");
  EXPECT_EQ(app.log,
            (std::vector<std::string>{"Form.AddPicture: resource BITMAP/201 is missing",
                                      "PublicData.LoadPngResource: PNG/102 does not decode",
                                      "PublicData.LoadPngResource: PNG/7 does not decode: truncated"}));
}

}  // namespace
}  // namespace brek
