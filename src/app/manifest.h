#pragma once
// The update manifest ("update.txt"): one entry per line. The version line
// is the first line whose lower-case form contains "version"; its value is
// the text from the 9th character on, spaces (not tabs) trimmed. Every other
// line is a file line: fields split at "|", the second is the file's
// address, the third its SHA-256 (hex); further fields are ignored. The text
// is in the system's ANSI code page; the parser works on its bytes.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"

namespace brek {

struct ManifestFile {
  std::string address;  // the second field
  std::string name;     // the address after its last "/"
  std::string sha256;   // the third field, empty when there is none
};

struct Manifest {
  std::optional<std::string> version;  // the version line's value
  std::vector<ManifestFile> files;     // the file lines, in order
};

// Lines end in CR LF; a line feed or a carriage return alone also ends a
// line, so that a manifest saved with either reads line by line too.
std::vector<std::string_view> ManifestLines(std::string_view text);

bool IsVersionLine(std::string_view line);
// The value of a version line: from its 9th character, spaces trimmed.
std::string VersionValue(std::string_view line);

Manifest ParseManifest(std::string_view text);

// The program's own major.minor.revision, in decimal without leading zeros.
std::string LocalVersion(const plat::App& app);

}  // namespace brek
