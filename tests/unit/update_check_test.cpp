// Both entry points of the update check over a scripted server, real files
// in a private temporary folder and a stand-in signature check.
#include "app/update_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/load_frm.h"
#include "app/public_data.h"
#include "fakes/fake_app.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_signatures.h"
#include "fakes/scripted_http.h"
#include "fakes/test_files.h"
#include "updater/updater_rules.h"

namespace brek {
namespace {

using ::testing::ElementsAre;

// Scripted answers are keyed by the full URL. A URL with no script is a server that cannot be
// reached, which is what the cases that erase an entry rely on.
const std::string kManifestUrl(UpdateManifestURL);
const std::string kSignatureUrl = kManifestUrl + ".minisig";

// The version line goes in verbatim, so a case can vary its spaces, tabs or spelling. The file
// line after it is well formed, and both lines end in CR LF.
std::string Manifest(const std::string& versionLine) {
  return versionLine + "\r\nBrekmoor|http://127.0.0.1:18731/gamehome/brek2/files/brekmoor|00ff\r\n";
}

enum class Entry { Startup, Menu };

// Test names of (case, entry point) combinations.
struct {
  // Works for any tuple whose first element has a name and whose second is an Entry. GoogleTest
  // needs names that are unique within a suite, so the suffix keeps the two runs of one case
  // apart: Newer gives NewerAtStartup and NewerFromTheMenu.
  template <typename Info>
  std::string operator()(const Info& info) const {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Entry::Startup ? "AtStartup" : "FromTheMenu");
  }
} constexpr CaseAndEntryName;

// Runs the real check against fakes that share one temporary folder. A test scripts the server
// with Serve, may plant older files with Leave, sets the player's answers, then calls Run and
// looks at the message boxes, the programs started, the folder and the two exit counters. The
// members are public because the case tables change them from lambdas outside the class.
class UpdateCheckTest : public ::testing::Test {
 public:
  UpdateCheckTest() {
    app.version = {1, 2, 3};
    // The temporary path ends in a separator, while the install folder below does not. The tests
    // look for update.txt and the updater directly in dir, so both must mean the same place.
    app.tempPath = dir.Path() + "/";
    // The space is deliberate: it has to come through unquoted in the command line given to the
    // updater.
    app.folder = "/opt/brek moor";
    app.exeName = "brekmoor";
    // These bytes are what a successful hand-over must write to brekmoor-update, and a later test
    // compares them exactly.
    app.AddResource("UPDATE", kUpdaterResource, "#!/bin/sh\necho stand-in updater\n");
  }

  // The server answers with this manifest, signed unless told otherwise.
  void Serve(const std::string& manifest, bool signedByKey = true,
             std::int64_t signedAt = test::kFakeSigningTime) {
    // Assigning replaces an earlier script, so a test can serve one manifest, run, and then serve
    // another.
    http.scripts[kManifestUrl] = test::HttpScript::Ok(manifest);
    // The signature is made over exactly this text. With signedByKey false it is still delivered
    // normally but belongs to another key, so the check fails at verification and not at the
    // download.
    http.scripts[kSignatureUrl] = test::HttpScript::Ok(
        test::FakeSignature(signedByKey ? UpdatePublicKey : "another key", manifest, signedAt));
  }
  // What an earlier run left in the temporary folder.
  void Leave(const std::string& manifest, bool withSignature = true) {
    // The planted signature is a valid one by the right key. If a check then offers nothing, the
    // reason cannot be a bad leftover signature.
    dir.Write("update.txt", manifest);
    if (withSignature) dir.Write("update.txt.minisig", test::FakeSignature(UpdatePublicKey, manifest));
  }

  // The two entries count their exits separately: startup raises ended and the menu raises closed.
  // Tests that expect no exit add the two, which covers either entry. Both use the same download
  // object, so a second Run in one test also shows that it can be used again.
  UpdateOutcome Run(Entry entry) {
    if (entry == Entry::Startup) return CheckForUpdate(services, download, [this] { ++ended; });
    return update_Click(services, download, [this] { ++closed; });
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& m : app.messageBoxes) texts.push_back(m.text);
    return texts;
  }

