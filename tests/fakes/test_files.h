#pragma once
// Files for unit tests: a private folder on disk, the standard file service
// with optional write failures, and a sink that only counts bytes.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "backend/common/std_file_service.h"

namespace brek::test {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::mt19937_64 random(std::random_device{}());
    const auto base = std::filesystem::temp_directory_path();
    do {
      m_path = (base / ("brek-test-" + std::to_string(random() % 1000000000))).string();
    } while (!std::filesystem::create_directory(m_path));
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return (std::filesystem::path(m_path) / name).string(); }

  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(File(name), std::ios::binary) << content;
  }
  std::optional<std::string> Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // Names in the folder (to see that no temporary file was left behind).
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_path))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string m_path;
};

// The standard file service; writes fail once failWritesAfter bytes were written.
class TestFiles : public plat::StdFileService {
 public:
  std::optional<std::uint64_t> failWritesAfter;
  std::vector<plat::FileAttributes> staged;
  std::vector<std::string> madeExecutable;
  // What FolderWritable answers; nothing: try the folder on disk.
  std::optional<bool> folderWritable = true;
  // The Replace call (counted from 0) that fails; -1: none.
  int replaceFailsAt = -1;
  int replaces = 0;

  std::unique_ptr<plat::StagedFile> Stage(const std::string& target, plat::FileAttributes attributes,
                                          std::string& error) override {
    staged.push_back(attributes);
    auto inner = plat::StdFileService::Stage(target, attributes, error);
    if (!inner || !failWritesAfter) return inner;
    return std::make_unique<Failing>(std::move(inner), *failWritesAfter);
  }
  bool MarkExecutable(const std::string& path) override {
    madeExecutable.push_back(path);
    return plat::StdFileService::MarkExecutable(path);
  }
  bool Replace(const std::string& from, const std::string& to, std::string& aside,
               std::string& error) override {
    if (replaces++ == replaceFailsAt) {
      error = "scripted failure replacing " + to;
      return false;
    }
    return plat::StdFileService::Replace(from, to, aside, error);
  }
  bool FolderWritable(const std::string& folder) override {
    return folderWritable ? *folderWritable : plat::StdFileService::FolderWritable(folder);
  }

 private:
  class Failing : public plat::StagedFile {
   public:
    Failing(std::unique_ptr<plat::StagedFile> inner, std::uint64_t limit)
        : m_inner(std::move(inner)), m_left(limit) {}
    bool Write(std::span<const std::byte> bytes) override {
      if (bytes.size() > m_left) return false;
      m_left -= bytes.size();
      return m_inner->Write(bytes);
    }
    bool Commit(std::string& error) override { return m_inner->Commit(error); }

   private:
    std::unique_ptr<plat::StagedFile> m_inner;
    std::uint64_t m_left;
  };
};

// Counts what is written and keeps nothing: for bodies too long for a disk.
class CountingFiles : public plat::StdFileService {
 public:
  std::uint64_t written = 0;
  bool committed = false;
  std::unique_ptr<plat::StagedFile> Stage(const std::string&, plat::FileAttributes, std::string&) override {
    return std::make_unique<Sink>(this);
  }

 private:
  class Sink : public plat::StagedFile {
   public:
    explicit Sink(CountingFiles* owner) : m_owner(owner) {}
    bool Write(std::span<const std::byte> bytes) override {
      m_owner->written += bytes.size();
      return true;
    }
    bool Commit(std::string&) override { return m_owner->committed = true; }

   private:
    CountingFiles* m_owner;
  };
};

}  // namespace brek::test
