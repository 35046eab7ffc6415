// Temporary names beside a target, shared by every file service.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "platform/file_service.h"

namespace brek::plat {

// Only composes a name and creates nothing; whether it is free is for the caller to check. Keeping
// target's folder lets a later rename stay within one file system.
std::string TemporaryNameBeside(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device() ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }();
  // The atomic counter gives concurrent calls different seeds.
  std::mt19937_64 mix(seed + counter.fetch_add(1));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = target + ".part-";
  std::uint64_t bits = mix();
  for (int i = 0; i < 10; ++i, bits >>= 4) name.push_back(kHex[bits & 15]);
  return name;
}

}  // namespace brek::plat
