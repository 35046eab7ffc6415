#pragma once
// The update check: at start-up (CheckForUpdate, before any window exists)
// and from the main window's menu (update_Click). Both fetch the manifest
// and its detached signature into the temporary folder, accept the manifest
// only when the signature verifies with UpdatePublicKey, compare its version
// with LocalVersion (equality only) and, when they differ and the player
// agrees, hand over to the updater the client carries as "UPDATE"/101.
#include <functional>
#include <string>

#include "app/trx_download.h"
#include "platform/services.h"

namespace brek {

class LoadFrm;

enum class UpdateOutcome {
  NoTempFolder,   // the system reports no temporary folder
  NoManifest,     // no manifest file, not even from an earlier run
  Unverified,     // the signature is missing or wrong: read as no manifest
  NoVersionLine,  // a manifest without a version line
  UpToDate,       // the versions are equal
  Declined,       // the player answered No
  HandedOver,     // the updater was written and started
  HandOffFailed,  // the player answered Yes but the updater could not be written
  NotOurs,        // the install folder cannot be written: updated by whoever installed it
};

inline constexpr std::string_view kManifestFileName = "update.txt";
inline constexpr std::string_view kSignatureSuffix = ".minisig";
inline constexpr std::string_view kNewVersionMessage = "发现有新版本，是否现在更新！";
inline constexpr std::string_view kUpToDateMessage = "当前版本已是最新，无需更新！";
// An installation in a folder the client cannot write (installed by the
// system's package manager, or on a read-only medium) is never offered the
// update: the updater could not replace anything there.
inline constexpr std::string_view kNotOursMessage =
    "发现有新版本，但本程序所在的文件夹不能写入：这份安装由安装它的一方（例如系统的软件包管理器）负责更新，"
    "请通过它来更新。";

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
