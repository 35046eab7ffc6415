// One updater per temporary folder: the lock file, who may hold it, and
// that it does not outlive its holder.
#include "backend/gtk/updater_instance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

// What a lock name may hold besides a lock: each is reported, left as it
// is, and never waited on.
TEST(UpdaterInstanceLock, AnythingButAFileOfThisUsersIsRefusedWithAReason) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"a folder", [](const std::string& at) { std::filesystem::create_directory(at); }, "cannot open it"},
      {"a FIFO", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); },
       "not a file of this user's"},
      {"another user's file",
       [](const std::string& at) {
         std::ofstream(at) << "";
         ASSERT_EQ(chmod(at.c_str(), 0666), 0);
         ASSERT_EQ(chown(at.c_str(), 4242, 4242), 0);
       },
       "not a file of this user's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's file" && geteuid() != 0) continue;  // giving away needs root
    test::TempDir dir;
    const std::string path = dir.File("brekmoor-update.lock");
    c.make(path);
    std::string why;
    {
      gtk::UpdaterInstanceLock lock;
      EXPECT_FALSE(lock.Claim(path, &why));
    }
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_NE(why.find(path), std::string::npos) << why;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"brekmoor-update.lock"});
  }
}

}  // namespace
}  // namespace brek
