#pragma once
// The update check: at start-up (CheckForUpdate, before any window exists)
// and from the main window's menu (update_Click). Both fetch the manifest
// and its detached signature into the temporary folder, within one overall
// deadline, accept the manifest only when this check fetched it whole, the
// signature verifies with UpdatePublicKey and it was signed no earlier than
// this release (app/signed_manifest.h), compare its version with
// LocalVersion (equality only) and, when they differ and the player agrees,
// hand over to the updater the client carries as "UPDATE"/101. Nothing an
// earlier run left is read: a failed download means no offer.
#include <chrono>
#include <functional>
#include <string>

#include "app/trx_download.h"
#include "platform/services.h"

namespace brek {

class LoadFrm;

enum class UpdateOutcome {
  NoTempFolder,   // the system reports no temporary folder
  NoManifest,     // this check fetched no whole manifest with its signature
  Unverified,     // the signature is wrong or names no signing time: read as no manifest
  Replayed,       // genuine, but signed before this release: read as no manifest
  NoVersionLine,  // a manifest without a version line
  UpToDate,       // the versions are equal
  Declined,       // the player answered No
  HandedOver,     // the updater was written and started
  HandOffFailed,  // the player answered Yes but the updater could not be written
  NotOurs,        // the install folder cannot be written: updated by whoever installed it
};

inline constexpr std::string_view kManifestFileName = "update.txt";
inline constexpr std::string_view kSignatureSuffix = ".minisig";
// The manifest and its signature together, connection and head included,
// end by this time after the check began. Both are a few hundred bytes: a
// working link brings them in well under a second, and 6 s still covers a
// connection that needed two SYN retransmissions (the second goes out 3 s
// after the first try). The player sees no window until the check ends, so
// a server that trickles cannot keep the client waiting longer than this.
inline constexpr std::chrono::milliseconds kManifestDeadline{6000};
inline constexpr std::string_view kNewVersionMessage = "发现有新版本，是否现在更新！";
inline constexpr std::string_view kUpToDateMessage = "当前版本已是最新，无需更新！";
// An installation in a folder the client cannot write (installed by the
// system's package manager, or on a read-only medium) is never offered the
// update: the updater could not replace anything there.
inline constexpr std::string_view kNotOursMessage =
    "发现有新版本，但本程序所在的文件夹不能写入：这份安装由安装它的一方（例如系统的软件包管理器）负责更新，"
    "请通过它来更新。";
// A package manager's install carries this file beside the client; whoever
// runs it (the superuser too, who could write the folder), the package
// manager updates it, never the client.
inline constexpr std::string_view kPackageMarkerName = "packaged";
inline constexpr std::string_view kPackagedMessage =
    "发现有新版本：这份安装来自系统的软件包，由软件包管理器负责更新，请通过它来更新。";

// The player said Yes but the updater could not be written and started (the
// temporary folder is full, say): the client goes on as after No.
inline constexpr std::string_view kNotPreparedMessage =
    "未能准备更新：临时文件夹无法写入（可能已满）。\n本次不更新，继续使用当前版本。";

// "Update.exe" on Windows, "brekmoor-update" on Linux.
std::string UpdaterFileName(const plat::App& app);
// The updater's command line: the install folder, "|", and the client's own
// path in that folder.
std::string UpdaterCommandLine(const plat::App& app);

// The start-up check. end is called (and the check returns) after an
// accepted update once the updater was started; when it could not be
// written, the player is told so and the client goes on.
UpdateOutcome CheckForUpdate(const plat::Services& services, TrxDownLoadFile& download,
                             const std::function<void()>& end);

// The menu command "更新" of the main window, with the main window's own
// download object. closeMainWindow sets the window's m_bExit and unloads it;
// it is called after an accepted update once the updater was started.
UpdateOutcome update_Click(const plat::Services& services, TrxDownLoadFile& download,
                           const std::function<void()>& closeMainWindow);

// The main window's menu command: update_Click with the window's own
// download object (created on first use and kept).
std::function<void()> MenuUpdateCommand(const plat::Services& services,
                                        std::function<void()> closeMainWindow);

// The start-up window's hook: runs CheckForUpdate with the window's own
// download object (created on first use) and ends the process through the
// window after an accepted update.
std::function<void(LoadFrm&)> StartupUpdateCheck();

}  // namespace brek
