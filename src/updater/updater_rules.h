#pragma once
// The rules the updater applies to what it is handed: its command line and
// the names and digests of the release's files.
#include <optional>
#include <string>
#include <string_view>

namespace brek {

struct UpdaterCommand {
  std::string installFolder;  // always ends in the platform's separator
  std::string clientPath;     // the client's executable, as the client passed it
};

// Splits "<install folder>|<client path>" at the one "|" where the client
// path is a file directly in the install folder, so that a folder holding
// "|" is read as itself. Nothing when no "|" splits it that way (an empty
// command line among them). Spaces around the whole, or one pair of double
// quotes, are dropped only when the text as given does not split.
std::optional<UpdaterCommand> SplitUpdaterCommandLine(std::string_view commandLine, char separator);

// Why a release file's name cannot be written in the install folder, or
// nothing when it is a plain file name there. The same rule holds on every
// platform, so a manifest means the same everywhere.
std::optional<std::string> RefusedFileName(std::string_view name);

// The form under which two release file names are the same file on every
// platform: each letter in its simple upper case (Unicode's, which holds the
// table Windows compares names with, UTF-16 unit by unit), the rest as it
// is. Meant for a name RefusedFileName accepts.
std::string FoldedFileName(std::string_view name);

// Whether candidate is a file an earlier, interrupted run left beside the
// release file `name`: a download or an old content under a temporary name
// ("<name>.part-" and ten hex digits, once or twice).
bool IsLeftoverOf(std::string_view candidate, std::string_view name);

// 64 hex digits, either case.
bool IsSha256Hex(std::string_view text);
// Lower-case form of a hex digest, for comparing.
std::string LowerHex(std::string_view text);

}  // namespace brek
