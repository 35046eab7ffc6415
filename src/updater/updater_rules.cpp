#include "updater/updater_rules.h"

#include <array>
#include <cstdint>

#include "app/utf8.h"

namespace brek {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Windows opens these devices under any extension, in any folder: the
// serial and parallel ports with a digit, ASCII or the superscripts one to
// three (U+00B9, U+00B2, U+00B3, which Windows reserves too).
bool IsDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kPlain)
    if (EqualsNoCase(stem, device)) return true;
  if (stem.size() < 4 || !(EqualsNoCase(stem.substr(0, 3), "COM") || EqualsNoCase(stem.substr(0, 3), "LPT")))
    return false;
  const std::string_view number = stem.substr(3);
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  return number == "\xc2\xb9" || number == "\xc2\xb2" || number == "\xc2\xb3";
}

struct UpperRun {
  char32_t first, last;
  int step, delta;
};
constexpr UpperRun kUpperRuns[] = {
#include "updater/upcase_table.inc"
};

// Beyond the Basic Multilingual Plane nothing is folded: Windows compares
// the two UTF-16 units of such a letter as they are.
char32_t SimpleUpper(char32_t cp) {
  for (const UpperRun& run : kUpperRuns) {
    if (cp > run.last) continue;
    if (cp < run.first) break;
    if ((cp - run.first) % static_cast<char32_t>(run.step) == 0)
      return static_cast<char32_t>(static_cast<std::int32_t>(cp) + run.delta);
    break;
  }
  return cp;
}

}  // namespace

namespace {

std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The one split of "<folder>|<client>" whose client is a file directly in
// the folder: its path is the folder, a separator unless the folder ends in
// one, and a name without separators. Two such splits cannot exist (the
// longer folder would put a separator into the shorter one's name).
std::optional<UpdaterCommand> SplitAtTheClient(std::string_view line, char separator) {
  for (std::size_t bar = line.rfind('|'); bar != std::string_view::npos && bar > 0;
       bar = line.rfind('|', bar - 1)) {
    const std::string_view folder = line.substr(0, bar);
    const std::string_view client = line.substr(bar + 1);
    if (client.substr(0, folder.size()) != folder) continue;
    std::string_view name = client.substr(folder.size());
    if (folder.back() != separator && folder.back() != '/') {
      if (name.empty() || (name.front() != separator && name.front() != '/')) continue;
      name.remove_prefix(1);
    }
    if (name.empty() || name.find(separator) != std::string_view::npos ||
        name.find('/') != std::string_view::npos)
      continue;
    UpdaterCommand command{std::string(folder), std::string(client)};
    if (command.installFolder.back() != separator) command.installFolder.push_back(separator);
    return command;
  }
  return std::nullopt;
}

}  // namespace

std::optional<UpdaterCommand> SplitUpdaterCommandLine(std::string_view commandLine, char separator) {
  // The text exactly as given first (a folder may begin or end in a space);
  // then without the spaces or the one pair of double quotes a system's
  // shell may put around the parameters.
  if (std::optional<UpdaterCommand> command = SplitAtTheClient(commandLine, separator)) return command;
  std::string_view trimmed = TrimSpaces(commandLine);
  if (std::optional<UpdaterCommand> command = SplitAtTheClient(trimmed, separator)) return command;
  if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"')
    return SplitAtTheClient(TrimSpaces(trimmed.substr(1, trimmed.size() - 2)), separator);
  return std::nullopt;
}

std::optional<std::string> RefusedFileName(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name == "." || name == "..") return "the name names a folder";
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') return "the name holds a path separator";
    if (c == ':') return "the name holds a drive or stream colon";
    if (u < 32 || u == 127) return "the name holds a control character";
    if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
      return "the name holds a character not allowed in file names";
  }
  // A name in no encoding could not be compared with the others, and Windows
  // would write it under a replacement character.
  for (std::size_t i = 0; i < name.size();)
    if (!DecodeUtf8(name, i)) return "the name is not valid UTF-8";
  // Windows drops trailing dots and spaces, so the file written would not be
  // the one named.
  if (name.back() == '.' || name.back() == ' ') return "the name ends in a dot or a space";
  if (IsDeviceName(name)) return "the name is a device name";
  return std::nullopt;
}

std::string FoldedFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t at = i;
    if (const std::optional<char32_t> cp = DecodeUtf8(name, i)) {
      AppendUtf8(out, SimpleUpper(*cp));
    } else {
      out += name[at];  // kept as it is; RefusedFileName refuses such a name
      i = at + 1;
    }
  }
  return out;
}

bool IsLeftoverOf(std::string_view candidate, std::string_view name) {
  if (candidate.size() <= name.size() || candidate.substr(0, name.size()) != name) return false;
  std::string_view rest = candidate.substr(name.size());
  static constexpr std::string_view kPart = ".part-";
  for (int round = 0; round < 2 && !rest.empty(); ++round) {
    if (rest.size() < kPart.size() + 10 || rest.substr(0, kPart.size()) != kPart) return false;
    for (char c : rest.substr(kPart.size(), 10))
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    rest.remove_prefix(kPart.size() + 10);
  }
  return rest.empty();
}

bool IsSha256Hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    const char l = Lower(c);
    if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f'))) return false;
  }
  return true;
}

std::string LowerHex(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

}  // namespace brek
