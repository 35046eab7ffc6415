// One updater per temporary folder: the lock file, who may hold it, and
// that it does not outlive its holder.
#include "backend/gtk/updater_instance.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
  ASSERT_EQ(first->Claim(path), InstanceClaim::Claimed);
  EXPECT_EQ(first->Claim(path), InstanceClaim::Claimed) << "a holder asking again keeps it";
  gtk::UpdaterInstanceLock second;
  EXPECT_EQ(second.Claim(path), InstanceClaim::AnotherRuns) << "a second updater while the first runs";
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"brekmoor-update.lock"});

  first.reset();
  EXPECT_TRUE(dir.Names().empty()) << "nothing left in the folder";
  ASSERT_EQ(second.Claim(path), InstanceClaim::Claimed) << "free again once the first has ended";
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"brekmoor-update.lock"});
}

TEST(UpdaterInstanceLock, AFileLeftByAKilledUpdaterIsTakenOverAndRemoved) {
  test::TempDir dir;
  dir.Write("brekmoor-update.lock", "");
  {
    gtk::UpdaterInstanceLock lock;
    EXPECT_EQ(lock.Claim(dir.File("brekmoor-update.lock")), InstanceClaim::Claimed);
  }
  EXPECT_TRUE(dir.Names().empty());
}

TEST(UpdaterInstanceLock, ALinkAtTheNameIsNeitherFollowedNorRemoved) {
  test::TempDir dir;
  dir.Write("other", "kept");
  ASSERT_EQ(symlink(dir.File("other").c_str(), dir.File("brekmoor-update.lock").c_str()), 0);
  {
    gtk::UpdaterInstanceLock lock;
    // Not taken for another copy: the name cannot be used at all.
    EXPECT_EQ(lock.Claim(dir.File("brekmoor-update.lock")), InstanceClaim::Unavailable);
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
      EXPECT_EQ(lock.Claim(path, &why), InstanceClaim::Unavailable);
    }
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_NE(why.find(path), std::string::npos) << why;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"brekmoor-update.lock"});
  }
}

// A folder where no file can be made (full, out of inodes, or gone) is not
// another copy running.
TEST(UpdaterInstanceLock, AFileThatCannotBeMadeIsNotAnotherCopy) {
  test::TempDir dir;
  gtk::UpdaterInstanceLock lock;
  EXPECT_EQ(lock.Claim(dir.File("gone/brekmoor-update.lock")), InstanceClaim::Unavailable);
  if (geteuid() != 0) return;  // mounting needs the superuser
  // A tmpfs with its inodes used up, in a mount namespace of a child's own.
  const std::string folder = dir.Path();
  const std::string lockPath = dir.File("brekmoor-update.lock");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,nr_inodes=2") != 0)
      _exit(2);
    for (int i = 0; i < 4; ++i) {
      const std::string name = folder + "/f" + std::to_string(i);
      const int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0600);
      if (fd >= 0) close(fd);
    }
    gtk::UpdaterInstanceLock full;
    _exit(full.Claim(lockPath) == InstanceClaim::Unavailable ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 2) << "the tmpfs could not be made";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a full folder was taken for another copy";
}

}  // namespace
}  // namespace brek
