// The player's own temporary folder over the real standard file service:
// the folder is the running user's alone, and what another user (or a
// program of theirs) may have left at the client's fixed names there is
// never followed, read, run or waited on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "backend/common/std_file_service.h"
#include "fakes/test_files.h"

namespace brek {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A user id that is not the running user's.
constexpr uid_t kOtherUser = 4242;

// Each name is combined with each kind in kHostile, so 5 names and 4 kinds give 20 runs of every
// HostileEntryTest.
const char* const kFixedNames[] = {"update.txt", "update.txt.minisig", "brekmoor-update",
                                   "brekmoor-update.lock", "brek2.ico"};

// lstat looks at the entry itself, so a link reports its own type and not its target's. A path
// that cannot be examined gives 0, which passes no S_ISDIR check.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Runs step with a bound. A step stuck on a FIFO is freed by opening the
// FIFO's other end, so the test reports the hang instead of hanging.
bool FinishesInTime(const std::string& fifo, const std::function<void()>& step) {
  // The step needs a thread of its own, and the future from std::async waits for that thread when
  // it is destroyed. Returning false at once would therefore hang here, which is why the loop
  // below first gets the step unstuck.
  auto done = std::async(std::launch::async, step);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
  for (int i = 0; i < 50 && done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready; ++i) {
    // O_RDWR counts as both reader and writer, so it releases a step blocked in open from either
    // side, and O_NONBLOCK keeps this call from blocking itself. Up to 50 rounds of 100 ms allow
    // about five seconds more.
    const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) close(fd);
  }
  return false;
}

enum class Planted { Folder, Fifo, LinkToAFile, AnotherUsersFile };

struct HostileCase {
  const char* name;
  Planted kind;
};

const HostileCase kHostile[] = {
    {"AFolder", Planted::Folder},
    {"AFifo", Planted::Fifo},
    {"ALinkToAFileOfThePlayers", Planted::LinkToAFile},
    {"AnotherUsersFile", Planted::AnotherUsersFile},
};

class HostileEntryTest : public ::testing::TestWithParam<std::tuple<HostileCase, const char*>> {
 protected:
  void SetUp() override {
    // Giving a file to another user takes root's rights; a skip in SetUp also keeps the test body
    // from running.
    if (Kind() == Planted::AnotherUsersFile && geteuid() != 0)
      GTEST_SKIP() << "giving a file away needs root";
    // Written for every kind, not just for the link that points to it, so both tests can check it
    // without asking which kind they have.
    dir.Write("kept", "the player's own file");
    switch (Kind()) {
      case Planted::Folder:
        ASSERT_TRUE(fs::create_directory(At()));
        break;
      case Planted::Fifo:
        ASSERT_EQ(mkfifo(At().c_str(), 0666), 0);
        break;
      case Planted::LinkToAFile:
        ASSERT_EQ(symlink(dir.File("kept").c_str(), At().c_str()), 0);
        break;
      case Planted::AnotherUsersFile:
        dir.Write(std::get<1>(GetParam()), "version=9.9.9\r\nplanted by another user\r\n");
        // Everybody may read and write the file, so a refusal has to come from its owner and not
        // from missing permissions.
        ASSERT_EQ(chmod(At().c_str(), 0666), 0);
        ASSERT_EQ(chown(At().c_str(), kOtherUser, kOtherUser), 0);
        break;
    }
  }
  Planted Kind() const { return std::get<0>(GetParam()).kind; }
  std::string At() const { return dir.File(std::get<1>(GetParam())); }

  test::TempDir dir;
  plat::StdFileService files;
};

TEST_P(HostileEntryTest, IsNeitherReadNorFollowedNorWaitedOn) {
  // exists, blocks and executable start at the opposite of the expected results, so a call that
  // leaves no result cannot pass as a refusal.
  bool exists = true;
  std::optional<std::vector<std::byte>> all;
  bool blocks = true;
  std::size_t handed = 0;
  bool executable = true;
  ASSERT_TRUE(FinishesInTime(At(), [&] {
    exists = files.Exists(At());
    all = files.ReadAll(At(), 1 << 20);
    // The callback counts bytes because a false result alone would not show that nothing was
    // handed over before the refusal.
    blocks = files.ReadBlocks(At(), [&](std::span<const std::byte> b) {
      handed += b.size();
      return true;
    });
    executable = files.MarkExecutable(At());
  }));
  EXPECT_FALSE(exists);
  EXPECT_FALSE(all.has_value());
  EXPECT_FALSE(blocks);
  EXPECT_EQ(handed, 0U);
  EXPECT_FALSE(executable);
  EXPECT_EQ(ModeOf(dir.File("kept")) & 0111, 0U) << "the link's target was made executable";
}

