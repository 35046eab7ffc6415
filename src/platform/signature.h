#pragma once
// Signatures and hashes for the update: a detached minisign signature
// (Ed25519) over the update manifest and SHA-256 digests of release files.
// One implementation serves both backends (src/backend/common/).
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brek::plat {

class Sha256 {
 public:
  virtual ~Sha256() = default;
  virtual void Update(std::span<const std::byte> bytes) = 0;
  // The digest as 64 lower-case hex digits; the object is spent afterwards.
  virtual std::string FinalHex() = 0;
};

class SignatureVerifier {
 public:
  virtual ~SignatureVerifier() = default;

  // Checks that signatureFile (the text of a .minisig file) is a valid
  // signature of data by publicKey (the base64 key line of a minisign .pub
  // file, or the whole file). Both the signature of the data and the global
  // signature over its trusted comment must hold; the result is then that
  // trusted comment (the text after "trusted comment: "), which only the key's
  // owner can have written. Nothing when it fails; why says what failed.
  virtual std::optional<std::string> VerifyMinisign(std::string_view publicKey,
                                                    std::span<const std::byte> data,
                                                    std::string_view signatureFile, std::string& why) = 0;

  virtual std::unique_ptr<Sha256> NewSha256() = 0;
};

}  // namespace brek::plat
