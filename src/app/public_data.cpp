#include "app/public_data.h"

#include "platform/file_service.h"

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

bool SaveResourceToFile(plat::App& app, plat::FileService& files, int id, std::string_view type,
                        const std::string& path) {
  const auto bytes = app.FindResource(type, id);
  if (!bytes) {
    app.LogEvent("PublicData.SaveResourceToFile: resource " + std::string(type) + "/" + std::to_string(id) +
                 " is missing");
    return false;
  }
  // Written under a fresh temporary name beside the target, which takes the
  // target's place only once complete: a failure leaves the old file as it
  // was, and nobody can prepare the temporary name in a shared folder.
  std::string error;
  auto staged = files.Stage(path, {}, error);
  if (!staged || !staged->Write(*bytes) || !staged->Commit(error)) {
    app.LogEvent("PublicData.SaveResourceToFile: " + (error.empty() ? "cannot write " + path : error));
    return false;
  }
  return true;
}

void LogMissingPicture(plat::App& app, std::string_view where, std::string_view type, int id) {
  app.LogEvent(std::string(where) + ": resource " + std::string(type) + "/" + std::to_string(id) +
               " is missing");
}

void LogUndecodablePicture(plat::App& app, std::string_view where, std::string_view type, int id,
                           std::string_view detail) {
  std::string line =
      std::string(where) + ": " + std::string(type) + "/" + std::to_string(id) + " does not decode";
  if (!detail.empty()) line += ": " + std::string(detail);
  app.LogEvent(line);
}

}  // namespace brek
