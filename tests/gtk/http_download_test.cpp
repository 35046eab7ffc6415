// The Linux backend's HTTP client (libcurl), file service and signature
// check against the devserver. Needs no display.
#include "backend/common/minisign_verifier.h"
#include "backend/gtk/http_curl.h"
#include "common/file_replace_suite.h"
#include "common/http_backend_suite.h"

namespace brek::test {

// The factories stand outside the unnamed namespace and so have external linkage. Each call makes
// a new object that the caller owns.
std::unique_ptr<plat::HttpClient> MakeHttpClient() {
  return std::make_unique<gtk::CurlHttpClient>();
}
std::unique_ptr<plat::FileService> MakeFileService() {
  return std::make_unique<plat::StdFileService>();
}
std::unique_ptr<plat::SignatureVerifier> MakeVerifier() {
  return std::make_unique<crypto::MinisignVerifier>();
}
// The fixed start of libcurl's message for a certificate that fails verification; the words after
// it vary with the cause.
std::string UntrustedCertificateMarker() {
  return "SSL certificate problem";
}

namespace {

// A file cannot take the place of a folder. The journal still ends in "complete", so the transfer
// itself succeeded and the failure comes from putting the file in place.
TEST_F(HttpBackendTest, ATargetThatCannotBeReplacedFailsAndStaysAsItWas) {
  std::filesystem::create_directory(dir.File("folder"));
  EXPECT_FALSE(Download("/big/100", "folder"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
  EXPECT_THAT(events.journal, ::testing::ElementsAre("info 100", "complete"));
}

TEST_F(HttpBackendTest, AnExecutableStagedFileGetsTheExecuteBits) {
  std::string error;
  auto staged = files->Stage(dir.File("tool"), {.executable = true}, error);
  ASSERT_TRUE(staged) << error;
  ASSERT_TRUE(staged->Write(Bytes("#!/bin/sh\n")));
  ASSERT_TRUE(staged->Commit(error)) << error;
  const auto perms = std::filesystem::status(dir.File("tool")).permissions();
  EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

// The two modes differ so that the result shows its source: 0750 can only come from the old file,
// not from the staged one's 0600, while the content must be the staged file's.
TEST_F(HttpBackendTest, AReplacedFileKeepsThePermissionBitsOfTheOneItReplaces) {
  using std::filesystem::perms;
  dir.Write("brekmoor", "old");
  std::filesystem::permissions(dir.File("brekmoor"), perms(0750));
  dir.Write("staged", "new");
  std::filesystem::permissions(dir.File("staged"), perms(0600));
  std::string aside, error;
  ASSERT_TRUE(files->Replace(dir.File("staged"), dir.File("brekmoor"), aside, error)) << error;
  EXPECT_EQ(std::filesystem::status(dir.File("brekmoor")).permissions() & perms::all, perms(0750));
  EXPECT_EQ(dir.Read("brekmoor"), "new");
}

}  // namespace
}  // namespace brek::test