  test::TempDir dir;
  test::FakeApp app;
  test::ScriptedHttp http;
  test::TestFiles files;
  test::FakeSignatures signatures;
  test::FakeClock clock;
  test::FakeFormFactory forms;
  // Members are constructed in the order they are declared, so this bundle must stay below the
  // fakes it is built from and above download, which is built from it.
  plat::Services services{app, forms, http, files, signatures, clock};
  TrxDownLoadFile download{services};
  int ended = 0;
  int closed = 0;
};

// Outcomes in which nothing is asked and nothing is started.
struct QuietCase {
  const char* name;
  // Runs on the finished fixture just before the check, so it can override anything the
  // constructor or Serve has set.
  std::function<void(UpdateCheckTest&)> arrange;
  UpdateOutcome outcome;
};

class UpdateCheckQuietTest : public UpdateCheckTest,
                             public ::testing::WithParamInterface<std::tuple<QuietCase, Entry>> {};

// Silence is expected from the menu as well: a check that fails there does not report the failure
// in a message box.
TEST_P(UpdateCheckQuietTest, ShowsNothingAndStartsNothing) {
  const auto& [c, entry] = GetParam();
  c.arrange(*this);
  // No answer is scripted here, because a question would already break the rule that no box
  // appears.
  EXPECT_EQ(Run(entry), c.outcome);
  EXPECT_TRUE(app.messageBoxes.empty());
  EXPECT_TRUE(app.shellOpens.empty());
  EXPECT_EQ(ended + closed, 0);
  EXPECT_FALSE(dir.Read("brekmoor-update"));
}

// Each case stops the check at a different point, and the outcome says where. A manifest or
// signature that did not arrive whole gives NoManifest; a pair that arrived but does not prove
// itself gives Unverified; a proven manifest can still be Replayed or lack a version line. The
// case with file lines alone is properly signed, so the missing version line is its one defect.
const QuietCase kQuiet[] = {
    {"NoManifestAnywhere", [](UpdateCheckTest&) {}, UpdateOutcome::NoManifest},
    {"ManifestWithFileLinesOnly",
     [](UpdateCheckTest& t) { t.Serve("Brekmoor|http://h/files/brekmoor|00\r\n"); },
     UpdateOutcome::NoVersionLine},
    {"EmptyManifestIsNotDownloaded", [](UpdateCheckTest& t) { t.Serve(""); }, UpdateOutcome::NoManifest},
    {"EmptyManifestFromAnEarlierRun", [](UpdateCheckTest& t) { t.Leave(""); }, UpdateOutcome::NoManifest},
    {"ForgedManifest", [](UpdateCheckTest& t) { t.Serve(Manifest("version=9.9.9"), false); },
     UpdateOutcome::Unverified},
    {"ManifestWithoutSignature",
     [](UpdateCheckTest& t) {
       t.Serve(Manifest("version=9.9.9"));
       // Serve has to come first, since it would overwrite this status. A manifest whose signature
       // is not found counts as not fetched, hence NoManifest and not Unverified.
       t.http.scripts[kSignatureUrl].status = 404;
     },
     UpdateOutcome::NoManifest},
    {"NewManifestBesideTheSignatureOfAnOldOne",
     [](UpdateCheckTest& t) {
       // The old pair is complete and valid, and the new manifest arrives without its signature.
       // The old signature must not be weighed against the new text, so the outcome is NoManifest.
       t.Leave(Manifest("version=1.2.3"));
       t.Serve(Manifest("version=9.9.9"));
       t.http.scripts.erase(kSignatureUrl);
     },
     UpdateOutcome::NoManifest},
    {"ServerDownOldUnsignedManifest", [](UpdateCheckTest& t) { t.Leave(Manifest("version=9.9.9"), false); },
     UpdateOutcome::NoManifest},
    {"AGenuineManifestSignedBeforeThisRelease",
     [](UpdateCheckTest& t) {
       // One second after the signing time is enough to make the manifest too old. Its version
       // differs from the running 1.2.3, so without this rule the update would be offered.
       t.app.version.releaseTime = test::kFakeSigningTime + 1;
       t.Serve(Manifest("version=1.0.0"));
     },
     UpdateOutcome::Replayed},
    {"ASignatureWithoutSigningTime",
     [](UpdateCheckTest& t) {
       t.Serve(Manifest("version=9.9.9"));
       // Right key and right manifest, but the comment holds no signing time. The age of such a
       // manifest cannot be judged, so it is refused and not taken as new.
       t.http.scripts[kSignatureUrl] = test::HttpScript::Ok(
           test::FakeSignatureWithComment(UpdatePublicKey, Manifest("version=9.9.9"), "Brekmoor 9.9.9"));
     },
     UpdateOutcome::Unverified},
    {"AnOversizedSignature",
     [](UpdateCheckTest& t) {
       t.Serve(Manifest("version=9.9.9"));
       // Padding a valid signature leaves its size as the one thing wrong with it.
       t.http.scripts[kSignatureUrl].body += std::string(16384, ' ');
       // Must follow the padding: the announced length is taken from the longer body, so the
       // answer is not refused for a length that disagrees with its content.
       t.http.scripts[kSignatureUrl].length = t.http.scripts[kSignatureUrl].body.size();
     },
     UpdateOutcome::NoManifest},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCheckQuietTest,
                         ::testing::Combine(::testing::ValuesIn(kQuiet),
                                            ::testing::Values(Entry::Startup, Entry::Menu)),
                         CaseAndEntryName);

