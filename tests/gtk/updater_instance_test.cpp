// One updater per temporary folder: the lock file, who may hold it, and
// that it does not outlive its holder.
#include "backend/gtk/updater_instance.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>

#include "fakes/test_files.h"

namespace brek {
namespace {

TEST(UpdaterInstanceLock, OneHolderAtATimeAndTheFileGoesWithItsHolder) {
  test::TempDir dir;
  const std::string path = dir.File("brekmoor-update.lock");
  std::optional<gtk::UpdaterInstanceLock> first(std::in_place);
  ASSERT_TRUE(first->Claim(path));
  EXPECT_TRUE(first->Claim(path)) << "a holder asking again keeps it";
  gtk::UpdaterInstanceLock second;
  EXPECT_FALSE(second.Claim(path)) << "a second updater while the first runs";
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"brekmoor-update.lock"});

  first.reset();
  EXPECT_TRUE(dir.Names().empty()) << "nothing left in the folder";
  ASSERT_TRUE(second.Claim(path)) << "free again once the first has ended";
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"brekmoor-update.lock"});
}

TEST(UpdaterInstanceLock, AFileLeftByAKilledUpdaterIsTakenOverAndRemoved) {
  test::TempDir dir;
  dir.Write("brekmoor-update.lock", "");
  {
    gtk::UpdaterInstanceLock lock;
    EXPECT_TRUE(lock.Claim(dir.File("brekmoor-update.lock")));
  }
  EXPECT_TRUE(dir.Names().empty());
}

TEST(UpdaterInstanceLock, ALinkAtTheNameIsNeitherFollowedNorRemoved) {
  test::TempDir dir;
  dir.Write("other", "kept");
  ASSERT_EQ(symlink(dir.File("other").c_str(), dir.File("brekmoor-update.lock").c_str()), 0);
  {
    gtk::UpdaterInstanceLock lock;
    EXPECT_FALSE(lock.Claim(dir.File("brekmoor-update.lock")));
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"brekmoor-update.lock", "other"}));
  EXPECT_EQ(dir.Read("other"), "kept");
}

}  // namespace
}  // namespace brek
