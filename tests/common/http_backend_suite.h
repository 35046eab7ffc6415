#pragma once
// The download and signature checks of a backend against the devserver,
// shared by the Linux (libcurl) and Windows (WinINet, under Wine) test
// programs. The including file defines the three factories below and adds
// its platform's own cases.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/manifest.h"
#include "app/public_data.h"
#include "app/signed_manifest.h"
#include "app/trx_download.h"
#include "common/devserver_process.h"
#include "common/minisign_fixture.h"
#include "fakes/fake_app.h"
#include "fakes/recording_events.h"
#include "fakes/test_files.h"
#include "platform/file_service.h"
#include "platform/http.h"
#include "platform/services.h"
#include "platform/signature.h"

namespace brek::test {

std::unique_ptr<plat::HttpClient> MakeHttpClient();
std::unique_ptr<plat::FileService> MakeFileService();
std::unique_ptr<plat::SignatureVerifier> MakeVerifier();
// What the backend's logged error says about a certificate it does not trust.
std::string UntrustedCertificateMarker();

// What /big/N serves: byte i is i mod 256.
inline std::string BigBody(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i & 0xff);
  return s;
}

class HttpBackendTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    server = new DevServer({
        "static:/t/notfound=status:404",
        "static:/t/chunked=chunked,serve:/big/100000",
        "static:/t/nolength=nolength,serve:/big/100000",
        "static:/t/zero=zerolength,serve:/big/10",
        "static:/t/short=short,serve:/big/100000",
        "static:/t/slow=slow:20,serve:/big/1638400",
        "static:/t/forged=forged,serve:/gamehome/brek2/update.txt",
        // Announces 5 GiB but ends after a few bytes: only the head is wanted.
        "static:/t/huge=short:10,serve:/big/5368709120",
        "static:/t/hang=hang",
        "static:/t/stall=stall,serve:/big/100000",
        "static:/t/close=close,serve:/big/30000",
        "static:/t/drop=drop,serve:/big/30000",
    });
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

 protected:
  void SetUp() override { ASSERT_TRUE(server->Running()) << server->Error(); }

  std::string Url(const std::string& path) const { return server->StaticUrl(path); }
  bool Download(const std::string& path, const std::string& name, bool hidden = false) {
    return download.DownLoadFile(Url(path), dir.File(name), hidden, true);
  }
  // The whole body of an address, through the backend's client alone.
  std::optional<std::string> Fetch(const std::string& path) {
    std::string error;
    auto request = http->Open(Url(path), error, nullptr);
    if (!request || request->StatusCode() != 200) return std::nullopt;
    std::string body;
    std::byte buffer[8192];
    while (true) {
      auto r = request->Read(buffer);
      if (!r.ok) return std::nullopt;
      if (r.count == 0) return body;
      body.append(reinterpret_cast<const char*>(buffer), r.count);
    }
  }
  // The devserver's number of the connection a request to it came over, and
  // how many requests that connection has carried.
  struct Connection {
    int number = 0;
    int requests = 0;
  };
  std::optional<Connection> ConnectionOf(const std::string& url) {
    std::string error;
    auto request = http->Open(url, error, nullptr);
    if (!request || request->StatusCode() != 200) return std::nullopt;
    std::string body;
    std::byte buffer[512];
    for (auto r = request->Read(buffer); r.ok && r.count; r = request->Read(buffer))
      body.append(reinterpret_cast<const char*>(buffer), r.count);
    auto field = [&](const std::string& name) {
      const std::size_t at = body.find("\"" + name + "\": ");
      return at == std::string::npos ? 0 : std::atoi(body.c_str() + at + name.size() + 4);
    };
    Connection c{field("connection"), field("requests")};
    if (c.number <= 0 || c.requests <= 0) return std::nullopt;
    return c;
  }
  std::optional<Connection> StaticConnection() { return ConnectionOf(Url("/__devserver/connection")); }
  static std::span<const std::byte> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
  }

  static inline DevServer* server = nullptr;
  TempDir dir;
  FakeApp app;
  std::unique_ptr<plat::HttpClient> http = MakeHttpClient();
  std::unique_ptr<plat::FileService> files = MakeFileService();
  std::unique_ptr<plat::SignatureVerifier> verifier = MakeVerifier();
  FakeFormFactory forms;
  plat::Services services{app, forms, *http, *files, *verifier, plat::SteadyClock()};
  RecordingEvents events;
  TrxDownLoadFile download{services, &events};
};

