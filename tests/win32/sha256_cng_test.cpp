// The release files' digests on Windows come from the system's CNG
// (bcrypt.dll): they equal the program's own SHA-256, on the standard's
// vectors and on a large file read as the updater reads it.
#include "backend/win32/sha256_cng.h"

#include <gtest/gtest.h>

#include "backend/win32/win_file_service.h"
#include "common/system_sha256_cases.h"
#include "fakes/test_files.h"

namespace brek::test {
namespace {

TEST(CngSha256, GivesTheStandardDigests) {
  ASSERT_NE(win32::NewCngSha256(), nullptr) << "the system's SHA-256";
  ExpectStandardVectors(win32::NewCngSha256);
}

TEST(CngSha256, AgreesWithTheProgramsOwnOnALargeFile) {
  TempDir dir;
  win32::WinFileService files;
  ExpectSameDigestOfALargeFile(win32::NewCngSha256, files, dir.File("brek2-data.pak"));
}

}  // namespace
}  // namespace brek::test
