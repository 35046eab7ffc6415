// STAND-IN UPDATER (Windows). The real updater program is built later; until
// then the client carries this as "UPDATE"/101 so that the hand-off can be
// seen: it appends the text after its own path on the command line to the
// file named by the environment variable BREKMOOR_UPDATER_RECORD (if set)
// and ends.
#include "backend/win32/win.h"

#include <cstdlib>
#include <fstream>

#include "backend/win32/win_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const char* record = std::getenv("BREKMOOR_UPDATER_RECORD");
  if (!record || !*record) return 0;
  std::ofstream out(record, std::ios::binary | std::ios::app);
  out << "stand-in updater, command line:\n[" << brek::win32::ArgumentsOf(GetCommandLineA()) << "]\n";
  return 0;
}