TEST_F(UpdateCheckTest, EqualVersionsAreSilentAtStartupAndReportedFromTheMenu) {
  Serve(Manifest("version=1.2.3"));
  EXPECT_EQ(Run(Entry::Startup), UpdateOutcome::UpToDate);
  EXPECT_TRUE(app.messageBoxes.empty());

  // The first run left the list of boxes empty, so the single box checked below comes from this
  // run.
  EXPECT_EQ(Run(Entry::Menu), UpdateOutcome::UpToDate);
  ASSERT_EQ(app.messageBoxes.size(), 1u);
  EXPECT_EQ(app.messageBoxes[0].text, "当前版本已是最新，无需更新！");
  EXPECT_EQ(app.messageBoxes[0].icon, plat::MsgIcon::Warning);
  EXPECT_EQ(app.messageBoxes[0].buttons, plat::MsgButtons::Ok);
  EXPECT_EQ(app.messageBoxes[0].title, "提示");
  EXPECT_EQ(ended + closed, 0);
}

// The capital letter and the colon in this version line are accepted, and its value still equals
// the running 1.2.3.
TEST_F(UpdateCheckTest, TheManifestAndItsSignatureAreFetchedHiddenIntoTheTemporaryFolder) {
  const std::string manifest = Manifest("Version: 1.2.3");
  Serve(manifest);
  EXPECT_EQ(Run(Entry::Startup), UpdateOutcome::UpToDate);
  // The order matters here: the manifest is asked for first and its signature second, with no
  // further request.
  EXPECT_THAT(http.opened, ElementsAre(kManifestUrl, kSignatureUrl));
  ASSERT_EQ(files.staged.size(), 2u);
  EXPECT_TRUE(files.staged[0].hidden);
  EXPECT_TRUE(files.staged[1].hidden);
  // The file is kept byte for byte, CR LF included, because the signature covers the exact text.
  EXPECT_EQ(dir.Read("update.txt"), manifest);
  EXPECT_EQ(signatures.checks, 1);
}

// Whatever an earlier run left, a check whose download fails offers nothing
// and leaves nothing for the updater to find.
struct FailedFetchCase {
  const char* name;
  std::function<void(UpdateCheckTest&)> arrange;
};

class UpdateCheckFailedFetchTest : public UpdateCheckTest,
                                   public ::testing::WithParamInterface<std::tuple<FailedFetchCase, Entry>> {
};

