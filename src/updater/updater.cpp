#include "updater/updater.h"

#include <exception>
#include <set>

#include "app/manifest.h"
#include "app/public_data.h"
#include "app/update_check.h"
#include "platform/app.h"
#include "platform/file_service.h"
#include "platform/signature.h"

namespace brek {
namespace {

// The same limits as the client's check: far above any real manifest.
constexpr std::uint64_t kManifestLimit = 1 << 20;
constexpr std::uint64_t kSignatureLimit = 1 << 14;

std::string_view AsText(const std::vector<std::byte>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Names that the file system may take for the same file (Windows ignores case).
std::string FoldedName(const std::string& name) {
  return FoldedFileName(name);
}

}  // namespace

Updater::Parts Updater::Parts::From(const plat::Services& services, plat::WindowExtras& extras,
                                    PictureLoader& pictures, std::function<bool()> claimSingleInstance) {
  Parts parts;
  parts.services = services;
  parts.skin = {services.app, services.forms, &extras, services.frames, services.buttons, &pictures};
  parts.claimSingleInstance = std::move(claimSingleInstance);
  return parts;
}

Updater::Updater(Parts parts)
    : m_parts(std::move(parts)),
      m_frm(m_parts.skin, [this] { AskToQuit(); }),
      m_download(m_parts.services, this) {}

UpdateResult Updater::Run() {
  plat::App& app = *m_parts.services.app;
  const std::optional<UpdaterCommand> command =
      SplitUpdaterCommandLine(app.CommandLine(), app.PathSeparator());
  if (!command) return UpdateResult::EmptyCommandLine;
  Log("started with \"" + app.CommandLine() + "\"");
  if (m_parts.claimSingleInstance && !m_parts.claimSingleInstance()) {
    Log("another copy is running; this one ends");
    return UpdateResult::AlreadyRunning;
  }
  m_command = *command;
  m_frm.Show();

  std::optional<std::vector<Planned>> plan = ReadPlan();
  if (!plan) {
    app.MessageBox(kUnverifiedMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, kUpdaterTitle);
    return EndWith(UpdateResult::Unverified, m_command.clientPath);
  }
  for (Planned& file : *plan) {
    if (m_cancelled) break;
    if (!Download(file)) {
      if (m_cancelled) break;
      Discard(*plan);
      app.MessageBox(kFailedMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, kUpdaterTitle);
      return EndWith(UpdateResult::Failed, m_command.clientPath);
    }
    if (!Verify(file)) {
      Discard(*plan);
      app.MessageBox(kUnverifiedMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, kUpdaterTitle);
      return EndWith(UpdateResult::Unverified, m_command.clientPath);
    }
  }
  if (m_cancelled) {
    Discard(*plan);
    Log("cancelled by the player; nothing was replaced");
    return EndWith(UpdateResult::Cancelled, m_command.clientPath);
  }

  m_replacing = true;
  if (!ReplaceAll(*plan)) {
    app.MessageBox(kFailedMessage, plat::MsgButtons::Ok, plat::MsgIcon::Warning, kUpdaterTitle);
    return EndWith(UpdateResult::Failed, m_command.clientPath);
  }
  // The release lists the client's executable last: that is what starts.
  const std::string start = plan->empty() ? m_command.clientPath : plan->back().target;
  if (!plan->empty()) m_parts.services.files->MarkExecutable(start);
  Log("updated " + std::to_string(plan->size()) + " files");
  app.MessageBox(kUpdatedMessage, plat::MsgButtons::Ok, plat::MsgIcon::Information, kUpdaterTitle);
  return EndWith(UpdateResult::Updated, start);
}

void Updater::AskToQuit() {
  if (m_replacing || m_cancelled || !m_frm.IsLoaded()) return;
  if (m_parts.services.app->MessageBox(kQuitUpdateQuestion, plat::MsgButtons::YesNo, plat::MsgIcon::Question,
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

void Updater::Loading(std::uint64_t dwRecivedLen) {
  m_frm.SetPosition(dwRecivedLen);
}

std::optional<std::vector<Updater::Planned>> Updater::ReadPlan() {
  plat::App& app = *m_parts.services.app;
  plat::FileService& files = *m_parts.services.files;
  const std::optional<std::string> temp = TempFolder(app);
  if (!temp) {
    Log("the system reports no temporary folder");
    return std::nullopt;
  }
  const std::string manifestPath = *temp + std::string(kManifestFileName);
  const auto manifest = files.ReadAll(manifestPath, kManifestLimit);
  const auto signature = files.ReadAll(manifestPath + std::string(kSignatureSuffix), kSignatureLimit);
  if (!manifest || !signature) {
    Log("no readable manifest with its signature in " + *temp);
    return std::nullopt;
  }
  std::string why;
  if (!m_parts.services.signatures->VerifyMinisign(UpdatePublicKey, *manifest, AsText(*signature), why)) {
    Log("the manifest's signature does not verify (" + why + ")");
    return std::nullopt;
  }
  std::vector<Planned> plan;
  std::set<std::string> names;
  for (const ManifestFile& file : ParseManifest(AsText(*manifest)).files) {
    if (const std::optional<std::string> refused = RefusedFileName(file.name)) {
      Log("refused the file \"" + file.name + "\": " + *refused);
      return std::nullopt;
    }
    if (!IsSha256Hex(file.sha256)) {
      Log("refused the file \"" + file.name + "\": the manifest gives no SHA-256 for it");
      return std::nullopt;
    }
    if (!names.insert(FoldedName(file.name)).second) {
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
  RemoveLeftovers(plan);
  return plan;
}

void Updater::RemoveLeftovers(const std::vector<Planned>& plan) {
  plat::FileService& files = *m_parts.services.files;
  for (const std::string& name : files.FileNames(m_command.installFolder)) {
    for (const Planned& file : plan) {
      if (!IsLeftoverOf(name, file.name)) continue;
      Log("removing " + name + ", left by an interrupted update");
      files.Remove(m_command.installFolder + name);
      break;
    }
  }
}

bool Updater::Download(Planned& file) {
  file.staged = plat::TemporaryNameBeside(file.target);
  m_frm.SetStatus(std::string(kDownloadingPrefix) + file.name);
  m_frm.SetRange(0);
  if (m_download.DownLoadFile(file.address, file.staged, false, true)) return true;
  file.staged.clear();  // a failed download leaves no file
  if (!m_cancelled) Log("the download of " + file.address + " failed");
  return false;
}

bool Updater::Verify(const Planned& file) {
  std::unique_ptr<plat::Sha256> sha = m_parts.services.signatures->NewSha256();
  const bool read = m_parts.services.files->ReadBlocks(file.staged, [&](std::span<const std::byte> block) {
    sha->Update(block);
    return true;
  });
  if (!read) {
    Log("cannot read back " + file.staged);
    return false;
  }
  const std::string digest = sha->FinalHex();
  if (digest == file.sha256) return true;
  Log("the SHA-256 of " + file.name + " is " + digest + ", the manifest names " + file.sha256);
  return false;
}

bool Updater::ReplaceAll(std::vector<Planned>& plan) {
  plat::FileService& files = *m_parts.services.files;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    std::string error;
    if (files.Replace(plan[i].staged, plan[i].target, plan[i].aside, error)) {
      plan[i].staged.clear();
      continue;
    }
    Log(error);
    // Every file already in goes back to its old content, the newest first.
    for (std::size_t j = i; j-- > 0;) {
      std::string undoError;
      const bool undone = plan[j].aside.empty() ? files.Remove(plan[j].target)
                                                : files.Restore(plan[j].aside, plan[j].target, undoError);
      if (!undone) Log("cannot put back " + plan[j].target + " " + undoError);
      plan[j].aside.clear();
    }
    Discard(plan);
    return false;
  }
  for (Planned& file : plan) {
    if (!file.aside.empty() && !files.Remove(file.aside))
      Log("the old " + file.aside + " stays until it is free");
  }
  return true;
}

void Updater::Discard(std::vector<Planned>& plan) {
  for (Planned& file : plan) {
    if (!file.staged.empty()) m_parts.services.files->Remove(file.staged);
    file.staged.clear();
  }
}

UpdateResult Updater::EndWith(UpdateResult result, const std::string& start) {
  m_frm.Unload();
  if (!start.empty() && m_parts.services.files->Exists(start)) {
    m_parts.services.app->ShellOpen(start, "");
  } else if (!start.empty()) {
    Log("nothing to start at " + start);
  }
  return result;
}

void RunUpdater(Updater::Parts parts) {
  plat::App& app = *parts.services.app;
  try {
    Updater updater(std::move(parts));
    updater.Run();
  } catch (const std::exception& e) {
    app.LogEvent(std::string("Updater: ended by an error: ") + e.what());
  }
}

void Updater::Log(const std::string& line) {
  m_parts.services.app->LogEvent("Updater: " + line);
}

}  // namespace brek
