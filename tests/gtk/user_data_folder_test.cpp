// The data folder that keeps the first account's logins: made private,
// closed when it was open, refused when it is not the user's own.
#include "backend/gtk/user_data_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "gtk_test_env.h"

namespace brek {
namespace {

namespace fs = std::filesystem;

// Checks, on real directories below a fresh temporary root, that MakePrivateFolder leaves a folder
// with mode 0700 or answers false. Each test gets its own root, builds the starting state there,
// calls Make and reads the permissions back through Mode. The destructor removes the whole tree,
// and copying is deleted so that no second object removes it too.
class PrivateFolderTest : public ::testing::Test {
 protected:
  PrivateFolderTest() {
    char pattern[] = "/tmp/brek-data-folder-XXXXXX";
    root = mkdtemp(pattern);
  }
  ~PrivateFolderTest() override { fs::remove_all(root); }
  PrivateFolderTest(const PrivateFolderTest&) = delete;
  PrivateFolderTest& operator=(const PrivateFolderTest&) = delete;

  static unsigned Mode(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
  }
  bool Make(const fs::path& p) { return gtk::MakePrivateFolder(test::GtkTestApp(), p.string()); }

  fs::path root;
};

TEST_F(PrivateFolderTest, AMissingFolderIsMadeWithItsParentsForTheUserAlone) {
  const fs::path folder = root / "share" / "brekmoor";
  ASSERT_TRUE(Make(folder));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_TRUE(Make(folder)) << "a folder that is right already stays as it is";
  EXPECT_EQ(Mode(folder), 0700u);
}

TEST_F(PrivateFolderTest, AFolderOpenToOthersIsClosed) {
  const fs::path folder = root / "brekmoor";
  fs::create_directory(folder);
  // Set by chmod because the mode create_directory gives depends on the process's umask.
  chmod(folder.c_str(), 0775);
  ASSERT_TRUE(Make(folder));
  EXPECT_EQ(Mode(folder), 0700u);
}

TEST_F(PrivateFolderTest, AFileInItsPlaceOrAnotherUsersFolderIsNotUsed) {
  const fs::path file = root / "brekmoor";
  std::ofstream(file) << "not a folder";
  EXPECT_FALSE(Make(file));

  const fs::path theirs = root / "theirs";
  fs::create_directory(theirs);
  // Already 0700, so only the owner can be the reason for refusal.
  chmod(theirs.c_str(), 0700);
  // Comes last because the skip ends the test here when chown is not permitted.
  if (chown(theirs.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "giving a folder away needs root";
  EXPECT_FALSE(Make(theirs));
}

}  // namespace
}  // namespace brek
