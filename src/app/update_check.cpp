/*
 * Compares the version in the signed update manifest with the program's own and, when they differ
 * and the player agrees, writes the updater to the temporary folder and starts it. CheckForUpdate
 * and update_Click take the same path: FetchManifest, the comparison, InstallFolderIsOurs,
 * OfferUpdate, HandOff, and only after a successful hand-off the callback that ends the client.
 * Each step can end the check with an UpdateOutcome. The two functions at the end wrap these entry
 * points as callbacks that keep one downloader between runs.
 */
#include "app/update_check.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/load_frm.h"
#include "app/manifest.h"
#include "app/public_data.h"
#include "app/signed_manifest.h"
#include "platform/app.h"
#include "platform/file_service.h"

namespace brek {
namespace {

// Windows is the platform whose folders are separated by "\".
bool WindowsLayout(const plat::App& app) {
  return app.PathSeparator() == '\\';
}

void RemoveManifestFiles(const plat::Services& services, const std::string& manifestPath,
                         const std::string& signaturePath) {
  for (const std::string& path : {manifestPath, signaturePath}) {
    if (!services.files.Remove(path)) services.app.LogEvent("CheckForUpdate: cannot remove " + path);
  }
}

// The version is set only when the manifest was proven and has a version line; outcome is then
// just a placeholder, as the callers compare the versions themselves. Without a version, outcome
// is the final answer and the callers return it as it is.
struct Fetched {
  UpdateOutcome outcome;
  std::optional<std::string> version;
  std::string temp;
};

// What both entry points do first: download, find the file, verify it and
// read its version line.
Fetched FetchManifest(const plat::Services& services, TrxDownLoadFile& download) {
  plat::App& app = services.app;
  const std::optional<std::string> temp = TempFolder(app);
  if (!temp) return {UpdateOutcome::NoTempFolder, std::nullopt, {}};
  const std::string manifestPath = *temp + std::string(kManifestFileName);
  const std::string signaturePath = manifestPath + std::string(kSignatureSuffix);

  // What an earlier run left under these names is not news: it goes first,
  // and only what this check fetched whole is read. The two downloads share
  // one deadline and the sizes the reader takes.
  RemoveManifestFiles(services, manifestPath, signaturePath);
  DownloadLimits limits;
  limits.maxBytes = kManifestLimit;
  limits.deadline = download.Now() + kManifestDeadline;
  limits.minimumRate = 0;  // the deadline bounds it
  // The file is created hidden and no events are raised, so a listener set on this downloader
  // hears nothing of the check.
  bool fetched = download.DownLoadFile(std::string(UpdateManifestURL), manifestPath, true, false, limits);
  if (fetched) {
    limits.maxBytes = kSignatureLimit;
    fetched = download.DownLoadFile(std::string(UpdateManifestURL) + std::string(kSignatureSuffix),
                                    signaturePath, true, false, limits);
  }
  if (!fetched) {
    app.LogEvent("CheckForUpdate: no update manifest with its signature was fetched; no update is offered");
    RemoveManifestFiles(services, manifestPath, signaturePath);
    return {UpdateOutcome::NoManifest, std::nullopt, *temp};
  }

  SignedManifest manifest = ReadSignedManifest(services, manifestPath, signaturePath,
                                               app.GetVersion().releaseTime, "CheckForUpdate");
  if (manifest.proof != ManifestProof::Proven) {
    // The updater must never find what this check refused.
    RemoveManifestFiles(services, manifestPath, signaturePath);
    const UpdateOutcome outcome = manifest.proof == ManifestProof::Replayed  ? UpdateOutcome::Replayed
                                  : manifest.proof == ManifestProof::Missing ? UpdateOutcome::NoManifest
                                                                             : UpdateOutcome::Unverified;
    return {outcome, std::nullopt, *temp};
  }
  // The version is a string of its own, so it outlives the manifest's bytes, which go when this
  // function returns. The proven files stay in the temporary folder.
  std::optional<std::string> version = ParseManifest(plat::AsText(manifest.text)).version;
  if (!version) return {UpdateOutcome::NoVersionLine, std::nullopt, *temp};
  return {UpdateOutcome::UpToDate, std::move(version), *temp};
}

bool OfferUpdate(plat::App& app) {
  return app.MessageBox(kNewVersionMessage, plat::MsgButtons::YesNo, plat::MsgIcon::Question, MessageTitle) ==
         plat::MsgResult::Yes;
}

// Whether the updater may and could replace the client's files at all; when
// not, the player is told who updates this installation instead.
bool InstallFolderIsOurs(const plat::Services& services) {
  plat::App& app = services.app;
  std::string marker = app.ProgramFolder();
  if (marker.empty() || marker.back() != app.PathSeparator()) marker.push_back(app.PathSeparator());
  marker += kPackageMarkerName;
  // Asked before the write test, so that a packaged install is turned away even when its folder
  // can be written.
  if (services.files.Exists(marker)) {
    app.LogEvent("CheckForUpdate: " + marker + " marks a packaged install; the update is not offered");
    app.MessageBox(kPackagedMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, MessageTitle);
    return false;
  }
  if (services.files.FolderWritable(app.ProgramFolder())) return true;
  app.LogEvent("CheckForUpdate: " + app.ProgramFolder() + " cannot be written; the update is not offered");
  app.MessageBox(kNotOursMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, MessageTitle);
  return false;
}

// Writes the carried updater to the temporary folder and starts it. The
// updater is started only when it was just written: whatever an earlier run
// left under that name is not ours to run.
UpdateOutcome HandOff(const plat::Services& services, const std::string& temp) {
  plat::App& app = services.app;
  const std::string target = temp + UpdaterFileName(app);
  // The order matters: MarkExecutable runs only on a file that was written in full, and a failure
  // of either keeps ShellOpen from being reached.
  if (!SaveResourceToFile(app, services.files, kUpdaterResource, "UPDATE", target) ||
      !services.files.MarkExecutable(target)) {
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

// The argument is the folder, a bar and the program's full path. With folder "C:\Games\Brek" and
// ExeName "brek" on Windows it is "C:\Games\Brek|C:\Games\Brek\brek.exe". The folder goes out as
// ProgramFolder gives it; a separator is added only to the path, and only when it lacks one.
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
  plat::App& app = services.app;
  const std::string local = LocalVersion(app);
  Fetched fetched = FetchManifest(services, download);
  if (!fetched.version) return fetched.outcome;
  // Compares text for equality, not order: a local "1.10.0" is offered a manifest's "1.9.0" too,
  // and "1.2" differs from "1.2.0".
  if (*fetched.version == local) return UpdateOutcome::UpToDate;
  if (!InstallFolderIsOurs(services)) return UpdateOutcome::NotOurs;
  if (!OfferUpdate(app)) return UpdateOutcome::Declined;
  const UpdateOutcome outcome = HandOff(services, fetched.temp);
  if (outcome == UpdateOutcome::HandedOver) end();
  return outcome;
}

// Works like CheckForUpdate, except that a player who already has the manifest's version is told
// so in a message box.
UpdateOutcome update_Click(const plat::Services& services, TrxDownLoadFile& download,
                           const std::function<void()>& closeMainWindow) {
  plat::App& app = services.app;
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
  // std::function needs a callable that can be copied, which a unique_ptr capture would prevent;
  // the shared_ptr around it lets all copies use one downloader, built at the first run.
  auto download = std::make_shared<std::unique_ptr<TrxDownLoadFile>>();
  return [services, download, closeMainWindow = std::move(closeMainWindow)] {
    if (!*download) *download = std::make_unique<TrxDownLoadFile>(services);
    update_Click(services, **download, closeMainWindow);
  };
}

std::function<void(LoadFrm&)> StartupUpdateCheck() {
  auto download = std::make_shared<std::unique_ptr<TrxDownLoadFile>>();
  return [download](LoadFrm& frm) {
    // The services come with the form, so the downloader cannot be built before the first call;
    // later calls reuse it.
    if (!*download) *download = std::make_unique<TrxDownLoadFile>(frm.Services());
    // The callback holds frm by reference, which works because CheckForUpdate calls it before
    // returning and does not keep it.
    CheckForUpdate(frm.Services(), **download, [&frm] { frm.EndProcess(); });
  };
}

}  // namespace brek
