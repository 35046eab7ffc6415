// The signing time in a signature's trusted comment, and the proof of the
// manifest in the temporary folder that the client and the updater share.
#include "app/signed_manifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/public_data.h"
#include "fakes/fake_app.h"
#include "fakes/fake_signatures.h"
#include "fakes/scripted_http.h"
#include "fakes/test_files.h"

namespace brek {
namespace {

struct CommentCase {
  const char* name;
  std::string comment;
  // Empty when the comment yields no signing time, which keeps that apart from the valid time 0.
  std::optional<std::int64_t> time;
};

class SigningTimeTest : public ::testing::TestWithParam<CommentCase> {};

TEST_P(SigningTimeTest, ReadsOnlyMinisignsOwnForm) {
  EXPECT_EQ(SigningTime(GetParam().comment), GetParam().time) << GetParam().comment;
}

// The comment must begin with the exact prefix, followed by digits alone up to a tab or the end.
// Signs, spaces and letters spoil the whole number; it is not cut short at them. One more than
// INT64_MAX gives no time instead of wrapping round.
const CommentCase kComments[] = {
    // What minisign writes without -t, for a prehashed and a legacy signature.
    {"MinisignsDefault", "timestamp:1766102400\tfile:update.txt\thashed", 1766102400},
    {"MinisignsLegacyDefault", "timestamp:1766102400\tfile:update.txt", 1766102400},
    {"TimeAlone", "timestamp:1766102400", 1766102400},
    {"TheEpoch", "timestamp:0", 0},
    {"TheLargestTime", "timestamp:9223372036854775807", INT64_MAX},
    {"BeyondSixtyFourBits", "timestamp:9223372036854775808", std::nullopt},
    {"FarBeyond", "timestamp:99999999999999999999999", std::nullopt},
    {"NoDigits", "timestamp:", std::nullopt},
    {"NoDigitsBeforeTheTab", "timestamp:\tfile:update.txt", std::nullopt},
    {"ASign", "timestamp:-1766102400", std::nullopt},
    {"APlus", "timestamp:+1766102400", std::nullopt},
    {"ASpaceBeforeTheNumber", "timestamp: 1766102400", std::nullopt},
    {"ASpaceInsteadOfTheTab", "timestamp:1766102400 file:update.txt", std::nullopt},
    {"TrailingLetters", "timestamp:1766102400x", std::nullopt},
    {"Hex", "timestamp:0x10", std::nullopt},
    {"CapitalPrefix", "Timestamp:1766102400", std::nullopt},
    {"NotAtTheStart", "file:update.txt\ttimestamp:1766102400", std::nullopt},
    {"IndentedComment", " timestamp:1766102400", std::nullopt},
    {"AFreeComment", "Brekmoor 1.0.1 for linux", std::nullopt},
    {"Empty", "", std::nullopt},
};

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores and no duplicates within a suite.
INSTANTIATE_TEST_SUITE_P(Cases, SigningTimeTest, ::testing::ValuesIn(kComments),
                         [](const auto& info) { return std::string(info.param.name); });

// What the client and the updater accept from the temporary folder.
struct ProofCase {
  const char* name;
  // Takes the manifest so that each case signs the very bytes the test writes to the folder.
  std::function<std::string(const std::string& manifest)> signature;  // nothing written when empty
  std::int64_t releaseTime;
  ManifestProof proof;
};

class ManifestProofTest : public ::testing::TestWithParam<ProofCase> {};

TEST_P(ManifestProofTest, ProvesOrRefusesWithOneLogLine) {
  const ProofCase& c = GetParam();
  test::TempDir dir;
  test::FakeApp app;
  test::TestFiles files;
  test::FakeSignatures signatures;
  test::FakeFormFactory forms;
  test::ScriptedHttp http;
  const plat::Services services{app, forms, http, files, signatures, plat::SteadyClock()};
  const std::string manifest = "version=1.0.1\r\nbrekmoor|http://h/brekmoor|00\r\n";
  dir.Write("update.txt", manifest);
  const std::string signature = c.signature(manifest);
  if (!signature.empty()) dir.Write("update.txt.minisig", signature);

  // The last argument is the caller's name, which must come back as the prefix of the log line.
  const SignedManifest read = ReadSignedManifest(services, dir.File("update.txt"),
                                                 dir.File("update.txt.minisig"), c.releaseTime, "Who");
  EXPECT_EQ(read.proof, c.proof);
  if (c.proof == ManifestProof::Proven) {
    // The text is compared by its full length, byte for byte, so the CR LF line ends must survive
    // the reading.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.text.data()), read.text.size()), manifest);
    EXPECT_TRUE(app.log.empty());
  } else {
    // A refused manifest hands out no text, so a caller that overlooked the proof would have
    // nothing to use. Exactly one line is logged, whichever check refused it.
    EXPECT_TRUE(read.text.empty());
    ASSERT_EQ(app.log.size(), 1u);
    EXPECT_EQ(app.log[0].rfind("Who: ", 0), 0u);
  }
}

constexpr std::int64_t kSigned = test::kFakeSigningTime;

// The first three rows fix the time limit: a signing time equal to the release time or later is
// Proven, and one just before it, tested with kSigned + 1 as the release time, is Replayed. A
// signature by the right key whose comment holds no time is Unverified. The 16384 added spaces
// push the signature file past that many bytes, and it then counts as Missing, just as if there
// were no file, and not as Unverified.
const ProofCase kProofs[] = {
    {"Genuine", [](const std::string& m) { return test::FakeSignature(UpdatePublicKey, m); }, kSigned,
     ManifestProof::Proven},
    {"SignedLaterThanTheRelease",
     [](const std::string& m) { return test::FakeSignature(UpdatePublicKey, m); }, kSigned - 1,
     ManifestProof::Proven},
    {"SignedBeforeTheRelease", [](const std::string& m) { return test::FakeSignature(UpdatePublicKey, m); },
     kSigned + 1, ManifestProof::Replayed},
    {"AnotherKey", [](const std::string& m) { return test::FakeSignature("another key", m); }, 0,
     ManifestProof::Unverified},
    {"NoSigningTime",
     [](const std::string& m) { return test::FakeSignatureWithComment(UpdatePublicKey, m, "release 1.0.1"); },
     0, ManifestProof::Unverified},
    {"NoSignature", [](const std::string&) { return std::string(); }, 0, ManifestProof::Missing},
    {"ASignatureAboveItsLimit",
     [](const std::string& m) { return test::FakeSignature(UpdatePublicKey, m) + std::string(16384, ' '); },
     0, ManifestProof::Missing},
};

INSTANTIATE_TEST_SUITE_P(Cases, ManifestProofTest, ::testing::ValuesIn(kProofs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brek
