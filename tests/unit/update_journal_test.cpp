// The journal of an update's swap: what is read from it (as text from
// outside), and what is done for each state a swap can be found in, on real
// files in a private folder.
#include "updater/update_journal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "fakes/fake_app.h"
#include "fakes/test_files.h"

namespace brek {
namespace {

using ::testing::ElementsAre;

constexpr const char* kHead = "brekmoor update journal 1\n";

// Names outside ASCII must survive the round trip unchanged. A heading with no entries is a valid
// journal, and an empty last field is allowed: it marks a file that had no older copy to set
// aside.
TEST(UpdateJournalText, WhatIsWrittenReadsBack) {
  const std::vector<JournalEntry> entries = {
      {"brekmoor", "brekmoor.part-0123456789", "brekmoor.part-abcdef0123"},
      {"中文名.pak", "中文名.pak.part-0000000000", "中文名.pak.part-ffffffffff"}};
  std::string why;
  const auto read = ParseJournal(JournalText(entries), why);
  ASSERT_TRUE(read) << why;
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[1].name, "中文名.pak");
  EXPECT_EQ((*read)[1].staged, "中文名.pak.part-0000000000");
  EXPECT_EQ((*read)[1].aside, "中文名.pak.part-ffffffffff");
  EXPECT_TRUE(ParseJournal(kHead, why)) << "a release of no files";
  EXPECT_TRUE(ParseJournal(std::string(kHead) + "new.pak|new.pak.part-0123456789|\n", why)) << why;
}

TEST(UpdateJournalText, AnythingButPlainNamesAndTheirOwnTemporaryNamesIsRefused) {
  const std::string ok = "brekmoor|brekmoor.part-0123456789|brekmoor.part-abcdef0123\n";
  // Each text breaks one rule: the exact heading, a line feed at the end of each line, three
  // fields, a plain name that is no path and not reserved on Windows, and temporary names built
  // from the entry's own name. The part ending in abcdef012 has nine digits where ten are needed.
  // The staged name may not be empty, and the two temporary names must differ.
  const char* texts[] = {
      "",
      "brekmoor update journal 2\n",
      "brekmoor update journal 1",  // cut short
      "brekmoor update journal 1\nbrekmoor|brekmoor.part-0123456789|brekmoor.part-abcdef0123",
      "brekmoor update journal 1\nbrekmoor|brekmoor.part-0123456789\n",
      "brekmoor update journal 1\nbrekmoor|brekmoor.part-0123456789|brekmoor.part-abcdef0123|x\n",
      "brekmoor update journal 1\n../brekmoor|../brekmoor.part-0123456789|../brekmoor.part-abcdef0123\n",
      "brekmoor update journal 1\n/etc/passwd|/etc/passwd.part-0123456789|/etc/passwd.part-abcdef0123\n",
      "brekmoor update journal 1\nsub\\x|sub\\x.part-0123456789|sub\\x.part-abcdef0123\n",
      "brekmoor update journal 1\nCON|CON.part-0123456789|CON.part-abcdef0123\n",
      "brekmoor update journal 1\nbrekmoor|readme.txt.part-0123456789|brekmoor.part-abcdef0123\n",
      "brekmoor update journal 1\nbrekmoor|brekmoor.part-0123456789|readme.txt\n",
      "brekmoor update journal 1\nbrekmoor|brekmoor.part-0123456789|brekmoor.part-0123456789\n",
      "brekmoor update journal 1\nbrekmoor|brekmoor.part-0123456789|brekmoor.part-abcdef012\n",
      "brekmoor update journal 1\nbrekmoor||brekmoor.part-abcdef0123\n",
  };
  for (const char* text : texts) {
    std::string why;
    EXPECT_FALSE(ParseJournal(text, why)) << "[" << text << "]";
    // A refusal has to give its reason, since the caller has nothing else to log.
    EXPECT_FALSE(why.empty()) << "[" << text << "]";
  }
  std::string why;
  EXPECT_FALSE(ParseJournal(
      std::string(kHead) + ok + "BREKMOOR|BREKMOOR.part-0123456789|BREKMOOR.part-abcdef0123\n", why))
      << "the same file twice, in another case";
  // The same first entry is accepted alone, so the refusal above comes from the repeated name.
  // Names differing just in case count as one file, as they would on Windows.
  EXPECT_TRUE(ParseJournal(std::string(kHead) + ok, why)) << why;
}

// Files whose removal fails, as a program still running on Windows.
class HeldFiles : public test::TestFiles {
 public:
  std::set<std::string> held;
  // Fails before touching the disk, so the file stays as it was. The path is compared as plain
  // text, so a test must insert it exactly as the code under test builds it.
  bool Remove(const std::string& path) override {
    if (held.count(path)) return false;
    return test::TestFiles::Remove(path);
  }
};

// Works on real files through the journal's own writer and reader. A test lays out the folder as
// an interrupted swap would leave it, writes the journal, calls Finish and compares what remains.
// The folder is passed with its trailing separator.
class UpdateJournalFinish : public ::testing::Test {
 public:
  std::string Folder() const { return dir.Path() + "/"; }
  void Journal(const std::vector<JournalEntry>& entries) {
    dir.Write("update.journal", JournalText(entries));
  }
  JournalOutcome Finish() { return FinishInterruptedUpdate(app, files, Folder()); }

