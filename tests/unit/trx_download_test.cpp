// The download algorithm over a scripted HTTP source and real files in a
// private folder.
#include "app/trx_download.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_app.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_signatures.h"
#include "fakes/recording_events.h"
#include "fakes/scripted_http.h"
#include "fakes/test_files.h"

namespace brek {
namespace {

using ::testing::ElementsAre;

constexpr const char* kUrl = "http://127.0.0.1:18731/files/data.bin";

using test::RecordingEvents;

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

class TrxDownloadTest : public ::testing::Test {
 protected:
  std::string Target() const { return dir.File("data.bin"); }
  bool Download(bool hidden = false, bool events = true) {
    return download.DownLoadFile(kUrl, Target(), hidden, events);
  }

  test::FakeApp app;
  test::ScriptedHttp http;
  test::TestFiles files;
  test::TempDir dir;
  test::FakeClock clock;
  test::FakeFormFactory forms;
  test::FakeSignatures signatures;
  plat::Services services{app, forms, http, files, signatures, clock};
  RecordingEvents events;
  TrxDownLoadFile download{services, &events};
};

TEST_F(TrxDownloadTest, WholeBodyIsWrittenWithCumulativeCountsAndAPumpAfterEveryBlock) {
  const std::string body = Pattern(3 * 8192 + 100);
  http.scripts[kUrl] = test::HttpScript::Ok(body);
  ASSERT_TRUE(Download());
  EXPECT_EQ(dir.Read("data.bin"), body);
  EXPECT_THAT(events.journal, ElementsAre("info 24676", "complete"));
  EXPECT_THAT(events.loading, ElementsAre(8192, 16384, 24576, 24676));
  EXPECT_EQ(app.doEvents, 4);
  EXPECT_THAT(dir.Names(), ElementsAre("data.bin"));  // no temporary file left
}

TEST_F(TrxDownloadTest, ABodyOfSeveralMegabytesArrivesByteForByte) {
  // Longer than the file service gathers before it writes, and no multiple
  // of the block size or of the pattern's period.
  const std::string body = Pattern((3 << 20) + 4321);
  http.scripts[kUrl] = test::HttpScript::Ok(body);
  ASSERT_TRUE(Download());
  EXPECT_EQ(dir.Read("data.bin"), body);
  EXPECT_EQ(events.loading.back(), body.size());
  EXPECT_EQ(events.written, body) << "the blocks handed on are the body, in order";
  EXPECT_THAT(dir.Names(), ElementsAre("data.bin"));
}

TEST_F(TrxDownloadTest, ShortReadsStillCountCumulatively) {
  auto script = test::HttpScript::Ok(Pattern(10000));
  script.pieces = {100, 5000, 8192};
  http.scripts[kUrl] = script;
  ASSERT_TRUE(Download());
  EXPECT_THAT(events.loading, ElementsAre(100, 5100, 10000));
}

TEST_F(TrxDownloadTest, WithoutEventsNothingIsRaisedButThePumpRuns) {
  http.scripts[kUrl] = test::HttpScript::Ok(Pattern(9000));
  ASSERT_TRUE(Download(false, false));
  EXPECT_TRUE(events.journal.empty());
  EXPECT_TRUE(events.loading.empty());
  EXPECT_EQ(app.doEvents, 2);
}

TEST_F(TrxDownloadTest, TheStagedFileCarriesTheHiddenRequest) {
  http.scripts[kUrl] = test::HttpScript::Ok("x");
  ASSERT_TRUE(Download(true));
  ASSERT_TRUE(Download(false));
  ASSERT_EQ(files.staged.size(), 2u);
  EXPECT_TRUE(files.staged[0].hidden);
  EXPECT_FALSE(files.staged[1].hidden);
}

// Every failure returns false, raises Complete and leaves the old target.
struct FailureCase {
  const char* name;
  std::function<void(test::ScriptedHttp&, test::TestFiles&)> arrange;
  bool staged;  // whether a file was started (QueryFileInfo raised)
};

class TrxDownloadFailureTest : public TrxDownloadTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TrxDownloadFailureTest, LeavesTheTargetAsItWas) {
  dir.Write("data.bin", "old content");
  GetParam().arrange(http, files);
  EXPECT_FALSE(Download());
  EXPECT_EQ(dir.Read("data.bin"), "old content");
  EXPECT_THAT(dir.Names(), ElementsAre("data.bin"));
  ASSERT_FALSE(events.journal.empty());
  EXPECT_EQ(events.journal.back(), "complete");
  EXPECT_EQ(events.journal.front().rfind("info", 0) == 0, GetParam().staged);
}

const FailureCase kFailures[] = {
    {"Refused", [](auto&, auto&) {}, false},
    {"NotFound",
     [](test::ScriptedHttp& h, auto&) {
       auto s = test::HttpScript::Ok("<h1>404</h1>");
       s.status = 404;
       h.scripts[kUrl] = s;
     },
     false},
    {"ChunkedWithoutLength",
     [](test::ScriptedHttp& h, auto&) {
       auto s = test::HttpScript::Ok("body");
       s.length.reset();
       h.scripts[kUrl] = s;
     },
     false},
    {"ZeroLength", [](test::ScriptedHttp& h, auto&) { h.scripts[kUrl] = test::HttpScript::Ok(""); }, false},
    {"BodyEndsEarly",
     [](test::ScriptedHttp& h, auto&) {
       auto s = test::HttpScript::Ok(Pattern(20000));
       s.length = 40000;
       h.scripts[kUrl] = s;
     },
     true},
    {"BodyEndsEarlyAfterSeveralMegabytes",
     [](test::ScriptedHttp& h, auto&) {
       auto s = test::HttpScript::Ok(Pattern(3 << 20));
       s.length = 4 << 20;
       h.scripts[kUrl] = s;
     },
     true},
    {"BodyRunsLong",
     [](test::ScriptedHttp& h, auto&) {
       auto s = test::HttpScript::Ok(Pattern(20000));
       s.length = 10000;
       h.scripts[kUrl] = s;
     },
     true},
    {"ConnectionBreaks",
     [](test::ScriptedHttp& h, auto&) {
       auto s = test::HttpScript::Ok(Pattern(30000));
       s.failAfter = 12000;
       h.scripts[kUrl] = s;
     },
     true},
    {"WriteFails",
     [](test::ScriptedHttp& h, test::TestFiles& f) {
       h.scripts[kUrl] = test::HttpScript::Ok(Pattern(30000));
       f.failWritesAfter = 16384;
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, TrxDownloadFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrxDownloadTest, TargetThatCannotBeReplacedFailsBeforeTheBodyIsRead) {
  std::filesystem::create_directory(Target());
  http.scripts[kUrl] = test::HttpScript::Ok(Pattern(100));
  EXPECT_FALSE(Download());
  EXPECT_EQ(http.reads, 0);
  EXPECT_THAT(events.journal, ElementsAre("info 100", "complete"));
}

TEST_F(TrxDownloadTest, StopFromLoadingFailsKeepsTheTargetAndTheNextCallDownloadsAgain) {
  dir.Write("data.bin", "old content");
  const std::string body = Pattern(std::size_t{10} * 8192);
  http.scripts[kUrl] = test::HttpScript::Ok(body);
  events.onLoading = [&](std::uint64_t received) {
    if (received == std::size_t{2} * 8192) download.StopDownLoad();
  };
  EXPECT_FALSE(Download());
  EXPECT_THAT(events.loading, ElementsAre(8192, 16384));
  EXPECT_EQ(http.reads, 2);  // stopped before the next block
  EXPECT_EQ(dir.Read("data.bin"), "old content");

  events.onLoading = nullptr;
  events.loading.clear();
  EXPECT_TRUE(Download());
  EXPECT_EQ(dir.Read("data.bin"), body);
  EXPECT_EQ(events.loading.size(), 10u);
}

TEST_F(TrxDownloadTest, WaitsForTheHeadAndForEachBlockRunThePendingMessages) {
  const std::string body = Pattern(2 * 8192);
  test::HttpScript script = test::HttpScript::Ok(body);
  script.waitsBeforeHead = 3;
  script.waitsPerRead = 2;
  http.scripts[kUrl] = script;
  ASSERT_TRUE(Download());
  EXPECT_EQ(dir.Read("data.bin"), body);
  // Three reads (two blocks and the end), two waits each, plus the head's
  // three waits, plus the pump after each of the two blocks.
  EXPECT_EQ(http.waits, 3 + 3 * 2);
  EXPECT_EQ(app.doEvents, http.waits + 2);
}

// A handler that runs while the request waits stops the download: the wait
// ends at once and the download fails like any other, target untouched.
struct StopWhileWaiting {
  const char* name;
  int waitsBeforeHead;
  int waitsPerRead;
  int stopAtPump;  // the pump (counted from 1) whose handler stops
  int readsDone;   // reads that returned before the stop
};

class TrxDownloadStopWhileWaitingTest : public TrxDownloadTest,
                                        public ::testing::WithParamInterface<StopWhileWaiting> {};

TEST_P(TrxDownloadStopWhileWaitingTest, FailsAndLeavesTheTargetAsItWas) {
  const StopWhileWaiting& c = GetParam();
  dir.Write("data.bin", "old content");
  test::HttpScript script = test::HttpScript::Ok(Pattern(4 * 8192));
  script.waitsBeforeHead = c.waitsBeforeHead;
  script.waitsPerRead = c.waitsPerRead;
  http.scripts[kUrl] = script;
  app.duringDoEvents = [&] {
    if (app.doEvents == c.stopAtPump) download.StopDownLoad();
  };
  EXPECT_FALSE(Download());
  EXPECT_EQ(app.doEvents, c.stopAtPump);  // no wait goes on after the stop
  EXPECT_EQ(static_cast<int>(events.loading.size()), c.readsDone);
  EXPECT_EQ(dir.Read("data.bin"), "old content");
  EXPECT_THAT(dir.Names(), ElementsAre("data.bin"));
  EXPECT_EQ(events.journal.back(), "complete");
}

const StopWhileWaiting kStopsWhileWaiting[] = {
    {"FirstWaitForTheHead", 5, 0, 1, 0},
    {"LastWaitForTheHead", 5, 0, 5, 0},
    // Pumps: 2 waits, block 1, its pump (3); 2 waits (4, 5) for block 2.
    {"WaitForTheSecondBlock", 0, 2, 5, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, TrxDownloadStopWhileWaitingTest, ::testing::ValuesIn(kStopsWhileWaiting),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrxDownloadTest, AStopBeforeTheCallIsCleared) {
  http.scripts[kUrl] = test::HttpScript::Ok("abc");
  download.StopDownLoad();
  EXPECT_TRUE(Download());
  EXPECT_EQ(dir.Read("data.bin"), "abc");
}

TEST_F(TrxDownloadTest, ANestedDownloadOfTheSameTargetFromThePumpDoesNotMixTheBodies) {
  // A handler that runs from the message pump starts a second download of
  // the same file; each call writes its own temporary file.
  const std::string outer = Pattern(std::size_t{4} * 8192);
  const std::string inner(std::size_t{3} * 8192, 'Z');
  http.scripts[kUrl] = test::HttpScript::Ok(outer);
  TrxDownLoadFile second(services);
  bool nested = false;
  events.onLoading = [&](std::uint64_t) {
    if (nested) return;
    nested = true;
    http.scripts[kUrl] = test::HttpScript::Ok(inner);
    EXPECT_TRUE(second.DownLoadFile(kUrl, Target(), false, false));
    EXPECT_EQ(dir.Read("data.bin"), inner);
  };
  EXPECT_TRUE(Download());
  EXPECT_EQ(dir.Read("data.bin"), outer);
}

// Bodies that would never end, or end only after filling the disk, are cut
// by the download's limits. Time moves only at the pumps: one second for
// each, as a server that sends one piece a second would have it.
struct BoundCase {
  const char* name;
  std::function<test::HttpScript()> script;
  std::function<DownloadLimits(plat::Clock::TimePoint now)> limits;
  int maxReads;     // the download ended by then
  const char* why;  // in its log line
};

class TrxDownloadBoundTest : public TrxDownloadTest, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(TrxDownloadBoundTest, EndsFailedLeavingNothingAndSaysWhy) {
  const BoundCase& c = GetParam();
  dir.Write("data.bin", "old content");
  http.scripts[kUrl] = c.script();
  app.duringDoEvents = [&] { clock.Advance(std::chrono::seconds(1)); };
  EXPECT_FALSE(download.DownLoadFile(kUrl, Target(), false, true, c.limits(clock.now)));
  EXPECT_LE(http.reads, c.maxReads);
  EXPECT_LE(http.waits, 10);
  EXPECT_EQ(dir.Read("data.bin"), "old content");
  EXPECT_THAT(dir.Names(), ElementsAre("data.bin"));
  ASSERT_FALSE(app.log.empty());
  EXPECT_THAT(app.log.back(), ::testing::HasSubstr(c.why));
  EXPECT_EQ(events.journal.back(), "complete");
}

test::HttpScript Trickle(std::size_t size, std::size_t fastStart = 0) {
  test::HttpScript s = test::HttpScript::Ok(Pattern(size));
  s.pieces.assign(fastStart / 8192, 8192);
  s.pieces.resize(size, 1);
  return s;
}

DownloadLimits ManifestLimits(plat::Clock::TimePoint now) {
  DownloadLimits limits;
  limits.maxBytes = 1 << 20;
  limits.deadline = now + std::chrono::seconds(6);
  limits.minimumRate = 0;
  return limits;
}

DownloadLimits ReleaseFileLimits(plat::Clock::TimePoint) {
  return {};
}

const BoundCase kBounds[] = {
    // 259 bytes at a byte a second would take over four minutes.
    {"ATrickledManifestEndsAtItsDeadline", [] { return Trickle(259); }, ManifestLimits, 7, "deadline"},
    {"AHeadThatNeverComesEndsAtTheDeadline",
     [] {
       test::HttpScript s = test::HttpScript::Ok("version=1.0.0\r\n");
       s.waitsBeforeHead = 1000;
       return s;
     },
     ManifestLimits, 0, "deadline"},
    {"ABodyThatWaitsBetweenBytesEndsAtTheDeadline",
     [] {
       test::HttpScript s = Trickle(259);
       s.waitsPerRead = 3;
       return s;
     },
     ManifestLimits, 3, "deadline"},
    {"ATrickledReleaseFileIsRefusedAfterItsFirstWindow", [] { return Trickle(100000); }, ReleaseFileLimits,
     11, "less than the 20480"},
    // A fast start does not buy a stall later: each window must keep up.
    {"AReleaseFileThatSlowsToATrickleIsRefused", [] { return Trickle(200000, 3 * 8192); }, ReleaseFileLimits,
     24, "less than the 20480"},
    {"AReleaseFileAnnouncedAboveTheCapIsNeverRead",
     [] {
       test::HttpScript s;
       s.length = kReleaseFileLimit + 1;
       s.zeros = kReleaseFileLimit + 1;
       return s;
     },
     ReleaseFileLimits, 0, "more than the 268435456"},
    {"AManifestAnnouncedAboveItsCapIsNeverRead",
     [] {
       test::HttpScript s;
       s.length = (1 << 20) + 1;
       s.zeros = (1 << 20) + 1;
       return s;
     },
     ManifestLimits, 0, "more than the 1048576"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TrxDownloadBoundTest, ::testing::ValuesIn(kBounds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrxDownloadTest, ADownloadThatKeepsUpWithTheFloorAndABodyAtTheCapArrive) {
  // 2 KiB a second, exactly the floor, for six windows.
  const std::string body = Pattern(std::size_t{60} * 2048);
  test::HttpScript script = test::HttpScript::Ok(body);
  script.pieces.assign(60, 2048);
  http.scripts[kUrl] = script;
  app.duringDoEvents = [&] { clock.Advance(std::chrono::seconds(1)); };
  ASSERT_TRUE(Download());
  EXPECT_EQ(dir.Read("data.bin"), body);

  DownloadLimits limits;
  limits.maxBytes = 100;
  http.scripts[kUrl] = test::HttpScript::Ok(Pattern(100));
  EXPECT_TRUE(download.DownLoadFile(kUrl, Target(), false, true, limits));
  EXPECT_EQ(dir.Read("data.bin"), Pattern(100));
}

TEST_F(TrxDownloadTest, AQuestionThePlayerTakesAMinuteToAnswerDoesNotCountAgainstTheServer) {
  // The updater's "quit?" question runs inside a pump; the player answers
  // No after a minute, and the download goes on at a good rate.
  const std::string body = Pattern(std::size_t{64} * 1024);
  test::HttpScript script = test::HttpScript::Ok(body);
  script.pieces.assign(64, 1024);  // 10 KiB a second
  http.scripts[kUrl] = script;
  app.duringDoEvents = [&] {
    clock.Advance(app.doEvents == 3 ? std::chrono::milliseconds(60000) : std::chrono::milliseconds(100));
  };
  ASSERT_TRUE(Download());
  EXPECT_EQ(dir.Read("data.bin"), body);
}

TEST(TrxDownloadCounts, BodiesOf2GiBAndMoreAreCountedIn64Bits) {
  test::FakeApp app;
  test::ScriptedHttp http;
  test::CountingFiles files;
  test::FakeFormFactory forms;
  test::FakeSignatures signatures;
  const plat::Services services{app, forms, http, files, signatures, plat::SteadyClock()};
  RecordingEvents events;
  TrxDownLoadFile download(services, &events);

  // Far above any release file, for a caller that takes such bodies.
  DownloadLimits limits;
  limits.maxBytes = std::uint64_t{8} << 30;
  const std::uint64_t size = (std::uint64_t{1} << 31) + 4096;
  test::HttpScript script;
  script.length = size;
  script.zeros = size;
  http.scripts[kUrl] = script;
  ASSERT_TRUE(download.DownLoadFile(kUrl, "/nowhere/big.bin", false, true, limits));
  EXPECT_EQ(files.written, size);
  EXPECT_TRUE(files.committed);
  EXPECT_EQ(events.journal.front(), "info 2147487744");
  EXPECT_EQ(events.loading.back(), size);
  EXPECT_EQ(events.loading[events.loading.size() - 2], std::uint64_t{1} << 31);

  // A length beyond 32 bits is announced as it is.
  script.length = std::uint64_t{5} << 30;
  script.zeros = 8192;
  http.scripts[kUrl] = script;
  events.journal.clear();
  EXPECT_FALSE(download.DownLoadFile(kUrl, "/nowhere/big.bin", false, true, limits));
  EXPECT_EQ(events.journal.front(), "info 5368709120");
}

}  // namespace
}  // namespace brek
