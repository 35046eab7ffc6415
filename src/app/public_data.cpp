#include "app/public_data.h"

#include "platform/files.h"

namespace brek {

std::optional<std::string> TempFolder(plat::App& app) {
  std::optional<std::string> folder = app.SystemTempPath();
  if (folder) {
    // The system's answer may carry a terminating NUL and padding after it.
    if (auto nul = folder->find('\0'); nul != std::string::npos) folder->resize(nul);
  }
  if (!folder || folder->empty()) {
    app.LogEvent("PublicData.TempFolder: the system reports no temporary folder");
    return std::nullopt;
  }
  if (folder->back() != app.PathSeparator()) folder->push_back(app.PathSeparator());
  return folder;
}

bool SaveResourceToFile(plat::App& app, int id, std::string_view type, const std::string& path) {
  const auto bytes = app.FindResource(type, id);
  if (!bytes) {
    app.LogEvent("PublicData.SaveResourceToFile: resource " + std::string(type) + "/" +
                 std::to_string(id) + " is missing");
    return false;
  }
  std::string error;
  if (!plat::WriteFileReplacing(path, *bytes, error)) {
    app.LogEvent("PublicData.SaveResourceToFile: " + error);
    return false;
  }
  return true;
}

}  // namespace brek
