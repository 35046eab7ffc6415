/*
 * Wraps a libcrypto digest context: NewLibcryptoSha256 starts it, Update feeds it piece by piece,
 * and FinalHex ends it and turns the digest into text.
 */
#include "backend/gtk/sha256_libcrypto.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>

#include "backend/common/minisign_verifier.h"

namespace brek::gtk {
namespace {

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

class LibcryptoSha256 final : public plat::Sha256 {
 public:
  explicit LibcryptoSha256(Context context) : m_context(std::move(context)) {}

  void Update(std::span<const std::byte> bytes) override {
    // Only a context that failed to start fails here: that one never leaves NewLibcryptoSha256.
    EVP_DigestUpdate(m_context.get(), bytes.data(), bytes.size());
  }
  std::string FinalHex() override {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    // A failed finish or a digest that is not 32 bytes long gives the empty string, so callers
    // must test for that.
    if (EVP_DigestFinal_ex(m_context.get(), digest.data(), &size) != 1 || size != 32) return {};
    return crypto::DigestHex(std::span<const std::uint8_t>(digest.data(), size));
  }

 private:
  Context m_context;
};

}  // namespace

std::unique_ptr<plat::Sha256> NewLibcryptoSha256() {
  Context context(EVP_MD_CTX_new());
  // The context is started before it is wrapped, so an instance holds one that Update can feed.
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return nullptr;
  return std::make_unique<LibcryptoSha256>(std::move(context));
}

}  // namespace brek::gtk
