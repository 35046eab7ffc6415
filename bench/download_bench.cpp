// Download throughput: TrxDownLoadFile (libcurl backend, Loading events on,
// the Linux application object's pump running after every block, a window
// shown) against the curl tool's "curl -o" on the same 256 MiB body from a
// loopback server in this process, run one after the other in every
// iteration. Reports both rates and their ratio (TrxDownLoadFile / curl).
// A second run without the pump shows what the pump costs. Needs an X
// display; the files go to $TMPDIR.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/trx_download.h"
#include "backend/common/std_file_service.h"
#include "fakes/fake_app.h"
#include "fakes/fake_signatures.h"
#ifdef BREKMOOR_BENCH_GTK
#include <gtk/gtk.h>

#include "backend/gtk/gtk_app.h"
#include "backend/gtk/http_curl.h"
#endif

namespace {

constexpr std::uint64_t kBodySize = std::uint64_t{256} << 20;

// Answers every connection with the whole body, as fast as the socket takes it.
class LoopbackServer {
 public:
  LoopbackServer() : m_block(1 << 20, 'b') {
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      std::perror("download_bench: bind");
      std::abort();  // a figure without a server would mean nothing
    }
    socklen_t len = sizeof addr;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    listen(m_listen, 8);
    m_thread = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    m_stop = true;
    shutdown(m_listen, SHUT_RDWR);
    close(m_listen);
    m_thread.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/big.bin"; }

 private:
  void Serve() {
    while (!m_stop) {
      const int c = accept(m_listen, nullptr, nullptr);
      if (c < 0) return;
      char request[4096];
      std::string head;
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(c, request, sizeof request, 0);
        if (n <= 0) break;
        head.append(request, static_cast<std::size_t>(n));
      }
      const std::string answer =
          "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
          std::to_string(kBodySize) + "\r\nConnection: close\r\n\r\n";
      send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
      for (std::uint64_t left = kBodySize; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, m_block.size()));
        const ssize_t sent = send(c, m_block.data(), n, MSG_NOSIGNAL);
        if (sent <= 0) break;
        left -= static_cast<std::uint64_t>(sent);
      }
      close(c);
    }
  }

  std::vector<char> m_block;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// The fake application object with the Linux backend's pump, or none.
class PumpingApp : public brek::test::FakeApp {
 public:
  explicit PumpingApp(brek::plat::App* pump) : m_pump(pump) {}
  void DoEvents() override {
    if (m_pump) m_pump->DoEvents();
  }

 private:
  brek::plat::App* m_pump;
};

class CountingEvents : public brek::DownloadEvents {
 public:
  std::uint64_t last = 0;
  void Loading(std::uint64_t received) override { last = received; }
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void Compare(benchmark::State& state, bool pump) {
#ifndef BREKMOOR_BENCH_GTK
  (void)pump;
  state.SkipWithError("needs the Linux backend");
  return;
#else
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("needs an X display");
    return;
  }
  static char name[] = "download_bench";
  static char* argv[] = {name, nullptr};
  static brek::gtk::GtkApp gtkApp(1, argv);
  // A window on the display, so the pump has a window system to ask.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(window);
  gtkApp.DoEvents();
  LoopbackServer server;
  const std::string dir = (std::filesystem::temp_directory_path() / "brek-download-bench").string();
  std::filesystem::create_directories(dir);
  const std::string ours = dir + "/trx.bin";
  const std::string theirs = dir + "/curl.bin";

  PumpingApp app(pump ? &gtkApp : nullptr);
  brek::gtk::CurlHttpClient http;
  brek::plat::StdFileService files;
  brek::test::FakeFormFactory forms;
  brek::test::FakeSignatures signatures;
  const brek::plat::Services services{app, forms, http, files, signatures, brek::plat::SteadyClock()};
  CountingEvents events;
  brek::TrxDownLoadFile download(services, &events);
  const std::string curlCommand = "curl -s -o '" + theirs + "' '" + server.Url() + "'";

  double trxSeconds = 0, curlSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const bool ok = download.DownLoadFile(server.Url(), ours, false, true);
    const double t = Seconds(std::chrono::steady_clock::now() - start);
    if (!ok || events.last != kBodySize) {
      state.SkipWithError("TrxDownLoadFile failed");
      break;
    }
    start = std::chrono::steady_clock::now();
    if (std::system(curlCommand.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
    const double c = Seconds(std::chrono::steady_clock::now() - start);
    trxSeconds += t;
    curlSeconds += c;
    state.SetIterationTime(t);
  }
  std::filesystem::remove_all(dir);
  gtk_widget_destroy(window);
  const double mib = static_cast<double>(kBodySize >> 20) * static_cast<double>(state.iterations());
  if (trxSeconds > 0 && curlSeconds > 0) {
    state.counters["trx_MiB/s"] = mib / trxSeconds;
    state.counters["curl_MiB/s"] = mib / curlSeconds;
    state.counters["ratio"] = curlSeconds / trxSeconds;  // throughput of ours over curl's
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(kBodySize) * state.iterations());
#endif
}
void BM_Download256MiB(benchmark::State& state) {
  Compare(state, true);
}
void BM_Download256MiB_WithoutPump(benchmark::State& state) {
  Compare(state, false);
}
BENCHMARK(BM_Download256MiB)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Download256MiB_WithoutPump)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
