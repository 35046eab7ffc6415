#pragma once
// minisign signatures (Ed25519, plain or over the BLAKE2b-512 of the data)
// and SHA-256, over the primitives of verify_primitives.h. Shared by the
// Windows and Linux backends; a backend hands in the system's SHA-256 for
// the release files' digests, the program's own serving where the system
// offers none.
#include <cstdint>
#include <span>

#include "platform/signature.h"

namespace brek::plat {
class App;
}

namespace brek::crypto {

// The program's own SHA-256 (verify_primitives.h).
std::unique_ptr<plat::Sha256> NewOwnSha256();
// A digest as lower-case hex digits.
std::string DigestHex(std::span<const std::uint8_t> digest);

class MinisignVerifier final : public plat::SignatureVerifier {
 public:
  // A system's SHA-256, or nothing when the system cannot give one.
  using Sha256Maker = std::unique_ptr<plat::Sha256> (*)();

  MinisignVerifier() = default;
  // Digests from systemSha256; when it gives none, the program's own, said
  // once in app's log.
  MinisignVerifier(Sha256Maker systemSha256, plat::App& app) : m_systemSha256(systemSha256), m_app(&app) {}

  std::optional<std::string> VerifyMinisign(std::string_view publicKey, std::span<const std::byte> data,
                                            std::string_view signatureFile, std::string& why) override;
  std::unique_ptr<plat::Sha256> NewSha256() override;

 private:
  Sha256Maker m_systemSha256 = nullptr;
  plat::App* m_app = nullptr;
  bool m_saidOwn = false;
};

}  // namespace brek::crypto
