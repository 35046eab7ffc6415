/*
 * Turns the manifest's text into a version and a list of files, and formats the program's own
 * version for comparison with it. ParseManifest walks the lines from ManifestLines, which are
 * views into the text, and turns them into the version or file entries. What it keeps is copied
 * into strings, so the result does not depend on the text staying alive.
 */
#include "app/manifest.h"

namespace brek {

std::vector<std::string_view> ManifestLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    // Steps over the second half of a CR LF pair, which would otherwise yield an empty line:
    // "a\r\nb" gives "a" and "b", while "a\n\nb" gives "a", "" and "b".
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

bool IsVersionLine(std::string_view line) {
  static constexpr std::string_view kWord = "version";
  if (line.size() < kWord.size()) return false;
  for (std::size_t i = 0; i + kWord.size() <= line.size(); ++i) {
    std::size_t k = 0;
    while (k < kWord.size()) {
      char c = line[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != kWord[k]) break;
      ++k;
    }
    if (k == kWord.size()) return true;
  }
  return false;
}

std::string VersionValue(std::string_view line) {
  // When the line starts with the word, the eight skipped characters are the word and one
  // separator: "version|1.4.2 " gives "1.4.2". A line with nothing after them gives an empty
  // string, which ParseManifest still stores as the version, so a later version line does not
  // replace it.
  if (line.size() <= 8) return {};
  std::string_view value = line.substr(8);
  const std::size_t first = value.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = value.find_last_not_of(' ');
  return std::string(value.substr(first, last - first + 1));
}

Manifest ParseManifest(std::string_view text) {
  Manifest manifest;
  for (std::string_view line : ManifestLines(text)) {
    if (IsVersionLine(line)) {
      // Only the first version line names the version; a later one is
      // neither the version nor a file line.
      if (!manifest.version) manifest.version = VersionValue(line);
      continue;
    }
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
      const std::size_t bar = line.find('|', start);
      // With no further bar the count is npos, so substr takes the rest of the line.
      fields.push_back(line.substr(start, bar == std::string_view::npos ? bar : bar - start));
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
    if (fields.size() < 2) continue;  // not a file line (a blank line, for one)
    ManifestFile file;
    file.address = std::string(fields[1]);
    const std::size_t slash = file.address.rfind('/');
    file.name = slash == std::string::npos ? file.address : file.address.substr(slash + 1);
    if (fields.size() >= 3) file.sha256 = std::string(fields[2]);
    manifest.files.push_back(std::move(file));
  }
  return manifest;
}

std::string LocalVersion(const plat::App& app) {
  const Version v = app.GetVersion();
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision);
}

}  // namespace brek
