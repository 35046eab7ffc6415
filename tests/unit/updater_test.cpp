// The updater's run over a scripted server, real files in a private folder
// (the install folder and the temporary folder), stand-in signatures and
// the fake window pieces: what it installs, what it refuses, what it tells
// the player and what it starts.
#include "updater/updater.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <thread>

#include "app/public_data.h"
#include "app/update_check.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_main_parts.h"
#include "fakes/fake_signatures.h"
#include "fakes/killing_files.h"
#include "fakes/scripted_http.h"
#include "fakes/test_files.h"

namespace brek {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// File addresses are built as kBase plus a name. The same string is the key of the scripted
// server's answers and the value looked for in http.opened, so a test must spell it identically in
// both places.
const std::string kBase = "http://127.0.0.1:18731/gamehome/brek2/files/";

// One file of a release. Publish turns it into a manifest line with its digest and into the
// server's answer, so the two agree until a test changes one of them. The order in the vector is
// the order of the manifest.
struct ReleaseFile {
  std::string name;
  std::string content;
};

class UpdaterTest : public ::testing::Test {
 public:
  // Sets up a state in which a run succeeds once Publish has been called: both folders exist, an
  // old client and readme are installed, and the command line is valid. Tests then break one thing
  // at a time.
  UpdaterTest() {
    std::filesystem::create_directory(dir.File("install"));
    std::filesystem::create_directory(dir.File("temp"));
    f.app.tempPath = dir.File("temp") + "/";
    // The form is "folder|client path". The client must lie directly inside the folder, otherwise
    // SplitUpdaterCommandLine refuses the line and the run ends before it does anything.
    f.app.commandLine = dir.File("install") + "|" + Install("brekmoor");
    f.app.folder = dir.File("install");
    // The complete old client.
    WriteInstalled("brekmoor", "old client");
    WriteInstalled("readme.txt", "old readme");
    // The client is 20000 + 10 = 20010 bytes, which takes five pieces of 4096: four full ones
    // (16384 bytes) and a last one of 3626. The progress test depends on that size. The readme's
    // CRLF shows up any text-mode conversion on the way to the disk.
    release = {{"readme.txt", "new readme, longer than the old one\r\n"},
               {"brekmoor", std::string(20000, 'N') + "new client"}};
  }

  std::string Install(const std::string& name) const { return dir.File("install") + "/" + name; }
  void WriteInstalled(const std::string& name, const std::string& content) const {
    dir.Write("install/" + name, content);
  }
  std::optional<std::string> Installed(const std::string& name) const { return dir.Read("install/" + name); }
  // A directory iterator gives names in no fixed order, so they are sorted for ElementsAre.
  // Comparing the whole list means that a forgotten staged file, journal or old copy fails the
  // test.
  std::vector<std::string> InstallNames() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.File("install")))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The manifest the client left in the temporary folder, with its
  // signature, and the server holding the release.
  void Publish(std::string manifest = {}, bool sign = true) {
    // An empty argument means the manifest is built from release. A test that passes its own text
    // gets that text signed, so a refusal then comes from the content and not from the signature.
    if (manifest.empty()) {
      manifest = "version=1.0.1\r\n";
      for (const ReleaseFile& file : release)
        manifest += file.name + "|" + kBase + file.name + "|" + test::FakeDigest(file.content) + "\r\n";
    }
    dir.Write("temp/update.txt", manifest);
    // The signature covers the text just written. A test that overwrites update.txt afterwards
    // leaves a signature that no longer fits, which is how the forged manifest is made.
    if (sign) dir.Write("temp/update.txt.minisig", test::FakeSignature(UpdatePublicKey, manifest));
    for (const ReleaseFile& file : release) {
      test::HttpScript script = test::HttpScript::Ok(file.content);
      // Eight pieces of 4096 make 32768 bytes, enough for the 20010-byte client. A longer file in
      // a release would need more pieces here.
      script.pieces.assign(8, 4096);
      // This replaces the script already stored for the address, so a test that tampers with an
      // answer must do it after Publish or the change is lost.
      http.scripts[kBase + file.name] = script;
    }
  }

  UpdaterPorts Ports() { return Ports(files); }
  // The ports refer to the fixture's own objects, so a test may still change them after building
  // an Updater, up to the moment they are used. Passing another file service swaps in held reads
  // or a kill point and leaves the rest as it is.
  UpdaterPorts Ports(plat::FileService& withFiles) {
    // The claim function captures the fixture and reads claim when it is called, not when the
    // ports are built. It also counts its calls, so a test can check that a run claims the
    // instance once.
    return {{f.app, f.forms, http, withFiles, signatures, clock}, f.SkinPorts(), [this] {
              ++claims;
              return claim;
            }};
  }

  // The texts come in the order shown. Comparing the whole list also proves that no further
  // message appeared.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& m : f.app.messageBoxes) texts.push_back(m.text);
    return texts;
  }

  // Everything a fault must leave: the old files exactly, nothing else in
  // the install folder, the old client started, the player told why.
  void ExpectOldClientKeptAndStarted(const std::string& message) {
    // The contents are compared as well as the names, because a half-done swap could leave the
    // right names with a mix of old and new files.
    EXPECT_EQ(Installed("brekmoor"), "old client");
    EXPECT_EQ(Installed("readme.txt"), "old readme");
    EXPECT_THAT(InstallNames(), ElementsAre("brekmoor", "readme.txt"));
    EXPECT_THAT(Messages(), ElementsAre(message));
    EXPECT_EQ(f.app.messageBoxes.back().icon, plat::MsgIcon::Warning);
    EXPECT_EQ(f.app.messageBoxes.back().title, "提示");
    // The list must hold exactly this one entry: the client is started once, from the path given
    // on the command line.
    EXPECT_THAT(f.app.shellOpens, ElementsAre(std::pair<std::string, std::string>(Install("brekmoor"), "")));
  }

  // As the first member it is destroyed last, after the parts below that work on files inside it.
  test::TempDir dir;
  test::MainFixture f;
  test::ScriptedHttp http;
  test::TestFiles files;
  test::FakeSignatures signatures;
  test::FakeClock clock;
  std::vector<ReleaseFile> release;
  // What the claim port answers. A test sets it before Run.
  InstanceClaim claim = InstanceClaim::Claimed;
  int claims = 0;
};

