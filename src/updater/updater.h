#pragma once
// The updater program: started by the client with "<install folder>|<client
// path>", it installs the files of the signed manifest the client left in
// the temporary folder, then starts the client again.
//
// Nothing is installed that was not proven: the manifest's signature is
// verified again, every file name must be a plain name in the install
// folder, and every file's SHA-256 must match the manifest before it
// replaces anything. A file whose installed copy already has the digest the
// manifest names is verified where it stands and left in place: only what
// changed is fetched (the installed copies are hashed on threads of their
// own, ahead of their turn). Each other file is downloaded beside its
// target and hashed as its bytes are written; only when
// all of them arrived and verified do they take their targets' places, each
// in one step, the old contents kept aside until the last one is in (a
// failure puts every old file back). The swap is written down first in the
// install folder's journal (update_journal.h), so that a swap cut short by
// a kill is finished by whoever starts next: the install folder then holds
// a complete old or a complete new client. What starts at the end is the
// client named on the command line, old or new.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/trx_download.h"
#include "controls/skin.h"
#include "platform/services.h"
#include "updater/file_digests.h"
#include "updater/update_frm.h"
#include "updater/update_journal.h"
#include "updater/updater_rules.h"

namespace brek {

inline constexpr std::string_view kDownloadingPrefix = "正在下载：";
inline constexpr std::string_view kCheckingPrefix = "正在校验：";
inline constexpr std::string_view kUpdatedMessage = "软件已升至最新版本！";
inline constexpr std::string_view kQuitUpdateQuestion = "您是否要退出更新！";
inline constexpr std::string_view kUpdaterTitle = "提示";
inline constexpr std::string_view kUnverifiedMessage =
    "更新文件未通过安全校验，本次更新没有安装任何文件。\n原来的版本保持不变，即将重新启动。";
inline constexpr std::string_view kFailedMessage =
    "更新文件未能完整下载或写入，本次更新没有安装任何文件。\n原来的版本保持不变，即将重新启动。";

enum class UpdateResult {
  EmptyCommandLine,    // ended at once
  RefusedCommandLine,  // no client inside its folder named: ended at once
  AlreadyRunning,      // another copy runs: ended at once
  NotPrepared,         // the updater could not claim its run: nothing replaced
  Updated,             // every file replaced, the new client started
  Cancelled,           // the player stopped it: nothing replaced
  Unverified,          // signature, name or digest refused: nothing replaced
  Failed,              // a download or a replacement failed: nothing replaced
};

// What the updater is built from: the backend's services and skin, and how
// it claims the one running copy for its process.
struct UpdaterPorts {
  plat::Services services;
  Skin skin;
  std::function<InstanceClaim()> claimSingleInstance;
};

class Updater final : public DownloadEvents {
 public:
  explicit Updater(UpdaterPorts ports);

  UpdateResult Run();

  // The window's close and cancel buttons and the system's close.
  void AskToQuit();

  UpdateFrm& Frm() { return m_frm; }
  bool Cancelled() const { return m_cancelled; }

  void QueryFileInfo(std::uint64_t dwFileTotalLen) override;
  void Written(std::span<const std::byte> block) override;
  void Loading(std::uint64_t dwRecivedLen) override;

 private:
  struct Planned {
    std::string address;
    std::string name;
    std::string sha256;  // lower case
    std::string target;
    std::string staged;    // the downloaded file beside the target
    std::string aside;     // the old content once replaced
    bool inPlace = false;  // the installed copy already has the digest
  };

  std::optional<std::vector<Planned>> ReadPlan();
  bool FinishJournal();
  // The installed copies' digests, one job per planned file in its order
  // (a file not installed has no hash to work out), worked out on threads
  // of their own while the files before them are checked or downloaded.
  std::unique_ptr<FileDigests> HashInstalled(const std::vector<Planned>& plan);
  bool AlreadyInPlace(Planned& file, FileDigests& installed, std::size_t job);
  bool Download(Planned& file);
  bool Verify(const Planned& file);
  bool ReplaceAll(std::vector<Planned>& plan);
  void Discard(std::vector<Planned>& plan);
  UpdateResult EndWith(UpdateResult result);
  void Log(const std::string& line);

  UpdaterPorts m_ports;
  UpdateFrm m_frm;
  TrxDownLoadFile m_download;
  UpdaterCommand m_command;
  // The hash of the download under way, fed as its blocks are written.
  std::unique_ptr<plat::Sha256> m_arriving;
  bool m_cancelled = false;
  bool m_replacing = false;
};

// The updater process's one run, for the entry points: an error that
// escapes the run ends it with one log line and never leaves through the
// entry point.
void RunUpdater(UpdaterPorts ports);

}  // namespace brek
