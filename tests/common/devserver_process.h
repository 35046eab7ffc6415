#pragma once
// Starts tools/devserver on free loopback ports for a backend test and stops
// it again (by its process id). Natively it is a child process whose
// standard input ends its life; under Wine, which can start Unix programs
// but passes no pipes to them, a shell starts it in the background and the
// bound ports and its process id come back through files in /tmp.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace brek::test {

// The repository's root, from where this header lies (tests/common/).
inline std::string RepositoryRoot() {
  std::string here = __FILE__;
  for (std::size_t at; (at = here.find("/./")) != std::string::npos;) here.erase(at, 2);
  for (int i = 0; i < 3; ++i) here = here.substr(0, here.find_last_of("/\\"));
  return here;
}

class DevServer {
 public:
  // faults: "[server:]PATH=KIND" switches as devserver.py takes them.
  explicit DevServer(const std::vector<std::string>& faults) {
    std::vector<std::string> args = {"/usr/bin/python3", RepositoryRoot() + "/tools/devserver/devserver.py",
                                     "--static-port",    "0",
                                     "--game-port",      "0",
                                     "--portal-port",    "0",
                                     "--quiet"};
    for (const auto& f : faults) {
      args.push_back("--fault");
      args.push_back(f);
    }
    Start(args);
  }
  // Another server program that prints its port the same way.
  struct Program {
    std::vector<std::string> argv;
  };
  explicit DevServer(const Program& program) { Start(program.argv); }
  ~DevServer() { Stop(); }
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  bool Running() const { return m_staticPort != 0; }
  int StaticPort() const { return m_staticPort; }
  std::string StaticUrl(const std::string& path, const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(m_staticPort) + path;
  }
  // An address on the game server (none for another program: its port is 0).
  std::string GameUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_gamePort) + path;
  }
  const std::string& Error() const { return m_error; }

 private:
  static int PortOf(const std::string& json, const std::string& role) {
    const std::size_t at = json.find("\"" + role + "\":");
    return at == std::string::npos ? 0 : std::atoi(json.c_str() + at + role.size() + 3);
  }

#ifdef _WIN32
  static std::string WindowsPath(const std::string& unixPath) {
    std::string p = "Z:" + unixPath;
    for (char& c : p)
      if (c == '/') c = '\\';
    return p;
  }
  static bool RunUnix(const std::string& commandLine) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string cmd = commandLine;
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      return false;
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
  }
  void Start(const std::vector<std::string>& args) {
    std::mt19937_64 random(std::random_device{}() ^ GetTickCount());
    m_base = "/tmp/brek-devserver-" + std::to_string(random() % 100000000);
    // A time limit ends the server should the test never get to stop it.
    std::string script = "timeout 900";
    for (const auto& a : args) script += " '" + a + "'";
    script += " >" + m_base + ".json 2>" + m_base + ".err & echo $! >" + m_base + ".pid";
    if (!RunUnix("Z:\\bin\\sh -c \"" + script + "\"")) {
      m_error = "cannot start /bin/sh";
      return;
    }
    for (int i = 0; i < 200 && !m_staticPort; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::ifstream json(WindowsPath(m_base + ".json"));
      std::string line;
      if (std::getline(json, line)) {
        m_staticPort = PortOf(line, "static");
        m_gamePort = PortOf(line, "game");
      }
    }
    std::ifstream pid(WindowsPath(m_base + ".pid"));
    pid >> m_pid;
    if (!m_staticPort) m_error = "the devserver did not start; see " + m_base + ".err";
  }
  void Stop() {
    if (m_pid > 0) RunUnix("Z:\\bin\\kill " + std::to_string(m_pid));
    m_pid = 0;
    for (const char* ext : {".json", ".pid", ".err"}) {
      std::error_code ignored;
      std::filesystem::remove(WindowsPath(m_base + ext), ignored);
    }
  }
  std::string m_base;
  long m_pid = 0;
#else
  void Start(std::vector<std::string> args) {
    args.push_back("--watch-stdin");
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
      m_error = "pipe failed";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_stdin = in[1];
    if (rc != 0) {
      m_error = "cannot start python3";
      m_pid = 0;
      close(out[0]);
      return;
    }
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(out[0]);
    m_staticPort = PortOf(line, "static");
    m_gamePort = PortOf(line, "game");
    if (!m_staticPort) m_error = "the devserver did not start: " + line;
  }
  void Stop() {
    if (m_stdin >= 0) close(m_stdin);  // --watch-stdin: the server ends
    m_stdin = -1;
    if (m_pid > 0) {
      int status = 0;
      for (int i = 0; i < 100; ++i) {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
          m_pid = 0;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      kill(m_pid, SIGTERM);
      waitpid(m_pid, &status, 0);
      m_pid = 0;
    }
  }
  pid_t m_pid = 0;
  int m_stdin = -1;
#endif

  int m_staticPort = 0;
  int m_gamePort = 0;
  std::string m_error;
};

}  // namespace brek::test
