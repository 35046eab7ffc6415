#include "updater/updater.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>
#include <thread>

#include "app/manifest.h"
#include "app/public_data.h"
#include "app/signed_manifest.h"
#include "app/update_check.h"
#include "platform/app.h"
#include "platform/file_service.h"
#include "platform/signature.h"
#include "updater/update_journal.h"

namespace brek {
namespace {

// How long the updater waits for an installed file's digest before it lets
// the window's pending messages run again.
constexpr std::chrono::milliseconds kDigestPump{20};

}  // namespace

Updater::Updater(UpdaterPorts ports)
    : m_ports(std::move(ports)),
      m_frm(m_ports.skin, [this] { AskToQuit(); }),
      m_download(m_ports.services, this) {}

UpdateResult Updater::Run() {
  plat::App& app = m_ports.services.app;
  const std::string& line = app.CommandLine();
  if (line.find_first_not_of(" \"") == std::string::npos) return UpdateResult::EmptyCommandLine;
  Log("started with \"" + line + "\"");
  const std::optional<UpdaterCommand> command = SplitUpdaterCommandLine(line, app.PathSeparator());
  if (!command) {
    Log("the command line names no client inside its install folder; nothing is done");
    return UpdateResult::RefusedCommandLine;
  }
  m_command = *command;
  const InstanceClaim claim = m_ports.claimSingleInstance();
  if (claim == InstanceClaim::AnotherRuns) {
    Log("another copy is running; this one ends");
    return UpdateResult::AlreadyRunning;
  }
  if (claim == InstanceClaim::Unavailable) {
    // Not another copy: this one cannot tell whether one runs, so it
    // replaces nothing and gives the player the client back.
    Log("cannot claim the one running copy (the temporary folder cannot be written); nothing is replaced");
    app.MessageBox(kNotPreparedMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, kUpdaterTitle);
    return EndWith(UpdateResult::NotPrepared);
  }
  m_frm.Show();
  // A swap an earlier run left half done is finished before anything else.
  if (!FinishJournal()) {
    app.MessageBox(kFailedMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, kUpdaterTitle);
    return EndWith(UpdateResult::Failed);
  }

  std::optional<std::vector<Planned>> plan = ReadPlan();
  if (!plan) {
    app.MessageBox(kUnverifiedMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, kUpdaterTitle);
    return EndWith(UpdateResult::Unverified);
  }
  const std::unique_ptr<FileDigests> installed = HashInstalled(*plan);
  for (std::size_t i = 0; i < plan->size(); ++i) {
    Planned& file = (*plan)[i];
    if (m_cancelled) break;
    if (AlreadyInPlace(file, *installed, i)) continue;
    if (m_cancelled) break;
    if (!Download(file)) {
      if (m_cancelled) break;
      Discard(*plan);
      app.MessageBox(kFailedMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, kUpdaterTitle);
      return EndWith(UpdateResult::Failed);
    }
    if (!Verify(file)) {
      Discard(*plan);
      app.MessageBox(kUnverifiedMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, kUpdaterTitle);
      return EndWith(UpdateResult::Unverified);
    }
  }
  if (m_cancelled) {
    Discard(*plan);
    Log("cancelled by the player; nothing was replaced");
    return EndWith(UpdateResult::Cancelled);
  }

  m_replacing = true;
  if (!ReplaceAll(*plan)) {
    app.MessageBox(kFailedMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, kUpdaterTitle);
    return EndWith(UpdateResult::Failed);
  }
  // The client given on the command line starts, now in its new version;
  // a release that replaced it keeps it a program.
  std::size_t kept = 0;
  for (const Planned& file : *plan) {
    if (file.inPlace) {
      ++kept;
    } else if (file.target == m_command.clientPath) {
      m_ports.services.files.MarkExecutable(file.target);
    }
  }
  Log("updated " + std::to_string(plan->size() - kept) + " files, " + std::to_string(kept) +
      " already in place");
  app.MessageBox(kUpdatedMessage, plat::MsgButtons::Ok, plat::MsgIcon::Information, kUpdaterTitle);
  return EndWith(UpdateResult::Updated);
}

bool Updater::FinishJournal() {
  switch (FinishInterruptedUpdate(m_ports.services.app, m_ports.services.files, m_command.installFolder)) {
    case JournalOutcome::NoJournal:
    case JournalOutcome::RolledForward:
    case JournalOutcome::RolledBack:
    case JournalOutcome::ForwardPending:  // an old copy held by a running program goes at a later start
      return true;
    case JournalOutcome::BackPending:
    case JournalOutcome::Refused:
      return false;
  }
  return false;
}

void Updater::AskToQuit() {
  if (m_replacing || m_cancelled || !m_frm.IsLoaded()) return;
  if (m_ports.services.app.MessageBox(kQuitUpdateQuestion, plat::MsgButtons::YesNo, plat::MsgIcon::Question,
                                      kUpdaterTitle) != plat::MsgResult::Yes)
    return;
  // A question answered after the last download finished still keeps
  // every old file: nothing is replaced once the player said Yes.
  if (m_replacing) return;
  m_cancelled = true;
  m_download.StopDownLoad();
}

void Updater::QueryFileInfo(std::uint64_t dwFileTotalLen) {
  m_frm.SetRange(dwFileTotalLen);
}

void Updater::Written(std::span<const std::byte> block) {
  if (m_arriving) m_arriving->Update(block);
}

void Updater::Loading(std::uint64_t dwRecivedLen) {
  m_frm.SetPosition(dwRecivedLen);
}

std::optional<std::vector<Updater::Planned>> Updater::ReadPlan() {
  plat::App& app = m_ports.services.app;
  const std::optional<std::string> temp = TempFolder(app);
  if (!temp) {
    Log("the system reports no temporary folder");
    return std::nullopt;
  }
  // The same proof as the client's check, against the release the updater
  // came with: what lies in the temporary folder may have changed since.
  const std::string manifestPath = *temp + std::string(kManifestFileName);
  const SignedManifest manifest =
      ReadSignedManifest(m_ports.services, manifestPath, manifestPath + std::string(kSignatureSuffix),
                         app.GetVersion().releaseTime, "Updater");
  if (manifest.proof != ManifestProof::Proven) return std::nullopt;
  std::vector<Planned> plan;
  std::set<std::string> names;
  for (const ManifestFile& file : ParseManifest(plat::AsText(manifest.text)).files) {
    if (const std::optional<std::string> refused = RefusedFileName(file.name)) {
      Log("refused the file \"" + file.name + "\": " + *refused);
      return std::nullopt;
    }
    if (!IsSha256Hex(file.sha256)) {
      Log("refused the file \"" + file.name + "\": the manifest gives no SHA-256 for it");
      return std::nullopt;
    }
    if (!names.insert(FoldedFileName(file.name)).second) {
      Log("refused the file \"" + file.name + "\": the manifest names it twice");
      return std::nullopt;
    }
    Planned planned;
    planned.address = file.address;
    planned.name = file.name;
    planned.sha256 = LowerHex(file.sha256);
    planned.target = m_command.installFolder + file.name;
    plan.push_back(std::move(planned));
  }
  return plan;
}

std::unique_ptr<FileDigests> Updater::HashInstalled(const std::vector<Planned>& plan) {
  std::vector<FileDigests::Job> jobs;
  for (const Planned& file : plan) {
    FileDigests::Job job{file.target, nullptr};
    if (m_ports.services.files.Exists(file.target)) job.sha = m_ports.services.signatures.NewSha256();
    jobs.push_back(std::move(job));
  }
  const std::size_t count = jobs.size();
  return std::make_unique<FileDigests>(m_ports.services.files, std::move(jobs),
                                       FileDigests::ThreadsFor(std::thread::hardware_concurrency(), count));
}

bool Updater::AlreadyInPlace(Planned& file, FileDigests& installed, std::size_t job) {
  if (!m_ports.services.files.Exists(file.target)) return false;
  m_frm.SetStatus(std::string(kCheckingPrefix) + file.name);
  m_frm.SetRange(0);
  // The window stays alive, and the player may stop, while the hash is
  // still being worked out.
  std::optional<FileDigests::Digest> digest;
  while (!(digest = installed.Take(job, kDigestPump))) {
    m_ports.services.app.DoEvents();
    if (m_cancelled) return false;
  }
  if (!digest->hex) {
    Log("cannot read the installed " + file.target + ", so it is fetched");
    return false;
  }
  if (*digest->hex != file.sha256) return false;
  const std::uint64_t size = digest->size;
  // Done as far as the player can tell: the bar shows it whole (an empty
  // file too).
  file.inPlace = true;
  const std::uint64_t whole = std::max<std::uint64_t>(size, 1);
  m_frm.SetRange(whole);
  m_frm.SetPosition(whole);
  m_ports.services.app.DoEvents();
  return true;
}

bool Updater::Download(Planned& file) {
  file.staged = plat::TemporaryNameBeside(file.target);
  m_frm.SetStatus(std::string(kDownloadingPrefix) + file.name);
  m_frm.SetRange(0);
  m_arriving = m_ports.services.signatures.NewSha256();
  if (m_download.DownLoadFile(file.address, file.staged, false, true)) return true;
  m_arriving.reset();
  file.staged.clear();  // a failed download leaves no file
  if (!m_cancelled) Log("the download of " + file.address + " failed");
  return false;
}

bool Updater::Verify(const Planned& file) {
  // The digest of exactly the bytes the download wrote into the staged file.
  const std::unique_ptr<plat::Sha256> arrived = std::move(m_arriving);
  if (!arrived) {
    Log("no digest was worked out for " + file.staged);
    return false;
  }
  const std::string digest = arrived->FinalHex();
  if (digest == file.sha256) return true;
  Log("the SHA-256 of " + file.name + " is " + digest + ", the manifest names " + file.sha256);
  return false;
}

bool Updater::ReplaceAll(std::vector<Planned>& plan) {
  plat::FileService& files = m_ports.services.files;
  const auto nameIn = [](const std::string& path, const std::string& folder) {
    return path.substr(folder.size());
  };
  std::vector<JournalEntry> journal;
  for (Planned& file : plan) {
    if (file.inPlace) continue;  // left where it stands: not part of the swap
    file.aside = files.Exists(file.target) ? plat::TemporaryNameBeside(file.target) : std::string();
    journal.push_back({file.name, nameIn(file.staged, m_command.installFolder),
                       file.aside.empty() ? std::string() : nameIn(file.aside, m_command.installFolder)});
  }
  if (journal.empty()) return true;  // every file was already in place
  std::string error;
  if (!WriteJournal(files, m_command.installFolder, journal, error)) {
    Log("cannot write the update journal, so nothing is replaced: " + error);
    Discard(plan);
    return false;
  }
  for (Planned& file : plan) {
    if (file.inPlace) continue;
    std::string aside = file.aside;
    if (!files.Replace(file.staged, file.target, aside, error)) {
      Log(error);
      break;
    }
  }
  // Forward when every file went in, else back: the same rule as after a kill.
  const JournalOutcome outcome =
      FinishInterruptedUpdate(m_ports.services.app, files, m_command.installFolder);
  for (Planned& file : plan) file.staged.clear();
  return outcome == JournalOutcome::RolledForward || outcome == JournalOutcome::ForwardPending;
}

void Updater::Discard(std::vector<Planned>& plan) {
  for (Planned& file : plan) {
    if (!file.staged.empty()) m_ports.services.files.Remove(file.staged);
    file.staged.clear();
  }
}

UpdateResult Updater::EndWith(UpdateResult result) {
  m_frm.Unload();
  const std::string& start = m_command.clientPath;
  if (m_ports.services.files.Exists(start)) {
    m_ports.services.app.ShellOpen(start, "");
  } else {
    Log("nothing to start at " + start);
  }
  return result;
}

void RunUpdater(UpdaterPorts ports) {
  plat::App& app = ports.services.app;
  try {
    Updater updater(std::move(ports));
    updater.Run();
  } catch (const std::exception& e) {
    app.LogEvent(std::string("Updater: ended by an error: ") + e.what());
  }
}

void Updater::Log(const std::string& line) {
  m_ports.services.app.LogEvent("Updater: " + line);
}

}  // namespace brek