// Both the planted and the served manifest name 1.0.0, which differs from the running 1.2.3. Had
// either been accepted, a question would have appeared, so an empty list of boxes shows that
// neither was used.
TEST_P(UpdateCheckFailedFetchTest, OffersNothingAndRemovesTheOldFiles) {
  const auto& [c, entry] = GetParam();
  Leave(Manifest("version=1.0.0"));
  Serve(Manifest("version=1.0.0"));  // a valid signature, should the manifest come
  // The fake clock moves one second each time the waiting code lets events run. Cases that never
  // finish therefore reach the deadline without any real waiting.
  app.duringDoEvents = [this] { clock.Advance(std::chrono::seconds(1)); };
  c.arrange(*this);
  EXPECT_EQ(Run(entry), UpdateOutcome::NoManifest);
  EXPECT_TRUE(app.messageBoxes.empty());
  // Verification does not start until both files are there, so even the case that loses just the
  // signature counts no check.
  EXPECT_EQ(signatures.checks, 0);
  EXPECT_EQ(ended + closed, 0);
  EXPECT_THAT(dir.Names(), ::testing::IsEmpty());
}

// Each entry spoils one part of the good answers that Serve has set up. The waits and the one-byte
// pieces are far longer than the deadline, so those two cases end by time and not by running out
// of data.
const FailedFetchCase kFailedFetches[] = {
    {"NotFound", [](UpdateCheckTest& t) { t.http.scripts[kManifestUrl].status = 404; }},
    {"Refused", [](UpdateCheckTest& t) { t.http.scripts.erase(kManifestUrl); }},
    {"NoLength", [](UpdateCheckTest& t) { t.http.scripts[kManifestUrl].length.reset(); }},
    {"TimedOutBeforeTheHead",
     [](UpdateCheckTest& t) { t.http.scripts[kManifestUrl].waitsBeforeHead = 1000; }},
    {"Trickled", [](UpdateCheckTest& t) { t.http.scripts[kManifestUrl].pieces.assign(1000, 1); }},
    {"Oversized",
     [](UpdateCheckTest& t) {
       test::HttpScript big;
       // 2^20 + 1 is 1048577 bytes, one more than 1 MiB. Length and content agree, so the size
       // alone is at fault.
       big.length = big.zeros = (std::uint64_t{1} << 20) + 1;
       t.http.scripts[kManifestUrl] = big;
     }},
    {"SignatureNotFound", [](UpdateCheckTest& t) { t.http.scripts[kSignatureUrl].status = 404; }},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCheckFailedFetchTest,
                         ::testing::Combine(::testing::ValuesIn(kFailedFetches),
                                            ::testing::Values(Entry::Startup, Entry::Menu)),
                         CaseAndEntryName);

TEST_F(UpdateCheckTest, TheManifestAndItsSignatureShareOneDeadline) {
  // The manifest takes four of the six seconds; the signature, trickled,
  // has only what is left.
  const std::string manifest = Manifest("version=9.9.9");
  Serve(manifest);
  // The manifest is 83 bytes, and 83 / 4 is 20 in whole numbers. Three pieces of 20 are listed and
  // the remaining 23 bytes make the fourth.
  http.scripts[kManifestUrl].pieces = {manifest.size() / 4, manifest.size() / 4, manifest.size() / 4};
  // One byte per read would go on long past the deadline. If the signature were given a fresh six
  // seconds of its own, it would get more reads than the bound below allows.
  http.scripts[kSignatureUrl].pieces.assign(1000, 1);
  app.duringDoEvents = [this] { clock.Advance(std::chrono::seconds(1)); };
  EXPECT_EQ(Run(Entry::Startup), UpdateOutcome::NoManifest);
  // Five reads for the manifest (four pieces and its end), then the
  // signature's bytes at the fourth, fifth and sixth second.
  EXPECT_LE(http.reads, 5 + 3);
  EXPECT_TRUE(app.messageBoxes.empty());
  // The manifest had arrived whole by then, yet it goes too: half a pair is not left behind.
  EXPECT_THAT(dir.Names(), ::testing::IsEmpty());
}

// A manifest signed before this release is an old one served again; one
// signed at or after it is what the publisher offers now, even when it
// names an older version (a rollback).
struct SigningTimeCase {
  const char* name;
  std::int64_t releaseTime;
  std::int64_t signedAt;
  UpdateOutcome outcome;
};

