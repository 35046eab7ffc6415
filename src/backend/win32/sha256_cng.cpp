/*
 * Computes SHA-256 digests piece by piece through the system's CNG. NewCngSha256 opens the
 * provider, checks its digest length and creates the hash, and moves both into a CngSha256.
 * Callers then feed it with Update as often as needed and finish with one FinalHex; a failure on
 * the way is kept in m_ok and shows up as an empty digest.
 */
#include "backend/win32/sha256_cng.h"

// clang-format off
#include "backend/win32/win.h"
#include <bcrypt.h>
// clang-format on

#include <array>
#include <cstdint>
#include <limits>

#include "backend/common/minisign_verifier.h"
#include "platform/unique_handle.h"

namespace brek::win32 {
namespace {

constexpr ULONG kDigestSize = 32;

struct ProviderTraits {
  using Handle = BCRYPT_ALG_HANDLE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle provider) { BCryptCloseAlgorithmProvider(provider, 0); }
};
using Provider = UniqueHandle<ProviderTraits>;
struct HashTraits {
  using Handle = BCRYPT_HASH_HANDLE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle hash) { BCryptDestroyHash(hash); }
};
using Hash = UniqueHandle<HashTraits>;

class CngSha256 final : public plat::Sha256 {
 public:
  CngSha256(Provider provider, Hash hash) : m_provider(std::move(provider)), m_hash(std::move(hash)) {}

  void Update(std::span<const std::byte> bytes) override {
    // BCryptHashData takes a 32-bit count: longer spans go in pieces.
    while (!bytes.empty() && m_ok) {
      // On a 64-bit build a span of 5 GiB goes in as 4294967295 bytes and then the remaining
      // 1073741825.
      const std::size_t piece = std::min<std::size_t>(bytes.size(), std::numeric_limits<ULONG>::max());
      // The cast is needed only because the parameter is not declared const; the input is not
      // written to. After a failure the loop ends and later calls add nothing.
      m_ok = BCRYPT_SUCCESS(BCryptHashData(m_hash.Get(),
                                           reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data())),
                                           static_cast<ULONG>(piece), 0));
      bytes = bytes.subspan(piece);
    }
  }
  // A digest that failed is empty, which no manifest's digest equals.
  std::string FinalHex() override {
    std::array<std::uint8_t, kDigestSize> digest{};
    // Finishing uses up the hash, so one object gives one digest.
    if (!m_ok || !BCRYPT_SUCCESS(BCryptFinishHash(m_hash.Get(), digest.data(), kDigestSize, 0))) return {};
    return crypto::DigestHex(digest);
  }

 private:
  // The provider comes before the hash so that the hash is destroyed first, while its provider is
  // still open.
  Provider m_provider;
  Hash m_hash;
  bool m_ok = true;
};

}  // namespace

std::unique_ptr<plat::Sha256> NewCngSha256() {
  Provider provider;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(provider.Put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return nullptr;
  DWORD length = 0;
  ULONG written = 0;
  // FinalHex writes into an array of kDigestSize bytes, so a provider reporting any other length
  // is refused here.
  if (!BCRYPT_SUCCESS(BCryptGetProperty(provider.Get(), BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length),
                                        sizeof length, &written, 0)) ||
      length != kDigestSize)
    return nullptr;
  // The hash object's memory is the provider's own (Windows 7 and later).
  Hash hash;
  // No secret is passed, which makes this a plain hash and not a keyed one.
  if (!BCRYPT_SUCCESS(BCryptCreateHash(provider.Get(), hash.Put(), nullptr, 0, nullptr, 0, 0)))
    return nullptr;
  return std::make_unique<CngSha256>(std::move(provider), std::move(hash));
}

}  // namespace brek::win32
