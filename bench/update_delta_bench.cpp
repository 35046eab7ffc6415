// One run of the updater over the real network code, file service and
// signature check, without a display (the fakes stand in for its window and
// the player, who accepts every message): what bench/update_delta.py times
// against curl. Run by that script:
//   update_delta_bench INSTALL_FOLDER TEMP_FOLDER
// TEMP_FOLDER holds update.txt and update.txt.minisig as the client leaves
// them; the client in INSTALL_FOLDER is "brekmoor". Prints one JSON line:
// the run's seconds, its result and the updater's log.
#include <chrono>
#include <cstdio>
#include <string>

#include "backend/common/minisign_verifier.h"
#include "backend/common/std_file_service.h"
#include "backend/gtk/http_curl.h"
#include "backend/gtk/sha256_libcrypto.h"
#include "fakes/fake_main_parts.h"
#include "updater/updater.h"

namespace {

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
      continue;
    }
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: update_delta_bench INSTALL_FOLDER TEMP_FOLDER\n");
    return 2;
  }
  const std::string install = argv[1];
  brek::test::MainFixture f;
  f.app.tempPath = std::string(argv[2]) + "/";
  f.app.folder = install;
  f.app.commandLine = install + "|" + install + "/brekmoor";
  brek::gtk::CurlHttpClient http;
  brek::plat::StdFileService files;
  brek::crypto::MinisignVerifier signatures(brek::gtk::NewLibcryptoSha256, f.app);
  brek::Updater updater({{f.app, f.forms, http, files, signatures, brek::plat::SteadyClock()},
                         f.SkinPorts(),
                         [] { return brek::InstanceClaim::Claimed; }});
  const auto start = std::chrono::steady_clock::now();
  const brek::UpdateResult result = updater.Run();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string log;
  for (const std::string& line : f.app.log) log += (log.empty() ? "" : " / ") + line;
  std::printf("{\"seconds\": %.6f, \"updated\": %s, \"log\": %s}\n", seconds,
              result == brek::UpdateResult::Updated ? "true" : "false", JsonText(log).c_str());
  return result == brek::UpdateResult::Updated ? 0 : 1;
}
