#pragma once
// The journal of an update's swap: a small file in the install folder that
// the updater writes before it replaces the first file of a release and
// removes after the last one is in and the old copies are gone. Whoever
// finds it (the updater at its start and end, the client at its start,
// before anything else opens the install folder) finishes the swap the
// same way: forward when every new file is in place, else back to every
// old file. Either way the folder then holds one whole release and none of
// the temporary files an update makes.
//
// The journal is read as text from outside: every name in it must be a
// plain file name in the install folder, and the names beside a file must
// be that file's temporary names.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brek::plat {
class App;
class FileService;
}  // namespace brek::plat

namespace brek {

inline constexpr std::string_view kJournalFileName = "update.journal";

// Whether this process may act as the one updater (the updater for its run,
// the client for finishing an interrupted swap at its start).
enum class InstanceClaim {
  Claimed,
  AnotherRuns,  // another process holds the claim: an updater runs
  Unavailable,  // the claim itself could not be made (the temporary folder is full, say)
};

// One file of the release being swapped in: its name in the install folder,
// the verified new content beside it, and the name its old content takes
// while the swap runs (empty for a file new to the installation).
struct JournalEntry {
  std::string name;
  std::string staged;
  std::string aside;
};

std::string JournalText(const std::vector<JournalEntry>& entries);
// The entries, or nothing (and why) when the text is not a journal this
// program wrote: a wrong first line, a line without three fields, a name
// that is not plain, a temporary name that is not the file's own, or a
// file named twice.
std::optional<std::vector<JournalEntry>> ParseJournal(std::string_view text, std::string& why);

// Writes the journal into the folder (ending in its separator) in one step.
bool WriteJournal(plat::FileService& files, const std::string& folder,
                  const std::vector<JournalEntry>& entries, std::string& error);

enum class JournalOutcome {
  NoJournal,      // none was there; the update's temporary files were removed
  RolledForward,  // every new file was in: the old copies were removed
  RolledBack,     // every old file was put back, the new ones removed
  // A step failed (a file held by a running program, say): the journal
  // stays, and the next start goes on with it.
  ForwardPending,  // every new file is in; an old copy is still there
  BackPending,     // not every old file is back yet
  Refused,         // the journal is not one of ours: nothing was touched
};

// Finishes whatever swap the journal in the folder (ending in its
// separator) describes, then removes the journal and the temporary files an
// update leaves beside the files it replaces. Each step is logged.
JournalOutcome FinishInterruptedUpdate(plat::App& app, plat::FileService& files, const std::string& folder);

// The client's first step: unless an updater runs (claim), the swap an
// update left in the client's own folder is finished. An unavailable claim
// means no updater runs either: one cannot run without its claim.
void FinishUpdateAtClientStart(plat::App& app, plat::FileService& files,
                               const std::function<InstanceClaim()>& claim);

// Whether a file name is one an update uses for a while: a new content or
// an old one beside its file ("<name>.part-" and ten hex digits, once or
// twice), or the journal's own new content.
bool IsUpdateTemporaryName(std::string_view name);

}  // namespace brek