  test::TempDir dir;
  test::FakeApp app;
  HeldFiles files;
  // The second name holds the new file waiting to go in, the third the old one set aside. Both are
  // needed here because the client replaces an existing file.
  const JournalEntry client{"brekmoor", "brekmoor.part-0000000001", "brekmoor.part-0000000002"};
  const JournalEntry data{"data.pak", "data.pak.part-0000000001", ""};  // new to the installation
};

// Each state a kill can leave one file in, with what the folder holds
// after the finish.
TEST_F(UpdateJournalFinish, EachStateOfTheSwapEndsInOneWholeRelease) {
  // The cases follow one rule: while any staged file is left, the swap goes back; once none is
  // left, it goes forward. With the client swapped but data.pak.part-0000000001 still waiting, the
  // old client returns from its copy and the staged data is deleted. In the last case the client
  // has neither temporary file, yet the waiting data file still says back, so a rollback cut short
  // ends as a rollback.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // before
    JournalOutcome outcome;
    std::vector<std::string> after;  // name=content
  } cases[] = {
      {"NothingSwappedYet",
       {{"brekmoor", "old"}, {"brekmoor.part-0000000001", "new"}, {"data.pak.part-0000000001", "new data"}},
       JournalOutcome::RolledBack,
       {"brekmoor=old"}},
      {"TheOldClientLinkedAsideOnly",
       {{"brekmoor", "old"},
        {"brekmoor.part-0000000002", "old"},
        {"brekmoor.part-0000000001", "new"},
        {"data.pak.part-0000000001", "new data"}},
       JournalOutcome::RolledBack,
       {"brekmoor=old"}},
      {"TheOldClientRenamedAsideAndNoClientInPlace",
       {{"brekmoor.part-0000000002", "old"},
        {"brekmoor.part-0000000001", "new"},
        {"data.pak.part-0000000001", "new data"}},
       JournalOutcome::RolledBack,
       {"brekmoor=old"}},
      {"TheClientSwappedButNotTheNewFile",
       {{"brekmoor", "new"}, {"brekmoor.part-0000000002", "old"}, {"data.pak.part-0000000001", "new data"}},
       JournalOutcome::RolledBack,
       {"brekmoor=old"}},
      {"EverythingSwapped",
       {{"brekmoor", "new"}, {"brekmoor.part-0000000002", "old"}, {"data.pak", "new data"}},
       JournalOutcome::RolledForward,
       {"brekmoor=new", "data.pak=new data"}},
      {"EverythingSwappedAndTheOldCopyGone",
       {{"brekmoor", "new"}, {"data.pak", "new data"}},
       JournalOutcome::RolledForward,
       {"brekmoor=new", "data.pak=new data"}},
      {"GoingBackStoppedAfterTheClientWasPutBack",
       {{"brekmoor", "old"}, {"data.pak.part-0000000001", "new data"}},
       JournalOutcome::RolledBack,
       {"brekmoor=old"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one folder, so what the case before left is cleared first.
    for (const std::string& name : dir.Names()) std::filesystem::remove(dir.File(name));
    for (const auto& [name, content] : c.files) dir.Write(name, content);
    // A leftover that the journal does not name is swept as well, even with one temporary ending
    // on top of another. The next file has an ending of the wrong form and must stay.
    dir.Write("brekmoor.part-0123456789.part-abcdefabcd", "half a download of another run");
    dir.Write("notes.part-x", "the player's own");
    Journal({client, data});
    EXPECT_EQ(Finish(), c.outcome);
    std::vector<std::string> after;
    // The listing includes the journal if it still exists. No expected list names it, so each case
    // also proves that it was removed.
    for (const std::string& name : dir.Names()) after.push_back(name + "=" + *dir.Read(name));
    std::vector<std::string> expected = c.after;
    expected.push_back("notes.part-x=the player's own");
    // The extra entry was appended at the end, while the folder is listed in name order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
  }
}

TEST_F(UpdateJournalFinish, AnOldCopyHeldByARunningProgramKeepsTheJournalUntilItGoes) {
  dir.Write("brekmoor", "new");
  dir.Write("brekmoor.part-0000000002", "old, still running");
  Journal({client});
  // No staged file is left, so the swap goes forward, but the old copy cannot be deleted. The
  // journal stays as the record of that remaining work, and a later run completes it.
  files.held.insert(dir.File("brekmoor.part-0000000002"));
  EXPECT_EQ(Finish(), JournalOutcome::ForwardPending);
  EXPECT_THAT(dir.Names(), ElementsAre("brekmoor", "brekmoor.part-0000000002", "update.journal"));
  files.held.clear();  // the program ended
  EXPECT_EQ(Finish(), JournalOutcome::RolledForward);
  EXPECT_THAT(dir.Names(), ElementsAre("brekmoor"));
  EXPECT_EQ(dir.Read("brekmoor"), "new");
}

TEST_F(UpdateJournalFinish, AJournalNotOursTouchesNothing) {
  // This name has the form of an update's temporary file and would be swept if there were no
  // journal. With a journal that cannot be believed it may be the last copy of the client, so
  // nothing is deleted.
  dir.Write("brekmoor.part-0000000002", "the only old client");
  dir.Write("update.journal", "brekmoor update journal 1\n../x|../x.part-0000000001|../x.part-0000000002\n");
  EXPECT_EQ(Finish(), JournalOutcome::Refused);
  EXPECT_THAT(dir.Names(), ElementsAre("brekmoor.part-0000000002", "update.journal"));
  EXPECT_THAT(app.log, ::testing::Contains(::testing::HasSubstr("is refused")));
}

TEST_F(UpdateJournalFinish, WithoutAJournalOnlyTheUpdatesTemporaryFilesGo) {
  dir.Write("brekmoor", "client");
  dir.Write("brekmoor.part-0123456789", "a download cut short");
  dir.Write("update.journal.part-abcdef0123", "a journal cut short");
  // Capital digits do not match the lower-case form the update uses, so the file is taken for
  // somebody else's and kept.
  dir.Write("readme.part-ABCDEF0123", "not one of ours");
  EXPECT_EQ(Finish(), JournalOutcome::NoJournal);
  EXPECT_THAT(dir.Names(), ElementsAre("brekmoor", "readme.part-ABCDEF0123"));
}

TEST_F(UpdateJournalFinish, TheClientLeavesTheFolderToARunningUpdater) {
  dir.Write("brekmoor", "new");
  dir.Write("brekmoor.part-0000000002", "old");
  dir.Write("data.pak.part-0000000001", "being swapped in");
  Journal({client, data});
  // The client passes its folder through the app without a trailing separator, unlike Finish
  // above.
  app.folder = dir.Path();
  FinishUpdateAtClientStart(app, files, [] { return InstanceClaim::AnotherRuns; });
  // All four files are still there: the client, its old copy, the staged data and the journal.
  // Touching them while an updater runs would break its swap.
  EXPECT_EQ(dir.Names().size(), 4u);
  // If the claim cannot be made at all, the finish goes ahead. The staged data file is still
  // waiting, so the swap goes back and the old client returns.
  FinishUpdateAtClientStart(app, files, [] { return InstanceClaim::Unavailable; });
  EXPECT_THAT(dir.Names(), ElementsAre("brekmoor"));
  EXPECT_EQ(dir.Read("brekmoor"), "old");
}

}  // namespace
}  // namespace brek
