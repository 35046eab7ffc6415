#pragma once
// The SHA-256 of several files, worked out on a few threads of their own
// while the caller goes on (the updater downloads and keeps its window
// alive meanwhile): each file is read once, and its digest waits until the
// caller takes it. What a thread found is only ever handed back: deciding
// what it means stays with the caller, on the caller's thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_service.h"
#include "platform/signature.h"

namespace brek {

class FileDigests {
 public:
  struct Job {
    std::string path;
    // Made by the caller, on its thread; used by one worker alone.
    std::unique_ptr<plat::Sha256> sha;
  };
  struct Digest {
    std::optional<std::string> hex;  // nothing: the file could not be read whole
    std::uint64_t size = 0;          // the bytes read
  };

  // At most this many threads read at once. A release has a dozen files or
  // so: each may have a thread of its own, as far as the machine has cores
  // to spare (ThreadsFor), so that the wait for them is about the wait for
  // the largest one.
  static constexpr unsigned kMostThreads = 16;

  // Starts on the jobs in their order, on up to `threads` threads (at least
  // one, at most kMostThreads and no more than there are jobs). When no
  // thread can be started, each job is done by Take on the caller's thread.
  // files.ReadBlocks must allow calls from several threads at once.
  FileDigests(plat::FileService& files, std::vector<Job> jobs, unsigned threads);
  // Stops the jobs not yet begun and the running ones before their next
  // block, and waits for the threads.
  ~FileDigests();
  FileDigests(const FileDigests&) = delete;
  FileDigests& operator=(const FileDigests&) = delete;

  // The job's digest once it is done, waiting for it at most `wait`;
  // nothing while it is still being worked out.
  std::optional<Digest> Take(std::size_t job, std::chrono::milliseconds wait);

  // The number of threads a machine of `cores` cores uses for `jobs` files.
  static unsigned ThreadsFor(unsigned cores, std::size_t jobs);

 private:
  void Work();
  Digest Hash(Job& job);

  plat::FileService& m_files;
  std::vector<Job> m_jobs;
  std::vector<std::optional<Digest>> m_done;
  std::size_t m_next = 0;  // the first job no thread has begun
  std::atomic<bool> m_stop = false;
  std::mutex m_mutex;
  std::condition_variable m_finished;
  std::vector<std::thread> m_threads;
};

}  // namespace brek
