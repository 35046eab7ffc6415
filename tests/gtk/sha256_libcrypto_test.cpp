// The release files' digests on Linux come from libcrypto: they equal the
// program's own SHA-256, and the verifier falls back to its own where the
// system gives none.
#include "backend/gtk/sha256_libcrypto.h"

#include <gtest/gtest.h>

#include "backend/common/std_file_service.h"
#include "common/system_sha256_cases.h"
#include "fakes/fake_app.h"
#include "fakes/test_files.h"

namespace brek::test {
namespace {

TEST(LibcryptoSha256, GivesTheStandardDigests) {
  ExpectStandardVectors(gtk::NewLibcryptoSha256);
}

TEST(LibcryptoSha256, AgreesWithTheProgramsOwnOnALargeFile) {
  TempDir dir;
  plat::StdFileService files;
  ExpectSameDigestOfALargeFile(gtk::NewLibcryptoSha256, files, dir.File("brek2-data.pak"));
}

TEST(LibcryptoSha256, TheVerifierHandsOutTheSystemsOrItsOwnWhereTheSystemHasNone) {
  FakeApp app;
  crypto::MinisignVerifier system(gtk::NewLibcryptoSha256, app);
  crypto::MinisignVerifier none([]() -> std::unique_ptr<plat::Sha256> { return nullptr; }, app);
  for (crypto::MinisignVerifier* verifier : {&system, &none}) {
    ExpectStandardVectors([&] { return verifier->NewSha256(); });
  }
  EXPECT_EQ(app.log, std::vector<std::string>{"the system gives no SHA-256; the program's own is used"});
}

}  // namespace
}  // namespace brek::test
