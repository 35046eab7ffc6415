#pragma once
// minisign signatures (Ed25519, plain or over the BLAKE2b-512 of the data)
// and SHA-256, over the primitives of verify_primitives.h. Shared by the
// Windows and Linux backends.
#include "platform/signature.h"

namespace brek::crypto {

class MinisignVerifier final : public plat::SignatureVerifier {
 public:
  std::optional<std::string> VerifyMinisign(std::string_view publicKey, std::span<const std::byte> data,
                                            std::string_view signatureFile, std::string& why) override;
  std::unique_ptr<plat::Sha256> NewSha256() override;
};

}  // namespace brek::crypto