TEST_F(HttpBackendTest, TwoHundredWithLengthIsWrittenWholeWithCumulativeCounts) {
  ASSERT_TRUE(Download("/big/100000", "data.bin"));
  EXPECT_EQ(dir.Read("data.bin"), BigBody(100000));
  EXPECT_THAT(events.journal, ::testing::ElementsAre("info 100000", "complete"));
  ASSERT_FALSE(events.loading.empty());
  std::uint64_t previous = 0;
  for (std::uint64_t n : events.loading) {
    EXPECT_GT(n, previous);
    EXPECT_LE(n - previous, 8192u);
    previous = n;
  }
  EXPECT_EQ(events.loading.back(), 100000u);
  EXPECT_GE(events.loading.size(), 13u);  // 100000 bytes need at least 13 blocks
  // A pump after every block, and more while a block was awaited.
  EXPECT_GE(app.doEvents, static_cast<int>(events.loading.size()));
  EXPECT_EQ(dir.Names().size(), 1u);  // no temporary file left beside it
}

TEST_F(HttpBackendTest, ReplacingAnExistingFileLeavesExactlyTheBody) {
  dir.Write("data.bin", std::string(300000, 'x'));
  ASSERT_TRUE(Download("/big/20000", "data.bin"));
  EXPECT_EQ(dir.Read("data.bin"), BigBody(20000));
}

TEST_F(HttpBackendTest, ATargetNamedInChineseIsWrittenUnderThatName) {
  // Paths are UTF-8 here; the Windows backend converts them to the ANSI code page.
  const std::filesystem::path target =
      std::filesystem::path(dir.Path()) / std::filesystem::path(u8"更新清单.txt");
  const std::u8string utf8 = target.u8string();
  ASSERT_TRUE(download.DownLoadFile(Url("/big/3000"), std::string(utf8.begin(), utf8.end()), false, false));
  std::ifstream in(target, std::ios::binary);
  std::ostringstream body;
  body << in.rdbuf();
  EXPECT_EQ(body.str(), BigBody(3000));
}

// Answers that are never downloaded, and bodies that do not arrive whole.
struct RefusedAnswer {
  const char* name;
  const char* path;
  bool announced;  // QueryFileInfo is raised
};

class HttpBackendRefusalTest : public HttpBackendTest, public ::testing::WithParamInterface<RefusedAnswer> {};

TEST_P(HttpBackendRefusalTest, FailsAndLeavesTheTargetAsItWas) {
  dir.Write("kept.bin", "old content");
  EXPECT_FALSE(Download(GetParam().path, "kept.bin"));
  EXPECT_EQ(dir.Read("kept.bin"), "old content");
  EXPECT_FALSE(Download(GetParam().path, "absent.bin"));
  EXPECT_FALSE(dir.Read("absent.bin"));
  EXPECT_EQ(dir.Names().size(), 1u);
  ASSERT_FALSE(events.journal.empty());
  EXPECT_EQ(events.journal.back(), "complete");
  EXPECT_EQ(events.journal.front() == "info 100000", GetParam().announced);
}

const RefusedAnswer kRefused[] = {
    {"NotFound", "/t/notfound", false}, {"ChunkedWithoutLength", "/t/chunked", false},
    {"NoLength", "/t/nolength", false}, {"ZeroLength", "/t/zero", false},
    {"BodyCutShort", "/t/short", true},
};

INSTANTIATE_TEST_SUITE_P(Answers, HttpBackendRefusalTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpBackendTest, ARefusedConnectionFails) {
  // Nothing listens on port 1.
  download.DownLoadFile("http://127.0.0.1:1/none", dir.File("x.bin"), false, true);
  EXPECT_FALSE(dir.Read("x.bin"));
  EXPECT_THAT(events.journal, ::testing::ElementsAre("complete"));
}