TEST_F(UpdaterTest, ReplacesEveryFileByteForByteSaysSoAndStartsTheNewClient) {
  Publish();
  Updater updater(Ports());
  std::vector<std::string> statuses;
  // The hook runs inside Run, whenever the updater lets the window handle its messages. Recording
  // a status only when it changes gives one entry per file, however many pieces the file takes.
  f.app.duringDoEvents = [&] {
    if (statuses.empty() || statuses.back() != updater.Frm().Status())
      statuses.push_back(updater.Frm().Status());
  };
  EXPECT_EQ(updater.Run(), UpdateResult::Updated);
  EXPECT_EQ(Installed("readme.txt"), release[0].content);
  EXPECT_EQ(Installed("brekmoor"), release[1].content);
  // No staged file and no old content is left behind.
  EXPECT_THAT(InstallNames(), ElementsAre("brekmoor", "readme.txt"));
  EXPECT_THAT(statuses, ElementsAre("正在下载：readme.txt", "正在下载：brekmoor"));
  ASSERT_THAT(Messages(), ElementsAre("软件已升至最新版本！"));
  EXPECT_EQ(f.app.messageBoxes[0].icon, plat::MsgIcon::Information);
  EXPECT_EQ(f.app.messageBoxes[0].buttons, plat::MsgButtons::Ok);
  EXPECT_EQ(f.app.messageBoxes[0].title, "提示");
  EXPECT_THAT(f.app.shellOpens, ElementsAre(std::pair<std::string, std::string>(Install("brekmoor"), "")));
  // The readme was replaced too but must not be in this list: only the client is made executable.
  EXPECT_THAT(files.madeExecutable, ElementsAre(Install("brekmoor")));
  EXPECT_EQ(http.opened, (std::vector<std::string>{kBase + "readme.txt", kBase + "brekmoor"}));
  EXPECT_EQ(signatures.checks, 1);  // the manifest was verified again
  // Run has unloaded its window by the time it returns.
  EXPECT_FALSE(updater.Frm().IsLoaded());
  EXPECT_EQ(claims, 1);
}

TEST_F(UpdaterTest, WhatAnInterruptedRunLeftBesideTheFilesIsRemoved) {
  // A leftover is a release file's name followed by ".part-" and ten lower-case hex digits, once
  // or twice, as IsLeftoverOf has it. "readme.txt.part-notours" does not have that form, so it
  // belongs to the player and must survive.
  WriteInstalled("brekmoor.part-0123456789", "half a download");
  WriteInstalled("brekmoor.part-0123456789.part-abcdefabcd", "half of that");
  WriteInstalled("readme.txt.part-notours", "the player's own");
  Publish();
  Updater updater(Ports());
  EXPECT_EQ(updater.Run(), UpdateResult::Updated);
  EXPECT_THAT(InstallNames(), ElementsAre("brekmoor", "readme.txt", "readme.txt.part-notours"));
}

TEST_F(UpdaterTest, TheProgressBarFollowsEachFile) {
  Publish();
  Updater updater(Ports());
  std::vector<std::pair<int, int>> seen;  // percent, filled width
  f.app.duringDoEvents = [&] { seen.emplace_back(updater.Frm().Percent(), updater.Frm().FilledWidth()); };
  ASSERT_EQ(updater.Run(), UpdateResult::Updated);
  // The second file (20010 bytes) arrives in pieces of 4096: the bar grows
  // with each and ends full.
  ASSERT_GE(seen.size(), 6u);
  // The full width of the fill is the bar's width less 2, the same value the window's own test
  // calls inner.
  EXPECT_EQ(seen.back(), (std::pair<int, int>{100, UpdateFrm::kBarRect.Width() - 2}));
  // The last five pumps belong to the five pieces of the client. The check for at least six
  // entries above keeps this unsigned subtraction from wrapping and proves that the first file was
  // seen too.
  const std::size_t secondStart = seen.size() - 5;
  // After the first piece the share is 409600 / 20010 = 20.47, which is cut to 20.
  EXPECT_EQ(seen[secondStart].first, 4096 * 100 / 20010);
  // The width is compared and not the percentage, and it must grow strictly: every piece has to
  // move the bar.
  for (std::size_t i = secondStart + 1; i < seen.size(); ++i) EXPECT_GT(seen[i].second, seen[i - 1].second);
}