TEST_P(HostileEntryTest, WritingTheNameReplacesTheEntryOrRefusesAFolder) {
  std::unique_ptr<plat::StagedFile> staged;
  std::string error;
  bool committed = false;
  ASSERT_TRUE(FinishesInTime(At(), [&] {
    staged = files.Stage(At(), {}, error);
    const std::string body = "the client's own";
    // The chain stops at the first failure, so a null staged file is never written to, and error
    // holds what Stage or Commit said.
    committed = staged && staged->Write(std::as_bytes(std::span(body))) && staged->Commit(error);
  }));
  EXPECT_EQ(dir.Read("kept"), "the player's own file") << "written through a link";
  if (Kind() == Planted::Folder) {
    EXPECT_FALSE(committed);
    EXPECT_THAT(error, HasSubstr("it is a folder"));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(At())));
    return;
  }
  ASSERT_TRUE(committed) << error;
  // A regular file owned by the running user shows that the entry itself was replaced: writing
  // into the planted one would have left a link, a FIFO or user 4242 as the owner. ReadAll below
  // must then accept the name it refused before.
  struct stat st {};
  ASSERT_EQ(lstat(At().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(files.ReadAll(At(), 1 << 20).has_value(), true);
}

std::string HostileName(const ::testing::TestParamInfo<std::tuple<HostileCase, const char*>>& info) {
  std::string name = std::string(std::get<0>(info.param).name) + "At_";
  for (const char* c = std::get<1>(info.param); *c; ++c) name.push_back(std::isalnum(*c) ? *c : '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(FixedNames, HostileEntryTest,
                         ::testing::Combine(::testing::ValuesIn(kHostile), ::testing::ValuesIn(kFixedNames)),
                         HostileName);

// What may already be where the folder is to be, and what becomes of it.
enum class Before { Nothing, OurFolder0700, OurFolderOpenToAll, ALinkToOurFolder, AFile, AnotherUsersFolder };

// used is the expected result of ClaimPrivateFolder. In the table below, only the user's own
// folder with too wide a mode is both used and reported, because it is put right first.
struct FolderCase {
  const char* name;
  Before before;
  bool used;
  const char* note;  // a part of the one line said, "" for none
};

const FolderCase kFolders[] = {
    {"MissingIsMadeForThePlayerAlone", Before::Nothing, true, ""},
    {"ThePlayersOwnIsUsedAsItIs", Before::OurFolder0700, true, ""},
    {"ThePlayersOwnOpenToAllIsClosedAgain", Before::OurFolderOpenToAll, true, "the player's alone again"},
    {"ALinkIsNotFollowed", Before::ALinkToOurFolder, false, "not a folder of its own"},
    {"AFileIsNotAFolder", Before::AFile, false, "not a folder of its own"},
    {"AnotherUsersFolderIsRefused", Before::AnotherUsersFolder, false, "belongs to user 4242"},
};

class PrivateFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(PrivateFolderTest, IsThePlayersAloneOrRefused) {
  const FolderCase& c = GetParam();
  if (c.before == Before::AnotherUsersFolder && geteuid() != 0)
    GTEST_SKIP() << "giving a folder away needs root";
  test::TempDir dir;
  const std::string path = dir.File("brekmoor");
  switch (c.before) {
    case Before::Nothing:
      break;
    case Before::OurFolder0700:
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
      break;
    case Before::OurFolderOpenToAll:
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
      // The mode given to mkdir is reduced by the umask, so chmod is what makes the folder really
      // 0777.
      ASSERT_EQ(chmod(path.c_str(), 0777), 0);
      break;
    case Before::ALinkToOurFolder:
      // The target would be acceptable by itself, owned by the user and 0700, so only the link can
      // be the cause of the refusal.
      ASSERT_EQ(mkdir(dir.File("elsewhere").c_str(), 0700), 0);
      ASSERT_EQ(symlink(dir.File("elsewhere").c_str(), path.c_str()), 0);
      break;
    case Before::AFile:
      dir.Write("brekmoor", "");
      break;
    case Before::AnotherUsersFolder:
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
      ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
      break;
  }
  std::string note;
  EXPECT_EQ(plat::ClaimPrivateFolder(path, note), c.used);
  if (*c.note) {
    EXPECT_THAT(note, HasSubstr(c.note));
  } else {
    EXPECT_EQ(note, "");
  }
  if (c.used) {
    // ModeOf does not follow links, so S_ISDIR holds only for a real folder at this path.
    const mode_t mode = ModeOf(path);
    EXPECT_TRUE(S_ISDIR(mode));
    EXPECT_EQ(mode & 0777, 0700U);
  }
  if (c.before == Before::ALinkToOurFolder) {
    EXPECT_TRUE(fs::is_symlink(path)) << "the link was removed";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PrivateFolderTest, ::testing::ValuesIn(kFolders),
                         [](const auto& info) { return std::string(info.param.name); });

// The environment PlayerTempFolder looks at, and what it logs.
struct Environment {
  std::map<std::string, std::string> vars;
  std::vector<std::string> log;
  std::optional<std::string> Folder() {
    // The lookup behaves like getenv: null for an unset variable, otherwise a pointer into vars
    // that is valid until that entry changes.
    return plat::PlayerTempFolder(
        [this](const char* name) {
          auto it = vars.find(name);
          return it == vars.end() ? static_cast<const char*>(nullptr) : it->second.c_str();
        },
        [this](const std::string& line) { log.push_back(line); });
  }
};

TEST(PlayerTempFolder, TheRuntimeFolderFirstThenTheCacheNeverTheSharedOne) {
  test::TempDir dir;
  const std::string runtime = dir.File("run");
  const std::string cache = dir.File("cache");
  const std::string home = dir.File("home");
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);

  Environment env;
  env.vars = {{"XDG_RUNTIME_DIR", runtime}, {"XDG_CACHE_HOME", cache}, {"HOME", home}};
  EXPECT_EQ(env.Folder(), runtime + "/brekmoor");
  EXPECT_TRUE(env.log.empty());

  // The runtime folder's place taken by a link: the cache's, with one line.
  fs::remove(runtime + "/brekmoor");
  // The link stays in place for the rest of the test; the last block relies on it to have this
  // runtime folder refused again.
  ASSERT_EQ(symlink(dir.Path().c_str(), (runtime + "/brekmoor").c_str()), 0);
  EXPECT_EQ(env.Folder(), cache + "/brekmoor") << "the cache folder is made when missing";
  EXPECT_THAT(env.log, ::testing::ElementsAre(HasSubstr(runtime + "/brekmoor")));
  EXPECT_EQ(ModeOf(cache + "/brekmoor") & 0777, 0700U);

  // No runtime folder, or one that is not an absolute path: the cache's;
  // without XDG_CACHE_HOME, ~/.cache.
  env.vars = {{"XDG_RUNTIME_DIR", "run"}, {"HOME", home}};
  EXPECT_EQ(env.Folder(), home + "/.cache/brekmoor");

  // A TMPDIR of the player's that nobody else can write is used as it is;
  // one open to all (as /tmp is), or a link, is passed over with a line.
  const std::string named = dir.File("mine");
  ASSERT_EQ(mkdir(named.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("shared").c_str(), 0700), 0);
  ASSERT_EQ(chmod(dir.File("shared").c_str(), 01777), 0);
  ASSERT_EQ(symlink(named.c_str(), dir.File("link").c_str()), 0);
  // The mode 0755 lets others read but not write, which is enough for TMPDIR, while the client's
  // own folder has to be 0700. The result is the named folder itself, without the trailing slash
  // and without a brekmoor subfolder.
  env.vars = {{"TMPDIR", named + "/"}, {"XDG_RUNTIME_DIR", dir.File("run2")}, {"XDG_CACHE_HOME", cache}};
  ASSERT_EQ(mkdir(dir.File("run2").c_str(), 0700), 0);
  env.log.clear();
  EXPECT_EQ(env.Folder(), named);
  EXPECT_EQ(ModeOf(named) & 07777, 0755U) << "the player's own folder is not changed";
  EXPECT_TRUE(env.log.empty());
  for (const char* other : {"shared", "link"}) {
    env.log.clear();
    env.vars["TMPDIR"] = dir.File(other);
    EXPECT_EQ(env.Folder(), dir.File("run2") + "/brekmoor") << other;
    EXPECT_THAT(env.log, ::testing::ElementsAre(HasSubstr("TMPDIR"))) << other;
  }
  EXPECT_EQ(ModeOf(dir.File("shared")) & 07777, 01777U);

  // Nothing acceptable: no temporary folder at all rather than /tmp.
  env.log.clear();
  env.vars = {{"XDG_RUNTIME_DIR", runtime}, {"XDG_CACHE_HOME", dir.File("kept")}};
  dir.Write("kept", "");
  // The runtime folder is refused for its link, the cache because its parent is a plain file, and
  // HOME is unset. Two places are passed over, hence two lines.
  EXPECT_EQ(env.Folder(), std::nullopt);
  EXPECT_EQ(env.log.size(), 2U);
}

}  // namespace
}  // namespace brek