TEST_F(HttpBackendTest, HttpsIsSpokenAndAnUntrustedCertificateIsRefused) {
  DevServer tls(DevServer::Program{{"/usr/bin/python3", RepositoryRoot() + "/tests/common/tls_server.py"}});
  ASSERT_TRUE(tls.Running()) << tls.Error();
  EXPECT_FALSE(download.DownLoadFile(tls.StaticUrl("/x.bin", "https"), dir.File("x.bin"), false, true));
  EXPECT_FALSE(dir.Read("x.bin"));
  ASSERT_FALSE(app.log.empty());
  EXPECT_THAT(app.log.back(), ::testing::HasSubstr(UntrustedCertificateMarker()));
}

TEST_F(HttpBackendTest, ASlowBodyStoppedFromLoadingFailsAndTheNextCallDownloads) {
  dir.Write("slow.bin", "old content");
  events.onLoading = [&](std::uint64_t received) {
    if (received >= std::uint64_t{3} * 8192) download.StopDownLoad();
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Download("/t/slow", "slow.bin"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));  // 1.6 MB would take 4 s
  EXPECT_EQ(dir.Read("slow.bin"), "old content");
  EXPECT_EQ(events.journal.back(), "complete");

  events.onLoading = nullptr;
  ASSERT_TRUE(Download("/big/50000", "slow.bin"));
  EXPECT_EQ(dir.Read("slow.bin"), BigBody(50000));
}

// A server that accepts and never answers, or stops half-way through the
// body and stays silent: the download fails within the limits, the pending
// messages run all the while, and the target stays as it was.
class HttpBackendSilenceTest : public HttpBackendTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HttpBackendSilenceTest, IsGivenUpOnWithinTheLimitsWhileMessagesRun) {
  using std::chrono::milliseconds;
  dir.Write("kept.bin", "old content");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Download(GetParam(), "kept.bin"));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, plat::kHttpSilenceLimit - milliseconds(500));
  EXPECT_LE(took, plat::kHttpConnectLimit + plat::kHttpSilenceLimit + milliseconds(5000));
  // The pump ran about every wait slice, not only after the blocks.
  EXPECT_GE(app.doEvents, static_cast<int>(plat::kHttpSilenceLimit / plat::kHttpWaitSlice / 4));
  EXPECT_EQ(dir.Read("kept.bin"), "old content");
  EXPECT_EQ(dir.Names().size(), 1u);
  EXPECT_EQ(events.journal.back(), "complete");
}

INSTANTIATE_TEST_SUITE_P(Servers, HttpBackendSilenceTest, ::testing::Values("/t/hang", "/t/stall"),
                         [](const auto& info) { return std::string(info.param + 3); });

TEST_F(HttpBackendTest, AStopFromAHandlerEndsTheWaitForASilentServerAtOnce) {
  for (const char* path : {"/t/hang", "/t/stall"}) {
    SCOPED_TRACE(path);
    app.doEvents = 0;
    app.duringDoEvents = [&] {
      if (app.doEvents == 10) download.StopDownLoad();
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Download(path, "x.bin"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(app.doEvents, 10);
    EXPECT_FALSE(dir.Read("x.bin"));
  }
  app.duringDoEvents = nullptr;
  ASSERT_TRUE(Download("/big/5000", "x.bin"));  // the next call downloads normally
  EXPECT_EQ(dir.Read("x.bin"), BigBody(5000));
}

// The update check fetches the manifest and then its signature: the second
// download goes over the connection the first one left open, and a request
// to another port opens one of its own without closing that one.
TEST_F(HttpBackendTest, SequentialDownloadsFromOneServerShareOneConnection) {
  const auto before = StaticConnection();
  ASSERT_TRUE(before);
  ASSERT_TRUE(Download("/gamehome/brek2/update.txt", "update.txt", true));
  ASSERT_TRUE(Download("/gamehome/brek2/update.txt.minisig", "update.txt.minisig", true));
  const auto after = StaticConnection();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->number, before->number);
  EXPECT_EQ(after->requests, before->requests + 3);

  const auto game = ConnectionOf(server->GameUrl("/__devserver/connection"));
  ASSERT_TRUE(game);
  const auto again = StaticConnection();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->number, before->number);
  EXPECT_EQ(again->requests, before->requests + 4);
}