class UpdateCheckSigningTimeTest : public UpdateCheckTest,
                                   public ::testing::WithParamInterface<SigningTimeCase> {};

// The version differs from the running one in each case, so a manifest that passes the age rule
// leads to a question. No answer is scripted, and the fake's reply then counts as Declined.
TEST_P(UpdateCheckSigningTimeTest, OnlyAnOlderSignatureIsRefused) {
  const SigningTimeCase& c = GetParam();
  app.version.releaseTime = c.releaseTime;
  Serve(Manifest("version=1.0.0"), true, c.signedAt);
  EXPECT_EQ(Run(Entry::Startup), c.outcome);
  int refusals = 0;
  // Adding the comparison counts the matching log lines, so a refusal must be logged once and not
  // merely at least once.
  for (const std::string& line : app.log) refusals += line.find("before this release") != std::string::npos;
  if (c.outcome == UpdateOutcome::Replayed) {
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(app.messageBoxes.empty());
    EXPECT_THAT(dir.Names(), ::testing::IsEmpty());
  } else {
    EXPECT_EQ(refusals, 0);
    EXPECT_THAT(Messages(), ElementsAre("发现有新版本，是否现在更新！"));
    // Kept for the updater, which proves them again.
    EXPECT_THAT(dir.Names(), ElementsAre("update.txt", "update.txt.minisig"));
  }
}

// The limit is inclusive: 1766100000 - 1 is refused and 1766100000 itself is accepted. In the last
// case both times are 0, and equal times pass as well.
const SigningTimeCase kSigningTimes[] = {
    {"SignedAnHourBeforeTheRelease", 1766100000, 1766100000 - 3600, UpdateOutcome::Replayed},
    {"SignedASecondBeforeTheRelease", 1766100000, 1766100000 - 1, UpdateOutcome::Replayed},
    {"SignedWithTheRelease", 1766100000, 1766100000, UpdateOutcome::Declined},
    {"SignedLaterNamingAnOlderVersion", 1766100000, 1766200000, UpdateOutcome::Declined},
    {"ABuildNoReleaseMadeTakesAnySigningTime", 0, 0, UpdateOutcome::Declined},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCheckSigningTimeTest, ::testing::ValuesIn(kSigningTimes),
                         [](const auto& info) { return std::string(info.param.name); });

// Any difference offers the update; which lines count follows the manifest rules.
struct DifferCase {
  const char* name;
  std::string versionLine;
};

class UpdateCheckOfferTest : public UpdateCheckTest,
                             public ::testing::WithParamInterface<std::tuple<DifferCase, Entry>> {};

// The answer is No at both entries, and the client goes on: no updater is started and neither exit
// is called.
TEST_P(UpdateCheckOfferTest, AsksAndOnNoGoesOn) {
  const auto& [c, entry] = GetParam();
  Serve(Manifest(c.versionLine));
  app.answers = {plat::MsgResult::No};
  EXPECT_EQ(Run(entry), UpdateOutcome::Declined);
  ASSERT_EQ(app.messageBoxes.size(), 1u);
  EXPECT_EQ(app.messageBoxes[0].text, "发现有新版本，是否现在更新！");
  EXPECT_EQ(app.messageBoxes[0].icon, plat::MsgIcon::Question);
  EXPECT_EQ(app.messageBoxes[0].buttons, plat::MsgButtons::YesNo);
  EXPECT_EQ(app.messageBoxes[0].title, "提示");
  EXPECT_TRUE(app.shellOpens.empty());
  EXPECT_EQ(ended + closed, 0);
}

