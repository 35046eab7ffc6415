// Time of one Ed25519 verification, the check the client runs twice before
// its splash appears (the manifest's signature and its trusted comment's).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "backend/common/verify_primitives.h"

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> FromHex(std::string_view hex) {
  auto nibble = [](char c) { return std::uint8_t(c <= '9' ? c - '0' : c - 'a' + 10); };
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = std::uint8_t(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
  return out;
}

// A genuine signature of the one-byte message 0x72 (RFC 8032, 7.1, test 2).
const auto kPublicKey = FromHex<32>("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
const auto kSignature = FromHex<64>(
    "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
    "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
const std::array<std::uint8_t, 1> kMessage = {0x72};

void BM_Ed25519Verify(benchmark::State& state) {
  for (auto _ : state) {
    const bool ok = brek::crypto::Ed25519Verify(kPublicKey, kMessage, kSignature);
    if (!ok) state.SkipWithError("the genuine signature was refused");
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_Ed25519Verify);

}  // namespace
