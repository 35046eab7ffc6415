// The digests of several files worked out on threads of their own: each
// equals the digest of the file read in one go, whatever the number of
// threads, and dropping the digests stops the reading.
#include "updater/file_digests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "fakes/fake_signatures.h"
#include "fakes/test_files.h"

namespace brek {
namespace {

std::vector<FileDigests::Job> JobsFor(const std::vector<std::string>& paths) {
  std::vector<FileDigests::Job> jobs;
  jobs.reserve(paths.size());
  for (const std::string& path : paths) jobs.push_back({path, std::make_unique<test::FakeSha256>()});
  return jobs;
}

// Waits as long as it takes (bounded by the test's own time limit).
FileDigests::Digest Await(FileDigests& digests, std::size_t job) {
  std::optional<FileDigests::Digest> digest;
  while (!(digest = digests.Take(job, std::chrono::milliseconds(50)))) {
  }
  return *digest;
}

TEST(FileDigestsTest, EachDigestIsTheFilesWholeWhateverTheThreads) {
  test::TempDir dir;
  const std::vector<std::string> contents = {std::string(200000, 'a') + "end", "", "short",
                                             std::string(70000, 'b'), std::string(1 << 16, 'c')};
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    dir.Write("file" + std::to_string(i), contents[i]);
    paths.push_back(dir.File("file" + std::to_string(i)));
  }
  paths.push_back(dir.File("missing"));
  plat::StdFileService files;
  for (const unsigned threads : {0u, 1u, 2u, 16u}) {
    SCOPED_TRACE(threads);
    FileDigests digests(files, JobsFor(paths), threads);
    // Taken from the last, so that the later ones wait done while the first are taken.
    for (std::size_t i = paths.size(); i-- > 0;) {
      const FileDigests::Digest digest = Await(digests, i);
      if (i == contents.size()) {
        EXPECT_EQ(digest.hex, std::nullopt) << "a missing file has no digest";
        continue;
      }
      EXPECT_EQ(digest.hex, test::FakeDigest(contents[i])) << paths[i];
      EXPECT_EQ(digest.size, contents[i].size()) << paths[i];
    }
  }
}

TEST(FileDigestsTest, AJobWithoutAHashHasNoDigest) {
  test::TempDir dir;
  dir.Write("there", "content");
  plat::StdFileService files;
  std::vector<FileDigests::Job> jobs;
  jobs.push_back({dir.File("there"), nullptr});
  FileDigests digests(files, std::move(jobs), 1);
  EXPECT_EQ(Await(digests, 0).hex, std::nullopt);
  EXPECT_EQ(digests.Take(1, std::chrono::milliseconds(0)), std::nullopt) << "no such job";
}

// A file without end: it is read until the reader stops taking blocks.
class EndlessFiles : public plat::StdFileService {
 public:
  std::atomic<int> opened = 0;
  std::atomic<bool> reading = false;
  bool ReadBlocks(const std::string&, const std::function<bool(std::span<const std::byte>)>& sink) override {
    ++opened;
    const std::vector<std::byte> block(4096);
    for (;;) {
      reading = true;
      if (!sink(block)) return false;
    }
  }
};

TEST(FileDigestsTest, DroppingTheDigestsStopsAFileBeingReadAndBeginsNoOther) {
  EndlessFiles files;
  {
    FileDigests digests(files, JobsFor({"endless", "next", "after"}), 1);
    while (!files.reading) {
      EXPECT_EQ(digests.Take(0, std::chrono::milliseconds(1)), std::nullopt);
    }
  }  // returns only once the one thread has ended
  EXPECT_EQ(files.opened, 1);
}

TEST(FileDigestsTest, ThreadsAreOnePerFileAsFarAsTheCoresSpareAllow) {
  struct Case {
    unsigned cores;
    std::size_t jobs;
    unsigned threads;
  };
  for (const Case& c : std::vector<Case>{
           {0, 11, 1}, {1, 11, 1}, {2, 11, 1}, {4, 11, 3}, {15, 11, 11}, {64, 40, 16}, {8, 0, 1}}) {
    EXPECT_EQ(FileDigests::ThreadsFor(c.cores, c.jobs), c.threads)
        << c.cores << " cores, " << c.jobs << " jobs";
  }
}

}  // namespace
}  // namespace brek