TEST_F(UpdaterTest, AFileNewToTheInstallationIsAddedAndTheGivenClientStartsWhateverIsListedLast) {
  // The client stands first and another file last, so an updater that started the last file listed
  // would be caught. The last one begins like a shell script, yet it must be neither started nor
  // made executable. readme.txt is not part of this release and stays installed.
  release = {
      {"brekmoor", "new client"}, {"brek2-data.pak", "data"}, {"notes.txt", "#!/bin/sh\nnot a client\n"}};
  Publish();
  Updater updater(Ports());
  EXPECT_EQ(updater.Run(), UpdateResult::Updated);
  EXPECT_EQ(Installed("brek2-data.pak"), "data");
  EXPECT_THAT(InstallNames(), ElementsAre("brek2-data.pak", "brekmoor", "notes.txt", "readme.txt"));
  EXPECT_THAT(f.app.shellOpens, ElementsAre(std::pair<std::string, std::string>(Install("brekmoor"), "")));
  EXPECT_THAT(files.madeExecutable, ElementsAre(Install("brekmoor")));
}

// A release where some files are already installed as it has them: only
// the others are requested, swapped in and counted as replaced.
TEST_F(UpdaterTest, FetchesOnlyTheFilesWhoseInstalledCopyDiffersFromTheRelease) {
  WriteInstalled("same.dat", "unchanged data");
  // An installed file of zero bytes is in place when the release's file is empty as well. It must
  // not be taken for a missing one, which would be requested.
  WriteInstalled("empty.dat", "");
  WriteInstalled("stale.dat", "an older version of the data");  // the wrong digest
  release = {{"same.dat", "unchanged data"}, {"empty.dat", ""},
             {"stale.dat", "the new data"},  {"added.dat", "not installed before"},  // missing
             {"readme.txt", "old readme"},                                           // in place too
             {"brekmoor", "new client"}};
  Publish();
  Updater updater(Ports());
  std::vector<std::pair<std::string, int>> seen;  // status, percent
  f.app.duringDoEvents = [&] { seen.emplace_back(updater.Frm().Status(), updater.Frm().Percent()); };
  ASSERT_EQ(updater.Run(), UpdateResult::Updated);
  // Only the stale file, the missing file and the changed client are requested, in the order of
  // the release.
  EXPECT_EQ(http.opened,
            (std::vector<std::string>{kBase + "stale.dat", kBase + "added.dat", kBase + "brekmoor"}));
  for (const ReleaseFile& file : release) EXPECT_EQ(Installed(file.name), file.content) << file.name;
  EXPECT_THAT(InstallNames(),
              ElementsAre("added.dat", "brekmoor", "empty.dat", "readme.txt", "same.dat", "stale.dat"));
  EXPECT_EQ(files.replaces, 3);  // the files in place were not swapped
  EXPECT_THAT(files.madeExecutable, ElementsAre(Install("brekmoor")));
  // Each file fills the bar, checked in place or downloaded, in the release's order.
  std::vector<std::string> full;
  // Repeated entries for one file are folded into one. empty.dat has to reach 100 as well,
  // although the window shows 0 percent for a range of 0 at position 0, so an empty file needs its
  // own handling in the updater.
  for (const auto& [status, percent] : seen)
    if (percent == 100 && (full.empty() || full.back() != status)) full.push_back(status);
  EXPECT_THAT(full, ElementsAre("正在校验：same.dat", "正在校验：empty.dat", "正在下载：stale.dat",
                                "正在下载：added.dat", "正在校验：readme.txt", "正在下载：brekmoor"));
  EXPECT_THAT(Messages(), ElementsAre("软件已升至最新版本！"));
  EXPECT_THAT(f.app.shellOpens, ElementsAre(std::pair<std::string, std::string>(Install("brekmoor"), "")));
}

TEST_F(UpdaterTest, AReleaseAlreadyInstalledReplacesNothingAndStillSucceeds) {
  // Both contents equal what the constructor installed, so there is nothing to fetch or swap. The
  // run still counts as an update: the player gets the success message and the client starts.
  release = {{"readme.txt", "old readme"}, {"brekmoor", "old client"}};
  Publish();
  Updater updater(Ports());
  EXPECT_EQ(updater.Run(), UpdateResult::Updated);
  EXPECT_THAT(http.opened, IsEmpty());
  EXPECT_EQ(files.replaces, 0);
  EXPECT_THAT(files.staged, IsEmpty());  // not even a journal
  EXPECT_THAT(InstallNames(), ElementsAre("brekmoor", "readme.txt"));
  EXPECT_EQ(Installed("brekmoor"), "old client");
  EXPECT_THAT(Messages(), ElementsAre("软件已升至最新版本！"));
  EXPECT_THAT(f.app.shellOpens, ElementsAre(std::pair<std::string, std::string>(Install("brekmoor"), "")));
}

TEST_F(UpdaterTest, AFileInPlaceStaysAsItWasWhenAnotherFileOfTheReleaseIsRefused) {
  release = {{"readme.txt", "old readme"}, {"brekmoor", "new client"}};
  Publish();
  http.scripts[kBase + "brekmoor"].body = "a tampered client";  // same length, other digest
  // Cut to the ten bytes of "new client", the body becomes "a tampered". With the length right,
  // only the digest can tell the two apart.
  http.scripts[kBase + "brekmoor"].body.resize(release[1].content.size());
  Updater updater(Ports());
  EXPECT_EQ(updater.Run(), UpdateResult::Unverified);
  ExpectOldClientKeptAndStarted(std::string(kUnverifiedMessage));
}