// Versions are compared as text and not as numbers, so 01.2.3 differs from 1.2.3 and a trailing
// tab is part of the value. An older version is offered like a newer one. Spaces before the key or
// before the equals sign still leave a line that leads to an offer.
const DifferCase kDiffer[] = {
    {"Newer", "version=1.2.4"},
    {"Older", "version=1.0.0"},
    {"SpaceBeforeEquals", "version =1.2.3"},
    {"Indented", " version=1.2.3"},
    {"TrailingTab", "version=1.2.3\t"},
    {"LeadingZero", "version=01.2.3"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCheckOfferTest,
                         ::testing::Combine(::testing::ValuesIn(kDiffer),
                                            ::testing::Values(Entry::Startup, Entry::Menu)),
                         CaseAndEntryName);

TEST_F(UpdateCheckTest, AnInstallFolderThatCannotBeWrittenIsNeverOfferedTheUpdate) {
  Serve(Manifest("version=2.0.0"));
  // An empty value makes the fake try the disk instead of giving a fixed answer, so the missing
  // folder below fails by itself.
  files.folderWritable = std::nullopt;  // try the folder for real
  app.folder = dir.Path() + "/no such folder";
  for (Entry entry : {Entry::Startup, Entry::Menu}) {
    app.messageBoxes.clear();
    // Yes is ready in each round, so a question put by mistake would go on to a hand-over and show
    // in the checks after the loop.
    app.answers = {plat::MsgResult::Yes};
    EXPECT_EQ(Run(entry), UpdateOutcome::NotOurs);
    // An exact match of the whole list: the player sees this message in place of the question, not
    // after it.
    ASSERT_THAT(Messages(), ElementsAre(std::string(kNotOursMessage)));
    EXPECT_EQ(app.messageBoxes[0].icon, plat::MsgIcon::Warning);
    EXPECT_EQ(app.messageBoxes[0].title, "提示");
  }
  EXPECT_TRUE(app.shellOpens.empty());
  EXPECT_EQ(ended + closed, 0);
  EXPECT_FALSE(dir.Read("brekmoor-update"));

  // A folder that can be written is offered it, and the probe leaves nothing there.
  std::filesystem::create_directory(app.folder);
  app.answers = {plat::MsgResult::No};
  EXPECT_EQ(Run(Entry::Startup), UpdateOutcome::Declined);
  // Trying the folder means making something in it, and that must be gone again even when the
  // player says No.
  EXPECT_TRUE(std::filesystem::is_empty(app.folder));
}

TEST_F(UpdateCheckTest, APackagedInstallIsNeverOfferedTheUpdateEvenWhereItCouldWrite) {
  Serve(Manifest("version=2.0.0"));
  files.folderWritable = std::nullopt;  // try the folder for real: it can be written
  app.folder = dir.Path() + "/install";
  std::filesystem::create_directory(app.folder);
  // The stream is a temporary and closes at the end of this statement, so the marker is complete
  // on disk before the first run.
  std::ofstream(app.folder + "/" + std::string(kPackageMarkerName)) << "installed by the package manager\n";
  for (Entry entry : {Entry::Startup, Entry::Menu}) {
    app.messageBoxes.clear();
    app.answers = {plat::MsgResult::Yes};
    EXPECT_EQ(Run(entry), UpdateOutcome::NotOurs);
    // The outcome is the same as for a folder that cannot be written, so the text is what tells
    // the two reasons apart.
    ASSERT_THAT(Messages(), ElementsAre(std::string(kPackagedMessage)));
    EXPECT_EQ(app.messageBoxes[0].icon, plat::MsgIcon::Warning);
  }
  EXPECT_TRUE(app.shellOpens.empty());
  EXPECT_EQ(ended + closed, 0);
  EXPECT_FALSE(dir.Read("brekmoor-update"));
  EXPECT_THAT(app.log, ::testing::Contains(::testing::HasSubstr("marks a packaged install")));

  // Only a file marks it: a folder of that name is not the package's mark.
  std::filesystem::remove(app.folder + "/" + std::string(kPackageMarkerName));
  // The marker file has to be removed first, as a folder cannot be made under a name that a file
  // still holds.
  std::filesystem::create_directory(app.folder + "/" + std::string(kPackageMarkerName));
  app.messageBoxes.clear();
  app.answers = {plat::MsgResult::No};
  EXPECT_EQ(Run(Entry::Startup), UpdateOutcome::Declined);
  EXPECT_THAT(Messages(), ElementsAre(std::string(kNewVersionMessage)));
}

TEST_F(UpdateCheckTest, LineFeedManifestIsReadLineByLine) {
  Serve("version=1.2.3\nBrekmoor|http://h/files/brekmoor|00\n");
  EXPECT_EQ(Run(Entry::Startup), UpdateOutcome::UpToDate);
  EXPECT_TRUE(app.messageBoxes.empty());
}

TEST_F(UpdateCheckTest, YesAtStartupWritesTheUpdaterStartsItAndEnds) {
  Serve(Manifest("version=2.0.0"));
  app.answers = {plat::MsgResult::Yes};
  EXPECT_EQ(Run(Entry::Startup), UpdateOutcome::HandedOver);
  const std::string updater = dir.Path() + "/brekmoor-update";
  EXPECT_EQ(dir.Read("brekmoor-update"), "#!/bin/sh\necho stand-in updater\n");
  EXPECT_THAT(files.madeExecutable, ElementsAre(updater));
  // Looks at the real permission bits on disk, beside the call recorded by the fake.
  EXPECT_NE(std::filesystem::status(updater).permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
  ASSERT_EQ(app.shellOpens.size(), 1u);
  EXPECT_EQ(app.shellOpens[0].first, updater);
  // Install folder, a bar, then the full path of the client. The space in the folder needs no
  // quotes.
  EXPECT_EQ(app.shellOpens[0].second, "/opt/brek moor|/opt/brek moor/brekmoor");
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(dir.Read("update.txt"), Manifest("version=2.0.0"));  // stays for the updater
}

TEST_F(UpdateCheckTest, YesFromTheMenuClosesTheMainWindowAfterStartingTheUpdater) {
  Serve(Manifest("version=2.0.0"));
  app.answers = {plat::MsgResult::Yes};
  EXPECT_EQ(Run(Entry::Menu), UpdateOutcome::HandedOver);
  EXPECT_EQ(app.shellOpens.size(), 1u);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(ended, 0);
}

// Yes, but the updater cannot be written (a full temporary folder: writes
// fail, or not even a new file can be made): the player is told in plain
// words and the client goes on as after No, at either entry point.
class UpdaterNotWritten : public UpdateCheckTest, public ::testing::WithParamInterface<Entry> {};

TEST_P(UpdaterNotWritten, TellsThePlayerAndGoesOnWithoutStartingIt) {
  // The order of the rounds matters: the second one clears the resources that the first one needs.
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "room for the manifest, not for the updater" : "no resource to write");
    app.messageBoxes.clear();
    ended = closed = 0;
    if (full) {
      // The updater is 65536 bytes and writes fail after 4096. The manifest and its signature fit
      // in that, so the check gets as far as the question and fails while writing the updater.
      app.AddResource("UPDATE", kUpdaterResource, std::string(1 << 16, 'u'));
      files.failWritesAfter = 1 << 12;
    } else {
      files.failWritesAfter.reset();
      app.resources.clear();
      // A file already lying under the updater's name must not be started in place of the one that
      // could not be written.
      dir.Write("brekmoor-update", "left by someone else");
    }
    Serve(Manifest("version=2.0.0"));
    app.answers = {plat::MsgResult::Yes};
    EXPECT_EQ(Run(GetParam()), UpdateOutcome::HandOffFailed);
    EXPECT_TRUE(app.shellOpens.empty());
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(closed, 0);
    // The question comes first and the warning second, so the player learns of the failure after
    // having said Yes.
    ASSERT_THAT(Messages(), ElementsAre("发现有新版本，是否现在更新！", std::string(kNotPreparedMessage)));
    EXPECT_EQ(app.messageBoxes[1].icon, plat::MsgIcon::Warning);
    EXPECT_EQ(app.messageBoxes[1].title, "提示");
  }
}

