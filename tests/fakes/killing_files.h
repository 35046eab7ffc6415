#pragma once
// A file service on disk that dies at a chosen file-changing step, as a
// process killed there would: nothing after that step happens, and nothing
// is cleaned up (an unfinished new file stays where it was). Steps are
// counted from 1: making a new file, putting it in place, each of the two
// renames or links of a replacement, putting an old file back, removing a
// file, changing its mode.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "backend/common/std_file_service.h"

namespace brek::test {

struct Killed {
  int step;
};

class KillingFiles : public plat::StdFileService {
 public:
  // The step that dies; 0: none.
  int killAt = 0;
  int steps = 0;
  // Replacements as Windows does them for a running program: the old file
  // is renamed aside, then the new one moved in. Otherwise as on Linux: a
  // second name for the old content, then one rename.
  bool renameAside = false;

  std::unique_ptr<plat::StagedFile> Stage(const std::string& target, plat::FileAttributes attributes,
                                          std::string& error) override {
    Step();
    const std::string temp = plat::TemporaryNameBeside(target);
    auto staged = std::make_unique<Staged>(this, temp, target, attributes);
    if (!staged->out) {
      error = "cannot create " + temp;
      return nullptr;
    }
    return staged;
  }
  bool MarkExecutable(const std::string& path) override {
    Step();
    return plat::StdFileService::MarkExecutable(path);
  }
  bool Replace(const std::string& from, const std::string& to, std::string& aside,
               std::string& error) override {
    const std::string keep = aside.empty() ? plat::TemporaryNameBeside(to) : aside;
    aside.clear();
    std::error_code ec;
    if (std::filesystem::exists(Path(to), ec)) {
      Step();
      if (renameAside) {
        std::filesystem::rename(Path(to), Path(keep), ec);
      } else {
        std::filesystem::create_hard_link(Path(to), Path(keep), ec);
      }
      if (ec) {
        error = "cannot keep " + to + ": " + ec.message();
        return false;
      }
      aside = keep;
    }
    Step();
    std::filesystem::rename(Path(from), Path(to), ec);
    if (ec) error = "cannot replace " + to + ": " + ec.message();
    return !ec;
  }
  bool Restore(const std::string& aside, const std::string& to, std::string& error) override {
    Step();
    return plat::StdFileService::Restore(aside, to, error);
  }
  bool Remove(const std::string& path) override {
    std::error_code ec;
    if (!std::filesystem::exists(Path(path), ec)) return true;  // nothing changes
    Step();
    return plat::StdFileService::Remove(path);
  }

 private:
  static std::filesystem::path Path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  }

  void Step() {
    if (++steps == killAt) throw Killed{steps};
  }

  class Staged : public plat::StagedFile {
   public:
    Staged(KillingFiles* owner, std::string temp, std::string target, plat::FileAttributes attributes)
        : out(Path(temp), std::ios::binary | std::ios::trunc),
          m_owner(owner),
          m_temp(std::move(temp)),
          m_target(std::move(target)),
          m_attributes(attributes) {}
    ~Staged() override {
      // Dropped without a commit by the caller (not by a kill): as the real one.
      if (m_committed || (m_owner->killAt > 0 && m_owner->steps >= m_owner->killAt)) return;
      out.close();
      std::error_code ignored;
      std::filesystem::remove(Path(m_temp), ignored);
    }
    bool Write(std::span<const std::byte> bytes) override {
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      out.flush();  // what was written is on disk when the step after it dies
      return static_cast<bool>(out);
    }
    bool Commit(std::string& error) override {
      out.close();
      if (!out) {
        error = "cannot write " + m_temp;
        return false;
      }
      if (m_attributes.executable) plat::StdFileService().MarkExecutable(m_temp);
      m_owner->Step();
      std::error_code ec;
      std::filesystem::rename(Path(m_temp), Path(m_target), ec);
      if (ec) {
        error = "cannot replace " + m_target + ": " + ec.message();
        return false;
      }
      m_committed = true;
      return true;
    }

    std::ofstream out;

   private:
    KillingFiles* m_owner;
    std::string m_temp;
    std::string m_target;
    plat::FileAttributes m_attributes;
    bool m_committed = false;
  };
};

}  // namespace brek::test