// A connection the server ends after its answer, whether it said so or not,
// is never used for the next request: that one arrives whole over a new one.
class HttpBackendClosedConnectionTest : public HttpBackendTest,
                                        public ::testing::WithParamInterface<const char*> {};

TEST_P(HttpBackendClosedConnectionTest, TheNextRequestSucceedsOverANewConnection) {
  const auto before = StaticConnection();
  ASSERT_TRUE(before);
  ASSERT_TRUE(Download(GetParam(), "first.bin"));
  EXPECT_EQ(dir.Read("first.bin"), BigBody(30000));
  const auto after = StaticConnection();
  ASSERT_TRUE(after);
  EXPECT_NE(after->number, before->number);
  EXPECT_EQ(after->requests, 1);
  ASSERT_TRUE(Download("/big/40000", "second.bin"));
  EXPECT_EQ(dir.Read("second.bin"), BigBody(40000));
}

INSTANTIATE_TEST_SUITE_P(Servers, HttpBackendClosedConnectionTest, ::testing::Values("/t/close", "/t/drop"),
                         [](const auto& info) { return std::string(info.param + 3); });

// A request dropped with most of its body unread (a stopped download) leaves
// nothing behind on its connection: the next request reads its own answer,
// over a new connection or over the old one after the rest was drained.
TEST_F(HttpBackendTest, ABodyLeftUnreadDoesNotSpoilTheNextRequest) {
  const auto before = StaticConnection();
  ASSERT_TRUE(before);
  {
    std::string error;
    auto request = http->Open(Url("/big/4000000"), error, nullptr);
    ASSERT_TRUE(request) << error;
    std::byte buffer[8192];
    const auto r = request->Read(buffer);
    ASSERT_TRUE(r.ok && r.count > 0);
  }
  const auto after = StaticConnection();
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->number != before->number || after->requests == before->requests + 2);
  EXPECT_EQ(Fetch("/big/70000"), BigBody(70000));

  // The same after a download stopped from its Loading event.
  events.onLoading = [&](std::uint64_t received) {
    if (received >= 8192) download.StopDownLoad();
  };
  EXPECT_FALSE(Download("/big/4000000", "stopped.bin"));
  events.onLoading = nullptr;
  ASSERT_TRUE(Download("/big/60000", "next.bin"));
  EXPECT_EQ(dir.Read("next.bin"), BigBody(60000));
}

TEST_F(HttpBackendTest, LengthsBeyond32BitsAreAnnouncedWhole) {
  std::string error;
  auto request = http->Open(Url("/t/huge"), error, nullptr);
  ASSERT_TRUE(request) << error;
  EXPECT_EQ(request->StatusCode(), 200);
  EXPECT_EQ(request->ContentLength(), std::uint64_t{5} << 30);
}

TEST_F(HttpBackendTest, TheServedManifestVerifiesWithTheBuildsKeyAndNamesTheReleaseHashes) {
  const auto manifest = Fetch("/gamehome/brek2/update.txt");
  const auto signature = Fetch("/gamehome/brek2/update.txt.minisig");
  ASSERT_TRUE(manifest && signature);
  std::string why;
  const std::optional<std::string> comment =
      verifier->VerifyMinisign(UpdatePublicKey, Bytes(*manifest), *signature, why);
  ASSERT_TRUE(comment) << why;
  // minisign's own form, which carries the signing time.
  EXPECT_TRUE(SigningTime(*comment)) << *comment;

  const Manifest parsed = ParseManifest(*manifest);
  ASSERT_FALSE(parsed.files.empty());
  for (const ManifestFile& f : parsed.files) {
    const std::string path = f.address.substr(f.address.find('/', f.address.find("//") + 2));
    const auto body = Fetch(path);
    ASSERT_TRUE(body) << f.address;
    auto sha = verifier->NewSha256();
    sha->Update(Bytes(*body));
    EXPECT_EQ(sha->FinalHex(), f.sha256) << f.name;
  }
}

