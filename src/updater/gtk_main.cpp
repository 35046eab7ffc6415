// STAND-IN UPDATER (Linux). The real updater program is built later; until
// then the client carries this as "UPDATE"/101 so that the hand-off can be
// seen: it appends the arguments it was started with to the file named by
// the environment variable BREKMOOR_UPDATER_RECORD (if set) and ends.
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
  const char* record = std::getenv("BREKMOOR_UPDATER_RECORD");
  if (!record || !*record) return 0;
  std::ofstream out(record, std::ios::binary | std::ios::app);
  out << "stand-in updater, arguments: " << (argc - 1) << "\n";
  for (int i = 1; i < argc; ++i) out << "[" << argv[i] << "]\n";
  return 0;
}
