#include "updater/update_journal.h"

#include <set>

#include "platform/app.h"
#include "platform/file_service.h"
#include "updater/updater_rules.h"

namespace brek {
namespace {

constexpr std::string_view kFirstLine = "brekmoor update journal 1";
// Far above a journal of any real release (a line per file).
constexpr std::uint64_t kJournalLimit = 1 << 16;

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t bar = line.find('|');
    fields.push_back(line.substr(0, bar));
    if (bar == std::string_view::npos) return fields;
    line.remove_prefix(bar + 1);
  }
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The swap of one journal, step by step; a step that fails is logged and
// marks the finish incomplete.
class Finish {
 public:
  Finish(plat::App& app, plat::FileService& files, const std::string& folder)
      : m_app(app), m_files(files), m_folder(folder) {}

  bool Complete() const { return m_complete; }

  bool Exists(const std::string& name) { return m_files.Exists(m_folder + name); }

  // Every new file is in its place: the old copies go.
  void Forward(const std::vector<JournalEntry>& entries) {
    for (const JournalEntry& e : entries)
      if (!e.aside.empty()) RemoveIfThere(e.aside, "the old copy of " + e.name);
  }

  // Some new file is not in: every file goes back to its old content. The
  // files already swapped go back first, so that until the last staged file
  // is removed the journal still tells the two kinds apart.
  void Back(const std::vector<JournalEntry>& entries) {
    for (const JournalEntry& e : entries) {
      if (Exists(e.staged)) continue;
      // Swapped: the old content is aside (unless already put back), or
      // the file is new to the installation.
      if (e.aside.empty()) {
        if (!m_files.Remove(m_folder + e.name)) Failed("cannot remove the new " + e.name);
      } else if (Exists(e.aside)) {
        PutBack(e);
      }
    }
    for (const JournalEntry& e : entries) {
      if (!Exists(e.staged)) continue;
      // Not swapped, or stopped between moving the old file aside and
      // moving the new one in (a running program on Windows).
      if (!e.aside.empty() && !Exists(e.name) && Exists(e.aside)) {
        PutBack(e);
      } else if (!e.aside.empty()) {
        RemoveIfThere(e.aside, "the copy of " + e.name);
      }
      RemoveIfThere(e.staged, "the new " + e.name);
    }
  }

  // The temporary files of an update that no journal names any more.
  void RemoveTemporaries() {
    for (const std::string& name : m_files.FileNames(m_folder)) {
      if (!IsUpdateTemporaryName(name)) continue;
      m_app.LogEvent("Update journal: removing " + name + ", left by an interrupted update");
      if (!m_files.Remove(m_folder + name)) Failed("cannot remove " + name);
    }
  }

  void Failed(const std::string& what) {
    m_app.LogEvent("Update journal: " + what);
    m_complete = false;
  }

 private:
  void PutBack(const JournalEntry& e) {
    std::string error;
    if (!m_files.Restore(m_folder + e.aside, m_folder + e.name, error)) Failed(error);
  }

  void RemoveIfThere(const std::string& name, const std::string& what) {
    if (Exists(name) && !m_files.Remove(m_folder + name))
      Failed("cannot remove " + what + " yet (" + name + ")");
  }

  plat::App& m_app;
  plat::FileService& m_files;
  const std::string& m_folder;
  bool m_complete = true;
};

}  // namespace

