#pragma once
// A stand-in signature check for unit tests: a signature is valid when its
// text is "signed by <key>:" followed by the data itself.
#include <string>
#include <vector>

#include "platform/signature.h"

namespace brek::test {

inline std::string FakeSignature(std::string_view key, std::string_view data) {
  return "signed by " + std::string(key) + ":" + std::string(data);
}

class FakeSignatures : public plat::SignatureVerifier {
 public:
  int checks = 0;

  bool VerifyMinisign(std::string_view publicKey, std::span<const std::byte> data,
                      std::string_view signatureFile, std::string& why) override {
    ++checks;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (signatureFile == FakeSignature(publicKey, text)) return true;
    why = "signature mismatch";
    return false;
  }

  std::unique_ptr<plat::Sha256> NewSha256() override { return nullptr; }
};

}  // namespace brek::test
