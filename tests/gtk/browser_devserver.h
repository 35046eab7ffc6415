/*
 * Starts the repository's devserver script as a child process and gives tests the addresses of its
 * game and portal servers. The constructor blocks until the child reports its ports, so once Ok()
 * holds the addresses can be used at once. Game() and Portal() only build addresses from the
 * stored ports, while Log() makes a blocking request of its own to the game port.
 */
#pragma once
// A devserver of the test's own on free ports, ended when the test ends
// (its standard input closes with us).
#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace brek::test {

class BrowserDevServer {
 public:
  BrowserDevServer() {
    std::string root = __FILE__;  // <repository>/tests/.../browser_devserver.h
    // The last "/tests/" is the one cut at, so /a/tests/b/tests/gtk/browser_devserver.h gives
    // /a/tests/b.
    root = root.substr(0, root.rfind("/tests/"));
    const std::string script = root + "/tools/devserver/devserver.py";
    char* argv[] = {const_cast<char*>("/usr/bin/python3"),
                    const_cast<char*>(script.c_str()),
                    const_cast<char*>("--static-port"),
                    const_cast<char*>("0"),
                    const_cast<char*>("--game-port"),
                    const_cast<char*>("0"),
                    const_cast<char*>("--portal-port"),
                    const_cast<char*>("0"),
                    const_cast<char*>("--quiet"),
                    const_cast<char*>("--watch-stdin"),
                    nullptr};
    int out = -1;
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &m_pid, &m_stdin,
                                  &out, nullptr, nullptr))
      return;
    // One JSON line: {"static":N,"game":N,"portal":N}
    std::string line;
    // Reading stops at the newline, not at end of file, since the server keeps running. If the
    // child ends without a line, both ports stay 0 and Ok() is false.
    char c;
    while (read(out, &c, 1) == 1 && c != '\n') line += c;
    close(out);
    m_game = PortOf(line, "\"game\":");
    m_portal = PortOf(line, "\"portal\":");
  }
  ~BrowserDevServer() {
    // Closing our end of the pipe is what ends the server; g_spawn_close_pid does nothing on Unix.
    if (m_stdin >= 0) close(m_stdin);
    if (m_pid) g_spawn_close_pid(m_pid);
  }
  // A copy would close the same descriptor a second time.
  BrowserDevServer(const BrowserDevServer&) = delete;
  BrowserDevServer& operator=(const BrowserDevServer&) = delete;

  bool Ok() const { return m_game > 0; }
  std::string Game(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_game) + path;
  }
  std::string Portal(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_portal) + path;
  }
  // The server's request log (JSON, as /__devserver/log answers); "" when
  // it cannot be read within two seconds.
  std::string Log() const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "";
    timeval limit{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(m_game));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    // HTTP/1.0 without keep-alive has the server close the connection after its answer, which ends
    // the recv loop below.
    const char request[] = "GET /__devserver/log HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        send(fd, request, sizeof request - 1, 0) == static_cast<ssize_t>(sizeof request - 1)) {
      char buf[4096];
      for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
        answer.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    // The body starts after the blank line that ends the headers, four characters on.
    const auto body = answer.find("\r\n\r\n");
    return body == std::string::npos ? "" : answer.substr(body + 4);
  }

 private:
  // For {"static":4001,"game":4002,"portal":4003} and the key "game": with its quotes and colon,
  // atoi starts at 4002 and stops at the comma. A missing key gives 0.
  static int PortOf(const std::string& line, const char* key) {
    const auto at = line.find(key);
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + std::strlen(key));
  }
  GPid m_pid = 0;
  int m_stdin = -1;
  int m_game = 0;
  int m_portal = 0;
};

}  // namespace brek::test
