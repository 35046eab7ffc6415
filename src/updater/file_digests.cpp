#include "updater/file_digests.h"

#include <algorithm>
#include <system_error>

namespace brek {

unsigned FileDigests::ThreadsFor(unsigned cores, std::size_t jobs) {
  // One core is left to the caller's own work where there are more.
  const unsigned spare = cores > 1 ? cores - 1 : 1;
  return static_cast<unsigned>(std::min<std::size_t>({spare, kMostThreads, std::max<std::size_t>(jobs, 1)}));
}

FileDigests::FileDigests(plat::FileService& files, std::vector<Job> jobs, unsigned threads)
    : m_files(files), m_jobs(std::move(jobs)), m_done(m_jobs.size()) {
  const std::size_t wanted = std::min<std::size_t>(std::clamp(threads, 1u, kMostThreads), m_jobs.size());
  // Room first: once a thread runs, nothing here may throw past it.
  m_threads.reserve(wanted);
  for (std::size_t i = 0; i < wanted; ++i) {
    try {
      m_threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // the ones started do the work; with none, Take does it
    }
  }
}

FileDigests::~FileDigests() {
  m_stop = true;
  for (std::thread& thread : m_threads) thread.join();
}

FileDigests::Digest FileDigests::Hash(Job& job) {
  Digest digest;
  if (!job.sha) return digest;
  try {
    const bool read = m_files.ReadBlocks(job.path, [&](std::span<const std::byte> block) {
      if (m_stop) return false;
      job.sha->Update(block);
      digest.size += block.size();
      return true;
    });
    if (read) digest.hex = job.sha->FinalHex();
  } catch (...) {
    // Whatever it was (no room for a block, most likely), the file counts
    // as unreadable, which the caller reports; the job is done either way.
    digest.hex.reset();
  }
  job.sha.reset();
  return digest;
}

void FileDigests::Work() {
  for (;;) {
    std::size_t index = 0;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stop || m_next == m_jobs.size()) return;
      index = m_next++;
    }
    Digest digest = Hash(m_jobs[index]);
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_done[index] = std::move(digest);
    }
    m_finished.notify_all();
  }
}

std::optional<FileDigests::Digest> FileDigests::Take(std::size_t job, std::chrono::milliseconds wait) {
  if (job >= m_jobs.size()) return std::nullopt;
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_threads.empty()) {
    // No thread of its own: the job is done here, now.
    if (!m_done[job]) {
      lock.unlock();
      Digest digest = Hash(m_jobs[job]);
      lock.lock();
      m_done[job] = std::move(digest);
    }
    return m_done[job];
  }
  m_finished.wait_for(lock, wait, [&] { return m_done[job].has_value(); });
  return m_done[job];
}

}  // namespace brek
