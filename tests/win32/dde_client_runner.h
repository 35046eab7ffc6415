#pragma once
// Runs the link topic tests' second program (tools/dde_client.cpp) beside
// the test executable, letting this thread's messages run meanwhile so a
// server here can answer. Returns its exit code: 0 accepted, 1 refused,
// 2 no conversation; -1 when it cannot be started.
#include "backend/win32/win.h"

#include <string>

#include "win32/win_test_env.h"

namespace brek::test {

inline int RunDdeClient(const std::string& service, const std::string& topic, const std::string& command) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string path = exe;
  path = path.substr(0, path.find_last_of("\\/") + 1) + "dde_client.exe";
  std::string line = "\"" + path + "\" \"" + service + "\" \"" + topic + "\" \"" + command + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  // The server answers from this thread's messages meanwhile.
  test::PumpUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, 20000);
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

}  // namespace brek::test
