// Download throughput: TrxDownLoadFile (libcurl backend, Loading events on,
// the UI pump running after every block) against the curl tool's "curl -o"
// on the same 256 MiB body from a loopback server in this process, run one
// after the other in every iteration. Reports both rates and their ratio
// (TrxDownLoadFile / curl). Two more show what the pump after every 8 KiB
// block costs: one pumps at most once a millisecond, one not at all. The
// files go to $TMPDIR.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/trx_download.h"
#include "fakes/fake_app.h"
#include "platform/file_service.h"
#ifdef BREKMOOR_BENCH_GTK
#include <gtk/gtk.h>

#include "platform/gtk/http_curl.h"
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
    bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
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
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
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

enum class Pump { EveryBlock, EveryMillisecond, None };

// The application object's pump, as the Linux backend runs it.
class PumpingApp : public brek::test::FakeApp {
 public:
  PumpingApp(bool gtk, Pump pump) : m_gtk(gtk), m_pump(pump) {}
  void DoEvents() override {
#ifdef BREKMOOR_BENCH_GTK
    if (m_pump == Pump::None) return;
    if (m_pump == Pump::EveryMillisecond) {
      const auto now = std::chrono::steady_clock::now();
      if (now - m_last < std::chrono::milliseconds(1)) return;
      m_last = now;
    }
    if (m_gtk) {
      while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    } else {
      while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    }
#endif
  }

 private:
  bool m_gtk;
  Pump m_pump;
  std::chrono::steady_clock::time_point m_last{};
};

class CountingEvents : public brek::DownloadEvents {
 public:
  std::uint64_t last = 0;
  void Loading(std::uint64_t received) override { last = received; }
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Compare(benchmark::State& state, Pump pump) {
#ifndef BREKMOOR_BENCH_GTK
  (void)pump;
  state.SkipWithError("needs the Linux backend");
  return;
#else
  const bool gtk = gtk_init_check(nullptr, nullptr);
  LoopbackServer server;
  const std::string dir = (std::filesystem::temp_directory_path() / "brek-download-bench").string();
  std::filesystem::create_directories(dir);
  const std::string ours = dir + "/trx.bin";
  const std::string theirs = dir + "/curl.bin";

  PumpingApp app(gtk, pump);
  brek::gtk::CurlHttpClient http;
  brek::plat::StdFileService files;
  brek::plat::Services services{.app = &app, .http = &http, .files = &files};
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
  const double mib = static_cast<double>(kBodySize >> 20) * static_cast<double>(state.iterations());
  if (trxSeconds > 0 && curlSeconds > 0) {
    state.counters["trx_MiB/s"] = mib / trxSeconds;
    state.counters["curl_MiB/s"] = mib / curlSeconds;
    state.counters["ratio"] = curlSeconds / trxSeconds;  // throughput of ours over curl's
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(kBodySize) * state.iterations());
#endif
}
void BM_Download256MiB(benchmark::State& state) { Compare(state, Pump::EveryBlock); }
void BM_Download256MiB_PumpEveryMillisecond(benchmark::State& state) { Compare(state, Pump::EveryMillisecond); }
void BM_Download256MiB_WithoutPump(benchmark::State& state) { Compare(state, Pump::None); }
BENCHMARK(BM_Download256MiB)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Download256MiB_PumpEveryMillisecond)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Download256MiB_WithoutPump)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