INSTANTIATE_TEST_SUITE_P(BothEntries, UpdaterNotWritten, ::testing::Values(Entry::Startup, Entry::Menu),
                         [](const auto& info) {
                           return info.param == Entry::Startup ? "AtStartup" : "FromTheMenu";
                         });

TEST_F(UpdateCheckTest, TheMenuCommandRunsTheMenuCheckEachTimeAndClosesTheWindowOnYes) {
  Serve(Manifest("version=1.2.3"));
  // One command object is called twice with different manifests. The second call has to fetch
  // again, or it would repeat the first answer.
  auto command = MenuUpdateCommand(services, [this] { ++closed; });
  command();
  Serve(Manifest("version=2.0.0"));
  app.answers = {plat::MsgResult::Yes};
  command();
  EXPECT_THAT(Messages(), ElementsAre("当前版本已是最新，无需更新！", "发现有新版本，是否现在更新！"));
  EXPECT_EQ(app.shellOpens.size(), 1u);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(ended, 0);
}

TEST(UpdaterHandOff, WindowsNamesAndCommandLine) {
  test::FakeApp app;
  // The separator alone selects the Windows forms here: the name Update.exe and the .exe ending of
  // the client.
  app.separator = '\\';
  app.folder = "D:\\Games\\Client";
  app.exeName = "client";
  EXPECT_EQ(UpdaterFileName(app), "Update.exe");
  EXPECT_EQ(UpdaterCommandLine(app), "D:\\Games\\Client|D:\\Games\\Client\\client.exe");
  app.folder = "D:\\";  // a drive root keeps its one separator
  EXPECT_EQ(UpdaterCommandLine(app), "D:\\|D:\\client.exe");
}