// One way for an update to go wrong. arrange runs on the fixture before the updater starts, and
// result and message are what the run must end with. name becomes part of the test's name, so it
// must be unique and made of letters and digits.
struct FaultCase {
  const char* name;
  std::function<void(UpdaterTest&)> arrange;
  UpdateResult result;
  std::string_view message;
  // True where the fault must be noticed before the first request, as with a bad manifest. False
  // makes no claim about requests, since some files may have been fetched by then.
  bool downloadsNothing;
};

// The arrange functions are not members and reach into the fixture from outside, so the members of
// UpdaterTest have to stay public.
class UpdaterFaultTest : public UpdaterTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UpdaterFaultTest, KeepsTheCompleteOldClientAndStartsIt) {
  const FaultCase& c = GetParam();
  // This comes before Run, and most cases call Publish in it themselves. The case without any
  // manifest relies on nothing having been published here.
  c.arrange(*this);
  Updater updater(Ports());
  EXPECT_EQ(updater.Run(), c.result);
  ExpectOldClientKeptAndStarted(std::string(c.message));
  if (c.downloadsNothing) {
    EXPECT_THAT(http.opened, IsEmpty());
  }
  // Nothing was written outside the install and temporary folders.
  EXPECT_THAT(dir.Names(), ElementsAre("install", "temp"));
}

