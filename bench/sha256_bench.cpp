// SHA-256 throughput of the release files' digests: the program's own
// (verify_primitives.h) against the system's that the Linux backend uses
// (libcrypto), over 64 MiB handed over in 64 KiB blocks as the file service
// reads a file. Reports bytes per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "backend/common/minisign_verifier.h"
#include "backend/gtk/sha256_libcrypto.h"

namespace {

constexpr std::size_t kSize = std::size_t{64} << 20;
constexpr std::size_t kBlock = std::size_t{64} << 10;

const std::vector<std::byte>& Data() {
  static const std::vector<std::byte> data = [] {
    std::vector<std::byte> bytes(kSize);
    std::mt19937_64 random(42);
    for (std::byte& b : bytes) b = static_cast<std::byte>(random());
    return bytes;
  }();
  return data;
}

void Hash(benchmark::State& state, std::unique_ptr<brek::plat::Sha256> (*make)()) {
  const std::vector<std::byte>& data = Data();
  for (auto _ : state) {
    std::unique_ptr<brek::plat::Sha256> sha = make();
    if (!sha) {
      state.SkipWithError("no SHA-256");
      return;
    }
    for (std::size_t at = 0; at < data.size(); at += kBlock) sha->Update({data.data() + at, kBlock});
    benchmark::DoNotOptimize(sha->FinalHex());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_Sha256_Own(benchmark::State& state) {
  Hash(state, brek::crypto::NewOwnSha256);
}
void BM_Sha256_Libcrypto(benchmark::State& state) {
  Hash(state, brek::gtk::NewLibcryptoSha256);
}
BENCHMARK(BM_Sha256_Own)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256_Libcrypto)->Unit(benchmark::kMillisecond);

}  // namespace
