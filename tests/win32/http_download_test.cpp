// The Windows backend's HTTP client (WinINet), file service and signature
// check against the devserver, under Wine. The test starts the devserver
// itself: Wine runs the Unix python through /bin/sh.
#include "backend/win32/win.h"

#include "backend/common/minisign_verifier.h"
#include "backend/win32/handles.h"
#include "backend/win32/http_wininet.h"
#include "backend/win32/win_file_service.h"
#include "common/file_replace_suite.h"
#include "common/http_backend_suite.h"

namespace brek::test {

// These four factories stand outside the unnamed namespace because code in another translation
// unit can link to them only if they have external linkage.
std::unique_ptr<plat::HttpClient> MakeHttpClient() {
  return std::make_unique<win32::WinInetHttpClient>();
}
std::unique_ptr<plat::FileService> MakeFileService() {
  return std::make_unique<win32::WinFileService>();
}
std::unique_ptr<plat::SignatureVerifier> MakeVerifier() {
  return std::make_unique<crypto::MinisignVerifier>();
}
std::string UntrustedCertificateMarker() {
  return "error 12045";
}  // ERROR_INTERNET_INVALID_CA

namespace {

// For a path it cannot query, GetFileAttributesA returns INVALID_FILE_ATTRIBUTES, which has every
// bit set, so a missing file would look hidden. Establish that the file exists before testing the
// hidden bit.
DWORD Attributes(const std::string& path) {
  return GetFileAttributesA(path.c_str());
}

TEST_F(HttpBackendTest, HiddenIsSetOnANewFileAndWhenReplacingAVisibleOne) {
  ASSERT_TRUE(Download("/big/1000", "new.txt", true));
  EXPECT_TRUE(Attributes(dir.File("new.txt")) & FILE_ATTRIBUTE_HIDDEN);

  dir.Write("visible.txt", "old");
  // The old file must start out visible, or the hidden bit found after the download would not
  // prove that replacing it set the bit.
  ASSERT_EQ(Attributes(dir.File("visible.txt")) & FILE_ATTRIBUTE_HIDDEN, 0u);
  ASSERT_TRUE(Download("/big/1000", "visible.txt", true));
  EXPECT_TRUE(Attributes(dir.File("visible.txt")) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(dir.Read("visible.txt"), BigBody(1000));

  // A hidden file is replaced by a hidden one again.
  ASSERT_TRUE(Download("/big/2000", "visible.txt", true));
  // The length differs from the first download's, so 1000 bytes left from before cannot pass for
  // the new body.
  EXPECT_EQ(dir.Read("visible.txt"), BigBody(2000));
}

TEST_F(HttpBackendTest, NormalAttributesLeaveAVisibleFile) {
  ASSERT_TRUE(Download("/big/1000", "plain.txt", false));
  EXPECT_EQ(Attributes(dir.File("plain.txt")) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(HttpBackendTest, AnExistingHiddenTargetIsNotReplacedWithNormalAttributes) {
  dir.Write("hidden.txt", "old");
  ASSERT_TRUE(SetFileAttributesA(dir.File("hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(Download("/big/1000", "hidden.txt", false));
  EXPECT_EQ(dir.Read("hidden.txt"), "old");
  EXPECT_TRUE(Attributes(dir.File("hidden.txt")) & FILE_ATTRIBUTE_HIDDEN);
  // The transfer itself runs to its end and is journaled as complete; the refusal shows only in
  // Download's false result.
  EXPECT_THAT(events.journal, ::testing::ElementsAre("info 1000", "complete"));
  // One name means that the refused download left no second file beside the target.
  EXPECT_EQ(dir.Names().size(), 1u);
}

TEST_F(HttpBackendTest, ATargetHeldWithoutWriteSharingIsNotReplaced) {
  dir.Write("locked.bin", "old");
  // Sharing only reads makes Windows refuse any open for writing or deleting while this handle
  // lives.
  win32::UniqueFile holder(CreateFileA(dir.File("locked.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(holder);
  EXPECT_FALSE(Download("/big/1000", "locked.bin"));
  // The handle has to be closed before the last download, which expects the same target to be
  // replaceable.
  holder.Reset();
  EXPECT_EQ(dir.Read("locked.bin"), "old");
  EXPECT_EQ(dir.Names().size(), 1u);
  // Once it is released the download goes through.
  EXPECT_TRUE(Download("/big/1000", "locked.bin"));
}

}  // namespace
}  // namespace brek::test