// Builds a well-formed manifest line with the true digest of the content, so that a case differs
// from a good manifest only in the name or address it is about.
std::string Line(const std::string& name, const std::string& address, const std::string& content) {
  return name + "|" + address + "|" + test::FakeDigest(content) + "\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UpdaterFaultTest,
    ::testing::Values(
        FaultCase{"ATamperedFile",
                  [](UpdaterTest& t) {
                    t.Publish();
                    // Flipping the lowest bit turns one 'N' into 'O'. The length stays at 20010,
                    // so the digest alone must catch it.
                    t.http.scripts[kBase + "brekmoor"].body[5] ^= 1;
                  },
                  UpdateResult::Unverified, kUnverifiedMessage, false},
        FaultCase{"AForgedManifest",
                  [](UpdaterTest& t) {
                    t.Publish();
                    // The manifest is replaced after signing, and the signature in the folder
                    // still belongs to the first text. The new line is well formed, so the
                    // signature check has to refuse it.
                    t.dir.Write("temp/update.txt",
                                "version=1.0.1\r\n" + Line("brekmoor", kBase + "evil", "evil"));
                  },
                  UpdateResult::Unverified, kUnverifiedMessage, true},
        FaultCase{"AManifestWithoutSignature", [](UpdaterTest& t) { t.Publish({}, false); },
                  UpdateResult::Unverified, kUnverifiedMessage, true},
        FaultCase{"NoManifestAtAll", [](UpdaterTest&) {}, UpdateResult::Unverified, kUnverifiedMessage, true},
        FaultCase{"ANameEscapingTheFolder",
                  [](UpdaterTest& t) {
                    // The first field is the harmless "x". The bad name is the part of the address
                    // after the last slash, which is the name a file would be installed under. The
                    // second line is good, so one bad entry must refuse the whole manifest.
                    t.Publish("version=1.0.1\r\n" + Line("x", kBase + "..", "x") +
                              Line("brekmoor", kBase + "brekmoor", t.release[1].content));
                  },
                  UpdateResult::Unverified, kUnverifiedMessage, true},
        FaultCase{
            "ANameWithABackslash",
            [](UpdaterTest& t) { t.Publish("version=1.0.1\r\n" + Line("x", kBase + "..\\..\\evil", "x")); },
            UpdateResult::Unverified, kUnverifiedMessage, true},
        FaultCase{"ADeviceName",
                  [](UpdaterTest& t) { t.Publish("version=1.0.1\r\n" + Line("x", kBase + "CON.txt", "x")); },
                  UpdateResult::Unverified, kUnverifiedMessage, true},
        FaultCase{"AFileWithoutDigest",
                  [](UpdaterTest& t) { t.Publish("version=1.0.1\r\nbrekmoor|" + kBase + "brekmoor\r\n"); },
                  UpdateResult::Unverified, kUnverifiedMessage, true},
        FaultCase{"AFileNamedTwice",
                  [](UpdaterTest& t) {
                    // The labels and hosts differ, but the addresses end in "brekmoor" and
                    // "Brekmoor". Both fold to "BREKMOOR", one file on Windows, so the second
                    // would overwrite the first.
                    t.Publish("version=1.0.1\r\n" + Line("a", kBase + "brekmoor", t.release[1].content) +
                              Line("b", "http://other/Brekmoor", t.release[1].content));
                  },
                  UpdateResult::Unverified, kUnverifiedMessage, true},
        FaultCase{"AManifestSignedBeforeTheUpdatersRelease",
                  [](UpdaterTest& t) {
                    t.Publish();
                    // One second later than the signing time is enough: a genuine signature on an
                    // older manifest must not bring back an older release.
                    t.f.app.version.releaseTime = test::kFakeSigningTime + 1;
                  },
                  UpdateResult::Unverified, kUnverifiedMessage, true},
        FaultCase{"AReleaseFileThatTrickles",
                  [](UpdaterTest& t) {
                    t.Publish();
                    // 30000 pieces of one byte are more than the client's 20010, so the script
                    // does not run out. The clock is a fake one, so the slow download takes no
                    // real waiting.
                    t.http.scripts[kBase + "brekmoor"].pieces.assign(30000, 1);
                    // A second goes by at every pump: a byte a second.
                    t.f.app.duringDoEvents = [&t] { t.clock.Advance(std::chrono::seconds(1)); };
                  },
                  UpdateResult::Failed, kFailedMessage, false},
        FaultCase{"AReleaseFileAboveTheCap",
                  [](UpdaterTest& t) {
                    t.Publish();
                    test::HttpScript& big = t.http.scripts[kBase + "brekmoor"];
                    big.body.clear();
                    big.pieces.clear();
                    // One byte above the limit is the smallest size that has to fail. The body and
                    // pieces that Publish set are cleared first so that they play no part in the
                    // answer.
                    big.length = big.zeros = kReleaseFileLimit + 1;
                  },
                  UpdateResult::Failed, kFailedMessage, false},
        FaultCase{"TheConnectionBreaksMidFile",
                  [](UpdaterTest& t) {
                    t.Publish();
                    // The break falls in the third piece, between bytes 8192 and 12288. The readme
                    // has arrived whole by then, yet it must not be installed by itself.
                    t.http.scripts[kBase + "brekmoor"].failAfter = 12000;
                  },
                  UpdateResult::Failed, kFailedMessage, false},
        FaultCase{"TheServerHasNoSuchFile",
                  [](UpdaterTest& t) {
                    t.Publish();
                    t.http.scripts[kBase + "brekmoor"].status = 404;
                  },
                  UpdateResult::Failed, kFailedMessage, false},
        FaultCase{"TheDiskIsFull",
                  [](UpdaterTest& t) {
                    t.Publish();
                    t.files.failWritesAfter = 10000;
                  },
                  UpdateResult::Failed, kFailedMessage, false},
        FaultCase{"TheSecondReplacementFails",
                  [](UpdaterTest& t) {
                    t.Publish();
                    // The release swaps in two files. When the second swap fails the first has
                    // already been made, so the updater has to put the old content back.
                    t.files.replaceFailsAt = 1;
                  },
                  UpdateResult::Failed, kFailedMessage, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterTest, AFailedReplacementRemovesAFileNewToTheInstallation) {
  // brek2-data.pak has no old content to restore, so undoing its swap means deleting it. The exact
  // list of names in the final check shows whether that happened.
  release = {{"brek2-data.pak", "data"}, {"brekmoor", "new client"}};
  Publish();
  files.replaceFailsAt = 1;
  Updater updater(Ports());
  EXPECT_EQ(updater.Run(), UpdateResult::Failed);
  ExpectOldClientKeptAndStarted(std::string(kFailedMessage));
}

TEST_F(UpdaterTest, ThePlayerCancellingKeepsTheOldClientAndSaysNothingMore) {
  Publish();
  // The reply to the question the window is about to ask. It is set before Run because the
  // question comes up inside it.
  f.app.answers = {plat::MsgResult::Yes};
  Updater updater(Ports());
  int blocks = 0;
  f.app.duringDoEvents = [&] {
    // In the middle of the second file the player closes the window.
    if (updater.Frm().Status() == "正在下载：brekmoor" && ++blocks == 2) {
      // The close request arrives in the middle of a download, inside Run. The counter in the
      // condition moves only while the client's status shows, so this is the second pump of that
      // file.
      bool cancel = false;
      updater.Frm().OnQueryClose(cancel);
      EXPECT_TRUE(cancel);  // the window stays until the updater ends
    }
  };
  EXPECT_EQ(updater.Run(), UpdateResult::Cancelled);
  EXPECT_EQ(Installed("brekmoor"), "old client");
  EXPECT_EQ(Installed("readme.txt"), "old readme");  // verified, but not put in alone
  EXPECT_THAT(InstallNames(), ElementsAre("brekmoor", "readme.txt"));
  ASSERT_THAT(Messages(), ElementsAre("您是否要退出更新！"));
  EXPECT_EQ(f.app.messageBoxes[0].icon, plat::MsgIcon::Question);
  EXPECT_EQ(f.app.messageBoxes[0].buttons, plat::MsgButtons::YesNo);
  EXPECT_EQ(f.app.messageBoxes[0].title, "提示");
  EXPECT_THAT(f.app.shellOpens, ElementsAre(std::pair<std::string, std::string>(Install("brekmoor"), "")));
  // The download stopped at once: it did not read the file to its end.
  EXPECT_LT(http.reads, 8);
}

TEST_F(UpdaterTest, AnsweringNoToTheQuestionGoesOn) {
  Publish();
  f.app.answers = {plat::MsgResult::No};
  Updater updater(Ports());
  // The question is asked once only, as a single answer is prepared. Without the flag, every pump
  // would ask again.
  bool asked = false;
  f.app.duringDoEvents = [&] {
    if (!asked) {
      asked = true;
      updater.Frm().closebtn_Click();
    }
  };
  EXPECT_EQ(updater.Run(), UpdateResult::Updated);
  EXPECT_THAT(Messages(), ElementsAre("您是否要退出更新！", "软件已升至最新版本！"));
  EXPECT_EQ(Installed("brekmoor"), release[1].content);
}

TEST_F(UpdaterTest, TheCancelButtonAsksTheSameQuestion) {
  Publish();
  f.app.answers = {plat::MsgResult::Yes};
  Updater updater(Ports());
  f.app.duringDoEvents = [&] {
    // After the Yes, Cancelled is true and the button is left alone. Further pumps may still come
    // before Run ends, and they must not ask a second time.
    if (!updater.Cancelled()) updater.Frm().cancelbtn_Click();
  };
  EXPECT_EQ(updater.Run(), UpdateResult::Cancelled);
  EXPECT_EQ(Messages().front(), "您是否要退出更新！");
  EXPECT_EQ(Installed("readme.txt"), "old readme");
}

// Installed copies whose reading waits until the test lets it go on (at
// most ten seconds).
class HeldReads : public test::TestFiles {
 public:
  // Atomic because the test changes it from the window's hook while the reading of an installed
  // copy waits on it in another thread.
  std::atomic<bool> held = true;
  std::atomic<int> waiting = 0;
  bool ReadBlocks(const std::string& path,
                  const std::function<bool(std::span<const std::byte>)>& sink) override {
    ++waiting;
    // The deadline turns a fault into a failed check instead of a test that hangs: an updater that
    // read on the window's own thread would never reach the hook that lets the reading go on.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (held && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --waiting;
    return test::TestFiles::ReadBlocks(path, sink);
  }
};

TEST_F(UpdaterTest, ThePlayerMayStopWhileTheInstalledCopiesAreStillBeingChecked) {
  Publish();
  f.app.answers = {plat::MsgResult::Yes};
  // Declared before the updater, so it is destroyed after it.
  HeldReads held;
  Updater updater(Ports(held));
  bool askedWhileHeld = false;
  f.app.duringDoEvents = [&] {
    if (updater.Cancelled()) return;
    // Noted before the reading is released. A waiting reader at this moment proves that the window
    // handles messages while an installed copy is being read. The release comes after the click,
    // so the question is answered while the file is still held.
    askedWhileHeld = held.waiting > 0;
    updater.Frm().cancelbtn_Click();
    held.held = false;
  };
  EXPECT_EQ(updater.Run(), UpdateResult::Cancelled);
  EXPECT_TRUE(askedWhileHeld) << "the window's messages wait for no installed copy";
  // The run stopped at the first file of the release, while it was still checking and before any
  // download.
  EXPECT_EQ(updater.Frm().Status(), "正在校验：readme.txt");
  EXPECT_THAT(http.opened, IsEmpty());
  EXPECT_THAT(Messages(), ElementsAre("您是否要退出更新！"));
  EXPECT_THAT(InstallNames(), ElementsAre("brekmoor", "readme.txt"));
  EXPECT_EQ(Installed("brekmoor"), "old client");
  EXPECT_THAT(f.app.shellOpens, ElementsAre(std::pair<std::string, std::string>(Install("brekmoor"), "")));
  EXPECT_EQ(held.waiting, 0) << "no reading outlives the run";
}

TEST_F(UpdaterTest, EndsAtOnceWithAnEmptyOrUnsplittableCommandLineOrWhileAnotherCopyRuns) {
  struct Case {
    const char* commandLine;
    InstanceClaim claim;
    UpdateResult result;
  } cases[] = {
      {"", InstanceClaim::Claimed, UpdateResult::EmptyCommandLine},
      {"   ", InstanceClaim::Claimed, UpdateResult::EmptyCommandLine},
      {"/opt/a|/opt/b/brekmoor", InstanceClaim::Claimed, UpdateResult::RefusedCommandLine},
      {"/opt/a", InstanceClaim::Claimed, UpdateResult::RefusedCommandLine},
      {nullptr, InstanceClaim::AnotherRuns, UpdateResult::AlreadyRunning},
  };
  // A valid release is ready, so a run that wrongly went on would show itself by requests, a
  // window or changed files.
  Publish();
  const std::string full = f.app.commandLine;
  for (const Case& c : cases) {
    // nullptr stands for the fixture's valid command line. In that row the claim alone must end
    // the run.
    f.app.commandLine = c.commandLine ? c.commandLine : full;
    claim = c.claim;
    Updater updater(Ports());
    EXPECT_EQ(updater.Run(), c.result) << f.app.commandLine;
  }
  EXPECT_TRUE(f.forms.forms.empty());  // no window
  EXPECT_TRUE(f.app.messageBoxes.empty());
  EXPECT_TRUE(f.app.shellOpens.empty());
  EXPECT_THAT(http.opened, IsEmpty());
  EXPECT_EQ(Installed("brekmoor"), "old client");
  EXPECT_THAT(f.app.log,
              ::testing::Contains("Updater: the command line names no client inside its install folder; "
                                  "nothing is done"));
}

// The lock could not even be made (a temporary folder without room or
// inodes): not another copy. Nothing is replaced, the player is told, and
// the client that ended for the update starts again.
TEST_F(UpdaterTest, AClaimThatCannotBeMadeSaysSoAndStartsTheClientAgain) {
  Publish();
  // Unlike AnotherRuns, which ends in silence, this answer must give a warning and start the
  // client: no other updater is there to do it.
  claim = InstanceClaim::Unavailable;
  Updater updater(Ports());
  EXPECT_EQ(updater.Run(), UpdateResult::NotPrepared);
  EXPECT_THAT(http.opened, IsEmpty());
  ExpectOldClientKeptAndStarted(std::string(kNotPreparedMessage));
}

// A folder with "|" in its name is updated there, not in the folder its
// name begins with.
TEST_F(UpdaterTest, AnInstallFolderWithABarIsUpdatedWhereItIs) {
  const std::string folder = dir.File("a|b");
  std::filesystem::create_directory(folder);
  dir.Write("a|b/brekmoor", "old client");
  // The folder the first "|" would name.
  std::filesystem::create_directory(dir.File("a"));
  dir.Write("a/brekmoor", "another client");
  // The line holds three bars: one in each mention of the folder and one between the two paths.
  // Only the middle one leaves a client directly inside the folder before it, so the split must
  // fall there.
  f.app.commandLine = folder + "|" + folder + "/brekmoor";
  Publish();
  Updater updater(Ports());
  EXPECT_EQ(updater.Run(), UpdateResult::Updated);
  EXPECT_EQ(dir.Read("a|b/brekmoor"), release[1].content);
  EXPECT_EQ(dir.Read("a|b/readme.txt"), release[0].content);
  EXPECT_EQ(dir.Read("a/brekmoor"), "another client");
  // Exactly one entry, the other client. A readme or a staged file put into the wrong folder would
  // raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("a")), {}), 1);
  EXPECT_THAT(f.app.shellOpens, ElementsAre(std::pair<std::string, std::string>(folder + "/brekmoor", "")));
}

TEST_F(UpdaterTest, AnErrorEndsTheProcessRunWithOneLogLineAndLeavesTheFilesAlone) {
  Publish();
  UpdaterPorts parts = Ports();
  // The return type must be written out. A lambda that only throws would be deduced to return void
  // and could not stand in for a function that returns an InstanceClaim.
  parts.claimSingleInstance = []() -> InstanceClaim { throw std::runtime_error("lock folder vanished"); };
  RunUpdater(std::move(parts));  // returns: nothing escapes to the entry point
  EXPECT_THAT(f.app.log, ::testing::Contains("Updater: ended by an error: lock folder vanished"));
  EXPECT_EQ(Installed("brekmoor"), "old client");
  EXPECT_THAT(http.opened, IsEmpty());
}

// The install folder's files by name and content.
std::map<std::string, std::string> FolderContents(const std::string& folder) {
  // The map sorts by name, so two folders compare equal whatever order the directory gives. A
  // leftover file adds an entry and makes them differ. Reading in binary keeps the bytes as they
  // are.
  std::map<std::string, std::string> contents;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    contents[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return contents;
}

// For failure messages: names and sizes are enough to see which files are old, new or left over.
std::string Listing(const std::map<std::string, std::string>& contents) {
  std::string out;
  for (const auto& [name, content] : contents)
    out += name + " (" + std::to_string(content.size()) + " bytes) ";
  return out;
}

// The updater killed at each step that changes a file, in turn, and then
// either the client started again (it finishes the swap before anything
// else) or the updater started again (it finishes the swap, then updates).
// Every kill leaves exactly the old or exactly the new release and nothing
// else; once a kill point leaves the new release, every later one does. With
// renameAside, the client is replaced as Windows replaces a running program.
class UpdaterKillTest : public UpdaterTest, public ::testing::WithParamInterface<bool> {
 public:
  // Removes the whole folder, so no journal or staged file of the previous kill reaches the next
  // one. The temporary folder is left alone and the published manifest stays valid for each round.
  void FreshInstall() {
    std::filesystem::remove_all(dir.File("install"));
    std::filesystem::create_directory(dir.File("install"));
    WriteInstalled("brekmoor", "old client");
    WriteInstalled("readme.txt", "old readme");
  }
  // The updater killed at step k: false when it ran to its end instead.
  bool KilledAt(int k) {
    // A new object for each attempt, so the steps are counted from the start again and k means the
    // same point in the run.
    test::KillingFiles killing;
    killing.renameAside = GetParam();
    killing.killAt = k;
    try {
      // Calls Run directly and not RunUpdater, which ends errors with a log line, so that the kill
      // comes through to the catch below.
      Updater updater(Ports(killing));
      updater.Run();
    } catch (const test::Killed&) {
      return true;
    }
    return false;
  }
};

TEST_P(UpdaterKillTest, EveryKillPointLeavesOneWholeReleaseAndNoLeftovers) {
  // A changed file, a file new to the installation, the client last.
  release = {{"readme.txt", "new readme"}, {"brek2-data.pak", "new data"}, {"brekmoor", "new client"}};
  Publish();
  const std::map<std::string, std::string> oldRelease = {{"brekmoor", "old client"},
                                                         {"readme.txt", "old readme"}};
  const std::map<std::string, std::string> newRelease = {
      {"brek2-data.pak", "new data"}, {"brekmoor", "new client"}, {"readme.txt", "new readme"}};
  // Once a kill point has ended in the new release, no later one may fall back. Together with
  // oldSeen it also proves that the loop crossed the point where the outcome changes and did not
  // stay on one side of it.
  bool newSeen = false;
  bool oldSeen = false;
  // No upper bound is written because the number of steps is not fixed here. The loop ends with
  // the first k that lies beyond the last step, when the run completes without being killed.
  for (int k = 1;; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    FreshInstall();
    if (!KilledAt(k)) break;  // every step of the run was tried
    // The client's start works with the plain files object, so it is not killed itself, and its
    // claim succeeds as if no updater were running.
    FinishUpdateAtClientStart(f.app, files, [] { return InstanceClaim::Claimed; });
    const auto afterClient = FolderContents(dir.File("install"));
    const bool isNew = afterClient == newRelease;
    EXPECT_TRUE(isNew || afterClient == oldRelease) << Listing(afterClient);
    if (newSeen) {
      EXPECT_TRUE(isNew) << "a later kill went back to the old release";
    }
    newSeen = newSeen || isNew;
    oldSeen = oldSeen || afterClient == oldRelease;

    FreshInstall();
    // The same k on the same starting state must kill again. If it did not, the steps would vary
    // between runs and the first half would prove nothing about this one.
    ASSERT_TRUE(KilledAt(k));
    Updater again(Ports());
    EXPECT_EQ(again.Run(), UpdateResult::Updated);
    // Unlike the client's start, which may settle on the old release, a second updater must always
    // end with the new one, whichever side of the change the kill fell on.
    EXPECT_EQ(FolderContents(dir.File("install")), newRelease)
        << Listing(FolderContents(dir.File("install")));
  }
  EXPECT_TRUE(oldSeen);
  EXPECT_TRUE(newSeen);
}

// Runs the whole loop once for each value of renameAside, since the two ways of replacing a file
// pass through different states on the disk.
INSTANTIATE_TEST_SUITE_P(BothWaysOfReplacing, UpdaterKillTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "RenamedAside" : "LinkedAside"; });

TEST(UpdateFrmTest, IsASkinnedWindowWithTheClientsTitleFrameAndButtons) {
  test::MainFixture f;
  int asked = 0;
  // The window does not close itself. It calls this function for each request to close and leaves
  // the decision to its owner, here a simple counter.
  UpdateFrm frm(f.SkinPorts(), [&] { ++asked; });
  frm.Show();
  ASSERT_TRUE(frm.IsLoaded());
  test::RecordingForm* form = test::AsForm(frm.PlatformForm()->Handle());
  EXPECT_EQ(form->options.clientSize, UpdateFrm::kClientSize);
  EXPECT_TRUE(form->options.frameless);
  EXPECT_TRUE(form->options.taskbarButton);
  EXPECT_EQ(form->backColor, Rgb(255, 255, 255));
  EXPECT_EQ(f.pictures.loads, (std::vector<std::string>{"BITMAP 103", "BITMAP 207"}));
  EXPECT_EQ(frm.closebtn()->Position().x, UpdateFrm::kClientSize.cx * 15 - 730);
  ASSERT_EQ(f.extras.regions.size(), 1u);
  EXPECT_EQ(f.extras.regions[0].right, UpdateFrm::kClientSize.cx + 1);
  // The crest sits on the title frame, as on the main window.
  bool logo = false;
  for (const auto& [handle, child] : f.extras.children)
    logo = logo || child->bitmap == UpdateFrm::kLogoBitmap;
  EXPECT_TRUE(logo);
  const auto& j = f.forms.journal;
  EXPECT_NE(std::find(j.begin(), j.end(), "form0 centre"), j.end());

  frm.SetStatus("正在下载：brekmoor");
  // Setting the status must draw it at once: the text is looked for on the canvas, not in a field
  // of the window.
  const auto& texts = f.extras.surfaces.begin()->second->canvas.texts;
  EXPECT_EQ(texts.back(), "正在下载：brekmoor");

  // Every way of closing asks the owner and leaves the window up.
  frm.closebtn_Click();
  frm.cancelbtn_Click();
  bool cancel = false;
  frm.OnQueryClose(cancel);
  EXPECT_TRUE(cancel);
  // The close button, the cancel button and the system's close request count one each, so none of
  // them asks twice or skips the owner.
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(frm.IsLoaded());

  // The title frame drags the window.
  frm.BForm1_MouseDown();
  EXPECT_EQ(test::AsForm(frm.PlatformForm()->Handle())->drags, 1);
}

TEST(UpdateFrmTest, TheBarShowsTheShareReceived) {
  test::MainFixture f;
  UpdateFrm frm(f.SkinPorts(), [] {});
  frm.Show();
  const int inner = UpdateFrm::kBarRect.Width() - 2;
  // Shares are cut, never rounded up: 999 of 1000 gives 99, so 100 appears only when all has
  // arrived. A position beyond the range stays at 100, and a range of 0 must not lead to a
  // division by zero. In the last row 1 GiB of 5 GiB gives 20, which fails if the values pass
  // through 32 bits.
  struct Case {
    std::uint64_t range, position;
    int percent, width;
  } cases[] = {
      {0, 0, 0, 0},
      {1000, 0, 0, 0},
      {1000, 500, 50, inner / 2},
      {1000, 999, 99, inner * 999 / 1000},
      {1000, 1000, 100, inner},
      {1000, 5000, 100, inner},
      {5ull << 30, 1ull << 30, 20, inner / 5},  // past 32 bits
  };
  for (const Case& c : cases) {
    // One window serves all rows, so both values are set each time, the range first. Nothing of
    // the previous row may show in the result.
    frm.SetRange(c.range);
    frm.SetPosition(c.position);
    EXPECT_EQ(frm.Percent(), c.percent) << c.range << " " << c.position;
    EXPECT_EQ(frm.FilledWidth(), c.width) << c.range << " " << c.position;
  }
}

}  // namespace
}  // namespace brek