TEST_F(HttpBackendTest, AForgedManifestDoesNotVerify) {
  const auto forged = Fetch("/t/forged");
  const auto signature = Fetch("/gamehome/brek2/update.txt.minisig");
  ASSERT_TRUE(forged && signature);
  std::string why;
  EXPECT_FALSE(verifier->VerifyMinisign(UpdatePublicKey, Bytes(*forged), *signature, why));
  EXPECT_FALSE(why.empty());
}

inline std::string Replace(std::string s, const std::string& from, const std::string& to) {
  s.replace(s.find(from), from.size(), to);
  return s;
}

struct SignatureCase {
  const char* name;
  std::string key;
  std::string data;
  std::string signature;
  bool valid;
};

class SignatureTest : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(SignatureTest, VerifiesOnlyWhatTheKeySigned) {
  auto verifier = MakeVerifier();
  const SignatureCase& c = GetParam();
  std::string why;
  const bool valid =
      verifier
          ->VerifyMinisign(c.key, {reinterpret_cast<const std::byte*>(c.data.data()), c.data.size()},
                           c.signature, why)
          .has_value();
  EXPECT_EQ(valid, c.valid) << why;
  EXPECT_EQ(why.empty(), c.valid);
}

const SignatureCase kSignatures[] = {
    {"Prehashed", kFixtureKey, kSigned, kPrehashed, true},
    {"Legacy", kFixtureKey, kSigned, kLegacy, true},
    {"WholePublicKeyFile", "untrusted comment: minisign public key 933D08AA60EDFEB2\n" + kFixtureKey + "\n",
     kSigned, kPrehashed, true},
    {"CrLfSignatureFile", kFixtureKey, kSigned,
     Replace(Replace(kPrehashed, "key\n", "key\r\n"), "hed\n", "hed\r\n"), true},
    {"ChangedData", kFixtureKey, Replace(kSigned, "1.0.0", "1.0.1"), kPrehashed, false},
    {"ChangedTrustedComment", kFixtureKey, kSigned,
     Replace(kPrehashed, "fixture prehashed", "fixture prehashet"), false},
    {"AnotherKey", std::string(UpdatePublicKey), kSigned, kPrehashed, false},
    {"SameKeyIdOtherKey", Replace(kFixtureKey, "TgTKQJ", "TgTKQK"), kSigned, kPrehashed, false},
    {"EmptyKey", "", kSigned, kPrehashed, false},
    {"EmptySignature", kFixtureKey, kSigned, "", false},
    {"TruncatedSignatureFile", kFixtureKey, kSigned,
     kPrehashed.substr(0, kPrehashed.find("trusted comment:", 30)), false},
    {"NotBase64", kFixtureKey, kSigned, Replace(kPrehashed, "RUSy/u1g", "RUSy*u1g"), false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SignatureTest, ::testing::ValuesIn(kSignatures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SignatureCommentTest, AValidSignatureYieldsItsTrustedComment) {
  auto verifier = MakeVerifier();
  const std::span<const std::byte> data(reinterpret_cast<const std::byte*>(kSigned.data()), kSigned.size());
  std::string why;
  EXPECT_EQ(verifier->VerifyMinisign(kFixtureKey, data, kPrehashed, why), "fixture prehashed") << why;
  EXPECT_EQ(verifier->VerifyMinisign(kFixtureKey, data, kLegacy, why), "fixture legacy") << why;
}

TEST(Sha256Test, KnownDigestsAlsoWhenFedInPieces) {
  auto verifier = MakeVerifier();
  auto sha = verifier->NewSha256();
  sha->Update({reinterpret_cast<const std::byte*>("ab"), 2});
  sha->Update({reinterpret_cast<const std::byte*>("c"), 1});
  EXPECT_EQ(sha->FinalHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(verifier->NewSha256()->FinalHex(),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace brek::test
