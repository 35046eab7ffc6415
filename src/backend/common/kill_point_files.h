#pragma once
// For the updater's test build only (BREKMOOR_KILL_POINTS): a file service
// that numbers every call that may change a file (making a new file,
// putting it in place, replacing, putting back, removing, changing a mode),
// logs each, and ends the process at once, without any clean-up, just
// before the call numbered by the environment variable
// BREKMOOR_KILL_AT_STEP. With the variable unset or 0 it only numbers them.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/app.h"
#include "platform/file_service.h"

namespace brek::plat {

class KillPointFiles final : public FileService {
 public:
  // die ends the process at once, as a kill from outside would.
  KillPointFiles(FileService& inner, App& app, std::function<void()> die)
      : m_inner(inner), m_app(app), m_die(std::move(die)) {
    if (const char* at = std::getenv("BREKMOOR_KILL_AT_STEP")) m_killAt = std::atoi(at);
  }

  std::unique_ptr<StagedFile> Stage(const std::string& target, FileAttributes attributes,
                                    std::string& error) override {
    Step("Stage " + target);
    std::unique_ptr<StagedFile> inner = m_inner.Stage(target, attributes, error);
    if (!inner) return nullptr;
    return std::make_unique<Staged>(this, std::move(inner), target);
  }
  bool Exists(const std::string& path) override { return m_inner.Exists(path); }
  std::optional<std::vector<std::byte>> ReadAll(const std::string& path, std::uint64_t limit) override {
    return m_inner.ReadAll(path, limit);
  }
  bool MarkExecutable(const std::string& path) override {
    Step("MarkExecutable " + path);
    return m_inner.MarkExecutable(path);
  }
  bool ReadBlocks(const std::string& path,
                  const std::function<bool(std::span<const std::byte>)>& sink) override {
    return m_inner.ReadBlocks(path, sink);
  }
  bool Replace(const std::string& from, const std::string& to, std::string& aside,
               std::string& error) override {
    Step("Replace " + to);
    return m_inner.Replace(from, to, aside, error);
  }
  bool Restore(const std::string& aside, const std::string& to, std::string& error) override {
    Step("Restore " + to);
    return m_inner.Restore(aside, to, error);
  }
  bool Remove(const std::string& path) override {
    Step("Remove " + path);
    return m_inner.Remove(path);
  }
  std::vector<std::string> FileNames(const std::string& folder) override { return m_inner.FileNames(folder); }
  bool FolderWritable(const std::string& folder) override { return m_inner.FolderWritable(folder); }

 private:
  class Staged final : public StagedFile {
   public:
    Staged(KillPointFiles* owner, std::unique_ptr<StagedFile> inner, std::string target)
        : m_owner(owner), m_inner(std::move(inner)), m_target(std::move(target)) {}
    bool Write(std::span<const std::byte> bytes) override { return m_inner->Write(bytes); }
    bool Commit(std::string& error) override {
      m_owner->Step("Commit " + m_target);
      return m_inner->Commit(error);
    }

   private:
    KillPointFiles* m_owner;
    std::unique_ptr<StagedFile> m_inner;
    std::string m_target;
  };

  void Step(const std::string& what) {
    ++m_steps;
    m_app.LogEvent("Kill point " + std::to_string(m_steps) + ": " + what);
    if (m_steps == m_killAt) m_die();
  }

  FileService& m_inner;
  App& m_app;
  std::function<void()> m_die;
  int m_killAt = 0;
  int m_steps = 0;
};

}  // namespace brek::plat
