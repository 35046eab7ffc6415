/*
 * Keeps a zoom percentage per host in memory and mirrors it to a text file. A page address is
 * reduced to a key, which LevelFor looks up and Remember changes; both call Load first, so the
 * file is read before the map is used. Remember stores no default level, and writes the whole map
 * again only when an entry changed.
 */
#include "app/zoom_settings.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <span>
#include <vector>

#include "app/web_address.h"
#include "platform/app.h"
#include "platform/file_service.h"

namespace brek {
namespace {

constexpr std::string_view kHeader = "# Brekmoor: page zoom per game host, in percent\n";
constexpr std::string_view kSection = "[zoom]";

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// What a key may hold: what ZoomKey gives (a lower-case host name or
// address, a port).
bool IsKeyText(std::string_view key) {
  // The longest DNS name IsWebAddress passes is 254 bytes with its final dot, and ":65535" adds 6,
  // so such a key fits within 300.
  if (key.empty() || key.size() > 300) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
           c == ']' || static_cast<unsigned char>(c) >= 0x80;
  });
}

std::optional<int> ParseLevel(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  // from_chars stops at the first character that is no digit, so the end is compared too: "90x"
  // parses as 90 but is refused. Three characters cannot overflow an int.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < kZoomMin || value > kZoomMax) return std::nullopt;
  return value;
}

}  // namespace

int NextZoom(int percent, ZoomCommand command) {
  if (command == ZoomCommand::Reset) return kZoomDefault;
  if (command == ZoomCommand::In) {
    // Relies on kZoomSteps ascending: from 95, In finds 100 here, and Out, searching backwards
    // below, finds 90.
    for (int step : kZoomSteps)
      if (step > percent) return step;
    return kZoomMax;
  }
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < percent) return *it;
  return kZoomMin;
}

std::string ZoomKey(std::string_view url) {
  if (!IsWebAddress(url)) return {};
  const std::string_view host = HostOf(url);
  std::string key;
  for (char c : host) key += Lower(c);
  // The port, when one follows the host, is part of the key (HostOf gives
  // a view into the address).
  const std::size_t after = static_cast<std::size_t>(host.data() - url.data()) + host.size();
  if (after < url.size() && url[after] == ':') {
    std::size_t end = after + 1;
    while (end < url.size() && url[end] >= '0' && url[end] <= '9') ++end;
    key.append(url.substr(after, end - after));
  }
  return key;
}

std::string FormatZoomFile(const ZoomLevels& levels) {
  std::string text(kHeader);
  text += kSection;
  text += '\n';
  for (const auto& [host, level] : levels) text += host + "=" + std::to_string(level) + "\n";
  return text;
}

// One bad line rejects the whole text, while empty text gives an empty map.
std::optional<ZoomLevels> ParseZoomFile(std::string_view text) {
  ZoomLevels levels;
  bool inSection = false;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (char c : line)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    if (line.empty() || line.front() == '#') continue;
    if (!inSection) {
      if (line != kSection) return std::nullopt;
      inSection = true;
      continue;
    }
    // IsKeyText allows no "=", so the first one always ends the key.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, eq);
    const std::optional<int> level = ParseLevel(line.substr(eq + 1));
    if (!IsKeyText(key) || !level || levels.count(std::string(key)) || levels.size() >= kZoomHostLimit)
      return std::nullopt;
    levels.emplace(key, *level);
  }
  return levels;
}

ZoomSettings::ZoomSettings(plat::FileService& files, plat::App& app, std::string path)
    : m_files(files), m_app(app), m_path(std::move(path)) {}

void ZoomSettings::Log(const std::string& line) {
  m_app.LogEvent("ZoomSettings: " + line);
}

void ZoomSettings::Load() {
  if (m_loaded) return;
  // Set before reading, so a failed read is not tried again on each lookup.
  m_loaded = true;
  if (m_path.empty() || !m_files.Exists(m_path)) return;
  const std::optional<std::vector<std::byte>> bytes = m_files.ReadAll(m_path, kZoomFileLimit);
  std::optional<ZoomLevels> levels;
  if (bytes) levels = ParseZoomFile({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
  if (levels) {
    m_levels = std::move(*levels);
    return;
  }
  Log((bytes ? "ignored the damaged " : "ignored the unreadable ") + m_path + "; it is written again");
  // m_levels is still empty here, so the new file holds just the header and the section line.
  Save();
}

// On failure the levels in memory stay, and the next successful save writes them all.
bool ZoomSettings::Save() {
  if (m_path.empty()) return false;
  const std::string text = FormatZoomFile(m_levels);
  std::string error;
  std::unique_ptr<plat::StagedFile> file = m_files.Stage(m_path, {}, error);
  if (file && file->Write(std::as_bytes(std::span(text.data(), text.size()))) && file->Commit(error))
    return true;
  Log("cannot write " + m_path + (error.empty() ? "" : ": " + error));
  return false;
}

int ZoomSettings::LevelFor(std::string_view url) {
  Load();
  // An address that is no web address gives the key "", which neither Remember nor ParseZoomFile
  // lets into the map, so it gets the default.
  const auto it = m_levels.find(ZoomKey(url));
  return it == m_levels.end() ? kZoomDefault : it->second;
}

void ZoomSettings::Remember(std::string_view url, int percent) {
  Load();
  const std::string key = ZoomKey(url);
  // Keeps out keys that ParseZoomFile would refuse, since one of them would make the whole file
  // count as damaged at the next start.
  if (key.empty() || !IsKeyText(key)) return;
  percent = std::clamp(percent, kZoomMin, kZoomMax);
  const auto it = m_levels.find(key);
  if (percent == kZoomDefault) {
    if (it == m_levels.end()) return;
    m_levels.erase(it);
  } else if (it != m_levels.end()) {
    if (it->second == percent) return;
    it->second = percent;
  } else {
    // Only new hosts are refused at the limit; known ones can still change, or be erased by a
    // return to the default, which frees a place.
    if (m_levels.size() >= kZoomHostLimit) {
      if (!m_full) Log("no more hosts fit; " + key + " is not remembered");
      m_full = true;
      return;
    }
    m_levels.emplace(key, percent);
  }
  Save();
}

}  // namespace brek
