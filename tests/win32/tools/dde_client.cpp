// A second program for the link topic tests: connects to the service on
// the topic and sends one execute command.
//   dde_client SERVICE TOPIC COMMAND   (COMMAND "@N" sends N letters x)
// Exit code: 0 accepted, 1 refused, 2 no conversation, 3 bad arguments.
#include <windows.h>  // with the DDE management library: not lean

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HDDEDATA CALLBACK Callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 3;
  std::string command = argv[3];
  if (command.size() > 1 && command[0] == '@') command.assign(std::strtoul(argv[3] + 1, nullptr, 10), 'x');
  DWORD inst = 0;
  if (DdeInitializeA(&inst, Callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return 2;
  HSZ service = DdeCreateStringHandleA(inst, argv[1], CP_WINANSI);
  HSZ topic = DdeCreateStringHandleA(inst, argv[2], CP_WINANSI);
  HCONV conv = DdeConnect(inst, service, topic, nullptr);
  int code = 2;
  if (conv) {
    DWORD result = 0;
    HDDEDATA answer =
        DdeClientTransaction(reinterpret_cast<LPBYTE>(command.data()), static_cast<DWORD>(command.size()) + 1,
                             conv, nullptr, 0, XTYP_EXECUTE, 10000, &result);
    code = answer ? 0 : 1;
    DdeDisconnect(conv);
  }
  DdeFreeStringHandle(inst, service);
  DdeFreeStringHandle(inst, topic);
  DdeUninitialize(inst);
  return code;
}