bool IsUpdateTemporaryName(std::string_view name) {
  static constexpr std::string_view kPart = ".part-";
  constexpr std::size_t kSuffix = kPart.size() + 10;
  if (name.size() <= kSuffix) return false;
  const std::string_view suffix = name.substr(name.size() - kSuffix);
  if (suffix.substr(0, kPart.size()) != kPart) return false;
  for (char c : suffix.substr(kPart.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string JournalText(const std::vector<JournalEntry>& entries) {
  std::string text(kFirstLine);
  text += "\n";
  for (const JournalEntry& e : entries) text += e.name + "|" + e.staged + "|" + e.aside + "\n";
  return text;
}

std::optional<std::vector<JournalEntry>> ParseJournal(std::string_view text, std::string& why) {
  std::vector<JournalEntry> entries;
  std::set<std::string> names;
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      why = "the last line is not complete";
      return std::nullopt;
    }
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (first) {
      if (line != kFirstLine) {
        why = "the first line is not the journal's";
        return std::nullopt;
      }
      first = false;
      continue;
    }
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.size() != 3) {
      why = "a line has " + std::to_string(fields.size()) + " fields, not 3";
      return std::nullopt;
    }
    JournalEntry e{std::string(fields[0]), std::string(fields[1]), std::string(fields[2])};
    if (const std::optional<std::string> refused = RefusedFileName(e.name)) {
      why = "the name \"" + e.name + "\" is refused: " + *refused;
      return std::nullopt;
    }
    if (!IsLeftoverOf(e.staged, e.name) || (!e.aside.empty() && !IsLeftoverOf(e.aside, e.name)) ||
        e.staged == e.aside) {
      why = "the names beside \"" + e.name + "\" are not its own";
      return std::nullopt;
    }
    if (!names.insert(LowerHex(e.name)).second) {
      why = "the name \"" + e.name + "\" is there twice";
      return std::nullopt;
    }
    entries.push_back(std::move(e));
  }
  if (first) {
    why = "it is empty";
    return std::nullopt;
  }
  return entries;
}

bool WriteJournal(plat::FileService& files, const std::string& folder,
                  const std::vector<JournalEntry>& entries, std::string& error) {
  std::unique_ptr<plat::StagedFile> out = files.Stage(folder + std::string(kJournalFileName), {}, error);
  if (!out) return false;
  const std::string text = JournalText(entries);
  if (!out->Write(std::as_bytes(std::span(text.data(), text.size())))) {
    error = "cannot write the update journal in " + folder;
    return false;
  }
  return out->Commit(error);
}

JournalOutcome FinishInterruptedUpdate(plat::App& app, plat::FileService& files, const std::string& folder) {
  Finish finish(app, files, folder);
  const std::string journal = folder + std::string(kJournalFileName);
  if (!files.Exists(journal)) {
    finish.RemoveTemporaries();
    return JournalOutcome::NoJournal;
  }
  const std::optional<std::vector<std::byte>> bytes = files.ReadAll(journal, kJournalLimit);
  std::string why = "it cannot be read";
  const std::optional<std::vector<JournalEntry>> entries =
      bytes ? ParseJournal(plat::AsText(*bytes), why) : std::nullopt;
  if (!entries) {
    // Whatever wrote it, the files it names are left as they are: an old
    // copy aside may be the only one there is.
    app.LogEvent("Update journal: " + journal + " is refused (" + why +
                 "); the install folder is left as it is");
    return JournalOutcome::Refused;
  }
  bool whole = true;
  for (const JournalEntry& e : *entries) whole = whole && !finish.Exists(e.staged) && finish.Exists(e.name);
  app.LogEvent(std::string("Update journal: an update of ") + std::to_string(entries->size()) +
               " files was interrupted; " + (whole ? "finishing it" : "putting the old files back"));
  if (whole) {
    finish.Forward(*entries);
  } else {
    finish.Back(*entries);
  }
  const JournalOutcome pending = whole ? JournalOutcome::ForwardPending : JournalOutcome::BackPending;
  if (!finish.Complete()) {
    app.LogEvent("Update journal: kept for the next start");
    return pending;
  }
  if (!files.Remove(journal)) {
    finish.Failed("cannot remove " + BaseName(journal));
    return pending;
  }
  finish.RemoveTemporaries();
  return whole ? JournalOutcome::RolledForward : JournalOutcome::RolledBack;
}

void FinishUpdateAtClientStart(plat::App& app, plat::FileService& files,
                               const std::function<InstanceClaim()>& claim) {
  if (claim() == InstanceClaim::AnotherRuns) {
    app.LogEvent("Update journal: an updater is running; the install folder is left to it");
    return;
  }
  std::string folder = app.ProgramFolder();
  if (folder.empty() || folder.back() != app.PathSeparator()) folder.push_back(app.PathSeparator());
  FinishInterruptedUpdate(app, files, folder);
}

}  // namespace brek
