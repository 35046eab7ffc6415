#pragma once
// A stand-in signature check for unit tests: a signature is valid when its
// text is a line "trusted comment: <comment>", then "signed by <key>:"
// followed by the data itself; the comment is what a valid one yields. Its
// digest is a stand-in too (64 hex digits from four FNV-1a sums): the real
// SHA-256 is tested with the backends.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/signature.h"

namespace brek::test {

// The signing time the stand-in signatures carry unless told otherwise.
inline constexpr std::int64_t kFakeSigningTime = 1000000;

inline std::string FakeTrustedComment(std::int64_t signedAt) {
  return "timestamp:" + std::to_string(signedAt) + "\tfile:update.txt\thashed";
}

inline std::string FakeSignatureWithComment(std::string_view key, std::string_view data,
                                            std::string_view trustedComment) {
  return "trusted comment: " + std::string(trustedComment) + "\nsigned by " + std::string(key) + ":" +
         std::string(data);
}

inline std::string FakeSignature(std::string_view key, std::string_view data,
                                 std::int64_t signedAt = kFakeSigningTime) {
  return FakeSignatureWithComment(key, data, FakeTrustedComment(signedAt));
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

  std::optional<std::string> VerifyMinisign(std::string_view publicKey, std::span<const std::byte> data,
                                            std::string_view signatureFile, std::string& why) override {
    ++checks;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    constexpr std::string_view kPrefix = "trusted comment: ";
    const std::size_t newline = signatureFile.find('\n');
    if (signatureFile.starts_with(kPrefix) && newline != std::string_view::npos) {
      const std::string_view comment = signatureFile.substr(kPrefix.size(), newline - kPrefix.size());
      if (signatureFile == FakeSignatureWithComment(publicKey, text, comment)) return std::string(comment);
    }
    why = "signature mismatch";
    return std::nullopt;
  }

  std::unique_ptr<plat::Sha256> NewSha256() override { return std::make_unique<FakeSha256>(); }
};

}  // namespace brek::test
