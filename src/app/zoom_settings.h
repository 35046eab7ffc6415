#pragma once
// Page zoom: the steps Ctrl + wheel and the zoom keys move through, and the
// level each game host had last, kept across runs in a small settings file
// in the player's configuration folder.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brek::plat {
class App;
class FileService;
}  // namespace brek::plat

namespace brek {

inline constexpr int kZoomDefault = 100;
inline constexpr int kZoomMin = 50;
inline constexpr int kZoomMax = 300;
// Small steps near the usual size, larger ones further out.
inline constexpr int kZoomSteps[] = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};

enum class ZoomCommand { In, Out, Reset };

// The level after the command: the next step above or below (a level
// between steps goes to the nearest step in that direction), held within
// kZoomMin..kZoomMax; Reset gives kZoomDefault.
int NextZoom(int percent, ZoomCommand command);

// The key a page's level is kept under: its host in lower case with the
// port when the address names one ("127.0.0.1:18732"); "" for an address
// that is not a web address (about:blank, a local file).
std::string ZoomKey(std::string_view url);

// The file's text: a comment, the line "[zoom]", then one "host=percent"
// line per host whose level is not the default.
using ZoomLevels = std::map<std::string, int>;
std::string FormatZoomFile(const ZoomLevels& levels);
// Nothing when the text is damaged: anything that FormatZoomFile would not
// write (unknown lines, a level out of range or not a number, a host twice,
// a control character) except blank and "#" lines and "\r\n" line ends.
std::optional<ZoomLevels> ParseZoomFile(std::string_view text);

inline constexpr std::size_t kZoomFileLimit = 64 * 1024;
inline constexpr std::size_t kZoomHostLimit = 256;

// The levels of the settings file at path. The file is read on first use;
// a damaged or unreadable one is ignored with one log line and written
// again whole at once. Each change writes the whole file through the file
// service's staged write, so a failure leaves the previous file.
class ZoomSettings {
 public:
  ZoomSettings(plat::FileService& files, plat::App& app, std::string path);

  // The level remembered for the address's host, kZoomDefault when none.
  int LevelFor(std::string_view url);
  // Remembers the level for the address's host and writes the file.
  // Addresses without a host are not remembered.
  void Remember(std::string_view url, int percent);

  const std::string& Path() const { return m_path; }

 private:
  void Load();
  bool Save();
  void Log(const std::string& line);

  plat::FileService& m_files;
  plat::App& m_app;
  std::string m_path;
  ZoomLevels m_levels;
  bool m_loaded = false;
  bool m_full = false;  // said once that no more hosts fit
};

}  // namespace brek