// What the client hands over, the updater reads back as the same folder and
// client, whatever the folder's name holds.
TEST(UpdaterHandOff, TheCommandLineReadsBackAsTheSameFolderAndClient) {
  // A bar divides the two parts of the line, but a folder name may hold bars too. For /home/u/a|b
  // the line is /home/u/a|b|/home/u/a|b/brekmoor: cutting at the first bar gives the folder
  // /home/u/a, and cutting at the last gives the client b/brekmoor, both wrong.
  struct Case {
    char separator;
    const char* folder;
    const char* exeName;
  } cases[] = {
      {'/', "/home/u/a|b", "brekmoor"},      {'/', "/home/u/a|", "brekmoor"},
      {'/', "/home/u/|a|b|", "brekmoor"},    {'/', "/home/u/ a ", "brekmoor"},
      {'/', " /home/u/x", "brekmoor"},       {'/', "/home/u/游戏 | 客户端 ", "brekmoor"},
      {'\\', "D:\\My Games ", "Brekmoor"},   {'\\', "D:\\", "Brekmoor"},
      {'\\', "D:\\游戏|客户端", "Brekmoor"},
  };
  for (const Case& c : cases) {
    test::FakeApp app;
    app.separator = c.separator;
    app.folder = c.folder;
    app.exeName = c.exeName;
    const std::string line = UpdaterCommandLine(app);
    const std::optional<UpdaterCommand> read = SplitUpdaterCommandLine(line, c.separator);
    ASSERT_TRUE(read) << line;
    std::string folder = c.folder;
    // The updater reads the folder back with a separator at its end, so one is added to the
    // expected text unless it is there already, as in D:\.
    if (folder.back() != c.separator) folder.push_back(c.separator);
    EXPECT_EQ(read->installFolder, folder) << line;
    EXPECT_EQ(read->clientPath, folder + c.exeName + (c.separator == '\\' ? ".exe" : "")) << line;
  }
}

TEST_F(UpdateCheckTest, TheStartupHookEndsTheProcessThroughTheStartupWindow) {
  Serve(Manifest("version=2.0.0"));
  app.answers = {plat::MsgResult::Yes};
  LoadFrm::Hooks hooks;
  hooks.checkForUpdate = StartupUpdateCheck();
  // The hook is set before the window is built, because the window receives the hooks in its
  // constructor.
  LoadFrm frm(services, hooks);
  frm.Start();
  EXPECT_EQ(frm.GetState(), LoadFrm::State::Ended);
  // The exit goes through the startup window to the app itself, so the app's own counter is
  // checked and not the fixture's.
  EXPECT_EQ(app.ends, 1);
  EXPECT_EQ(app.shellOpens.size(), 1u);
  EXPECT_TRUE(forms.created.empty());  // no window was made
}

}  // namespace
}  // namespace brek
