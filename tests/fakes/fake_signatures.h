#pragma once
// A stand-in signature check for unit tests: a signature is valid when its
// text is "signed by <key>:" followed by the data itself. Its digest is a
// stand-in too (64 hex digits from four FNV-1a sums): the real SHA-256 is
// tested with the backends.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/signature.h"

namespace brek::test {

inline std::string FakeSignature(std::string_view key, std::string_view data) {
  return "signed by " + std::string(key) + ":" + std::string(data);
}

class FakeSha256 : public plat::Sha256 {
 public:
  void Update(std::span<const std::byte> bytes) override {
    for (std::byte b : bytes) {
      for (std::size_t i = 0; i < 4; ++i) {
        m_sums[i] ^= static_cast<std::uint64_t>(b) + i;
        m_sums[i] *= 0x100000001b3ull;
      }
    }
  }
  std::string FinalHex() override {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::uint64_t sum : m_sums)
      for (int shift = 60; shift >= 0; shift -= 4) out.push_back(kHex[(sum >> shift) & 15]);
    return out;
  }

 private:
  std::uint64_t m_sums[4] = {0xcbf29ce484222325ull, 1, 2, 3};
};

inline std::string FakeDigest(std::string_view data) {
  FakeSha256 sha;
  sha.Update(std::as_bytes(std::span<const char>(data.data(), data.size())));
  return sha.FinalHex();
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

  std::unique_ptr<plat::Sha256> NewSha256() override { return std::make_unique<FakeSha256>(); }
};

}  // namespace brek::test
