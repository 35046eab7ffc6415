#include "app/update_check.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/load_frm.h"
#include "app/manifest.h"
#include "app/public_data.h"
#include "platform/app.h"
#include "platform/file_service.h"
#include "platform/signature.h"

namespace brek {
namespace {

// Far above any real manifest; a larger file is not read into memory.
constexpr std::uint64_t kManifestLimit = 1 << 20;
constexpr std::uint64_t kSignatureLimit = 1 << 14;

// Windows is the platform whose folders are separated by "\".
bool WindowsLayout(const plat::App& app) {
  return app.PathSeparator() == '\\';
}

std::string_view AsText(const std::vector<std::byte>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct Fetched {
  UpdateOutcome outcome;
  std::optional<std::string> version;
  std::string temp;
};

// What both entry points do first: download, find the file, verify it and
// read its version line.
Fetched FetchManifest(const plat::Services& services, TrxDownLoadFile& download) {
  plat::App& app = *services.app;
  const std::optional<std::string> temp = TempFolder(app);
  if (!temp) return {UpdateOutcome::NoTempFolder, std::nullopt, {}};
  const std::string manifestPath = *temp + std::string(kManifestFileName);
  const std::string signaturePath = manifestPath + std::string(kSignatureSuffix);

  // A failed download leaves the files of an earlier run, which then decide.
  // The signature is fetched only beside a new manifest, so that an old
  // manifest keeps the signature that came with it.
  if (download.DownLoadFile(std::string(UpdateManifestURL), manifestPath, true, false)) {
    download.DownLoadFile(std::string(UpdateManifestURL) + std::string(kSignatureSuffix), signaturePath, true,
                          false);
  }

  plat::FileService& files = *services.files;
  if (!files.Exists(manifestPath)) return {UpdateOutcome::NoManifest, std::nullopt, *temp};
  const auto manifest = files.ReadAll(manifestPath, kManifestLimit);
  if (!manifest) {
    app.LogEvent("CheckForUpdate: cannot read " + manifestPath);
    return {UpdateOutcome::NoManifest, std::nullopt, *temp};
  }
  const auto signature =
      files.Exists(signaturePath) ? files.ReadAll(signaturePath, kSignatureLimit) : std::nullopt;
  if (!signature) {
    app.LogEvent("CheckForUpdate: the update manifest has no signature; it is ignored");
    return {UpdateOutcome::Unverified, std::nullopt, *temp};
  }
  std::string why;
  if (!services.signatures->VerifyMinisign(UpdatePublicKey, *manifest, AsText(*signature), why)) {
    app.LogEvent("CheckForUpdate: the update manifest's signature does not verify (" + why +
                 "); it is ignored");
    return {UpdateOutcome::Unverified, std::nullopt, *temp};
  }
  std::optional<std::string> version = ParseManifest(AsText(*manifest)).version;
  if (!version) return {UpdateOutcome::NoVersionLine, std::nullopt, *temp};
  return {UpdateOutcome::UpToDate, std::move(version), *temp};
}

bool OfferUpdate(plat::App& app) {
  return app.MessageBox(kNewVersionMessage, plat::MsgButtons::YesNo, plat::MsgIcon::Question, MessageTitle) ==
         plat::MsgResult::Yes;
}

// Whether the updater could replace the client's files at all; when not,
// the player is told who updates this installation instead.
bool InstallFolderIsOurs(const plat::Services& services) {
  plat::App& app = *services.app;
  if (services.files->FolderWritable(app.ProgramFolder())) return true;
  app.LogEvent("CheckForUpdate: " + app.ProgramFolder() + " cannot be written; the update is not offered");
  app.MessageBox(kNotOursMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, MessageTitle);
  return false;
}

// Writes the carried updater to the temporary folder and starts it. The
// updater is started only when it was just written: whatever an earlier run
// left under that name is not ours to run.
UpdateOutcome HandOff(const plat::Services& services, const std::string& temp) {
  plat::App& app = *services.app;
  const std::string target = temp + UpdaterFileName(app);
  if (!SaveResourceToFile(app, *services.files, kUpdaterResource, "UPDATE", target) ||
      !services.files->MarkExecutable(target)) {
    app.LogEvent("CheckForUpdate: the updater could not be written to " + target + "; the client goes on");
    app.MessageBox(kNotPreparedMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, MessageTitle);
    return UpdateOutcome::HandOffFailed;
  }
  app.ShellOpen(target, UpdaterCommandLine(app));
  return UpdateOutcome::HandedOver;
}

}  // namespace

std::string UpdaterFileName(const plat::App& app) {
  return WindowsLayout(app) ? "Update.exe" : "brekmoor-update";
}

std::string UpdaterCommandLine(const plat::App& app) {
  const std::string folder = app.ProgramFolder();
  std::string exe = folder;
  if (exe.empty() || exe.back() != app.PathSeparator()) exe.push_back(app.PathSeparator());
  exe += app.ExeName();
  if (WindowsLayout(app)) exe += ".exe";
  return folder + "|" + exe;
}

UpdateOutcome CheckForUpdate(const plat::Services& services, TrxDownLoadFile& download,
                             const std::function<void()>& end) {
  plat::App& app = *services.app;
  const std::string local = LocalVersion(app);
  Fetched fetched = FetchManifest(services, download);
  if (!fetched.version) return fetched.outcome;
  if (*fetched.version == local) return UpdateOutcome::UpToDate;
  if (!InstallFolderIsOurs(services)) return UpdateOutcome::NotOurs;
  if (!OfferUpdate(app)) return UpdateOutcome::Declined;
  const UpdateOutcome outcome = HandOff(services, fetched.temp);
  if (outcome == UpdateOutcome::HandedOver) end();
  return outcome;
}

UpdateOutcome update_Click(const plat::Services& services, TrxDownLoadFile& download,
                           const std::function<void()>& closeMainWindow) {
  plat::App& app = *services.app;
  const std::string local = LocalVersion(app);
  Fetched fetched = FetchManifest(services, download);
  if (!fetched.version) return fetched.outcome;
  if (*fetched.version == local) {
    app.MessageBox(kUpToDateMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, MessageTitle);
    return UpdateOutcome::UpToDate;
  }
  if (!InstallFolderIsOurs(services)) return UpdateOutcome::NotOurs;
  if (!OfferUpdate(app)) return UpdateOutcome::Declined;
  const UpdateOutcome outcome = HandOff(services, fetched.temp);
  if (outcome == UpdateOutcome::HandedOver) closeMainWindow();
  return outcome;
}

std::function<void()> MenuUpdateCommand(const plat::Services& services,
                                        std::function<void()> closeMainWindow) {
  auto download = std::make_shared<std::unique_ptr<TrxDownLoadFile>>();
  return [services, download, closeMainWindow = std::move(closeMainWindow)] {
    if (!*download) *download = std::make_unique<TrxDownLoadFile>(services);
    update_Click(services, **download, closeMainWindow);
  };
}

std::function<void(LoadFrm&)> StartupUpdateCheck() {
  auto download = std::make_shared<std::unique_ptr<TrxDownLoadFile>>();
  return [download](LoadFrm& frm) {
    if (!*download) *download = std::make_unique<TrxDownLoadFile>(frm.Services());
    CheckForUpdate(frm.Services(), **download, [&frm] { frm.EndProcess(); });
  };
}

}  // namespace brek
