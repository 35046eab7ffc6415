/*
 * Checks a minisign signature file against a public key and the signed data, and hands out SHA-256
 * hashers. VerifyMinisign parses the key, splits the signature file into its four lines and
 * decodes the two base64 signatures, with sizes checked before bytes are indexed. It then runs
 * Ed25519 twice: over the data or its BLAKE2b-512 digest, and over the first signature joined with
 * the trusted comment. The comment is returned only when both pass; each refusal puts its reason
 * in why. NewSha256 stands apart from this and alone changes the object's state.
 */
#include "backend/common/minisign_verifier.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "backend/common/verify_primitives.h"
#include "platform/app.h"

namespace brek::crypto {
namespace {

// The layout of minisign's keys and signatures.
constexpr std::size_t kKeyIdSize = 8;
constexpr std::size_t kPublicKeySize = 32;
constexpr std::size_t kSignatureSize = 64;
constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
// Ends in a space, unlike the prefix above: a signature file must have the space, while a key
// file's comment line is skipped with or without it.
constexpr std::string_view kSignatureUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// The longest comment lines minisign reads, their line end included.
constexpr std::size_t kUntrustedLineMax = 1023;
constexpr std::size_t kTrustedLineMax = 8191;

using Bytes = std::vector<std::uint8_t>;

// Gives -1 for '=' too, so the decoder has to deal with padding before it calls this.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Strict standard base64 with padding; nothing on any other character.
std::optional<Bytes> Base64Decode(std::string_view text) {
  // Empty text is refused, which is also how a key text without a key line fails.
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad) return std::nullopt;  // data after padding
      v[k] = Base64Value(c);
      if (v[k] < 0) return std::nullopt;
    }
    // Four 6-bit values make 24 bits, cut into up to three bytes. "TWE=" gives 19, 22, 4, 0, so n
    // is 0x4D6100; with one pad only 0x4D and 0x61 are kept.
    const std::uint32_t n = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) |
                            (std::uint32_t(v[2]) << 6) | std::uint32_t(v[3]);
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

// The views point into text. A final LF adds no empty line, but blank lines in between are kept:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The four lines of a signature file exactly as minisign writes them: each
// ends in LF (the last may end the file instead), optionally after one CR;
// no other CR and no NUL inside; nothing after the fourth. The comments are
// no longer than minisign reads.
std::optional<std::array<std::string_view, 4>> SignatureLines(std::string_view text) {
  std::array<std::string_view, 4> lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t nl = text.find('\n');
    // A file that ends after its third LF still passes here with an empty fourth line;
    // Base64Decode refuses that one later, so the reason given is malformed signatures.
    if (nl == std::string_view::npos && i < 3) return std::nullopt;
    std::string_view line = text.substr(0, nl);
    // Counts the LF and a CR before it, as the limits do: 1022 characters and an LF just fit the
    // first line.
    const std::size_t length = nl == std::string_view::npos ? line.size() : nl + 1;
    text.remove_prefix(length);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The explicit length 2 keeps the NUL in the set; without it the view would end at the NUL and
    // look for CR alone.
    if (line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) return std::nullopt;
    if ((i == 0 && length > kUntrustedLineMax) || (i == 2 && length > kTrustedLineMax)) return std::nullopt;
    lines[i] = line;
  }
  if (!text.empty()) return std::nullopt;
  if (!lines[0].starts_with(kSignatureUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix))
    return std::nullopt;
  return lines;
}

struct PublicKey {
  std::array<std::uint8_t, kKeyIdSize> keyId;
  std::array<std::uint8_t, kPublicKeySize> key;
};

// The key line alone or a whole .pub file (its comment line is skipped).
std::optional<PublicKey> ParsePublicKey(std::string_view text) {
  std::string_view keyLine;
  for (std::string_view line : Lines(text)) {
    line = Trim(line);
    if (line.empty() || line.substr(0, kUntrustedPrefix.size()) == kUntrustedPrefix) continue;
    keyLine = line;
  }
  const auto raw = Base64Decode(keyLine);
  // 42 bytes in all, the size tested before the first two are read. A key has 'd' here even when
  // its signatures are of the prehashed kind.
  if (!raw || raw->size() != 2 + kKeyIdSize + kPublicKeySize || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return std::nullopt;
  PublicKey key;
  std::copy_n(raw->begin() + 2, kKeyIdSize, key.keyId.begin());
  std::copy_n(raw->begin() + 2 + kKeyIdSize, kPublicKeySize, key.key.begin());
  return key;
}

// Takes raw pointers; signature must lead to 64 readable bytes, which the callers ensure by their
// size checks. The crypto:: below picks the header's function rather than this one.
bool Ed25519Verify(const std::array<std::uint8_t, kPublicKeySize>& key, const std::uint8_t* message,
                   std::size_t size, const std::uint8_t* signature) {
  return crypto::Ed25519Verify(key, {message, size},
                               std::span<const std::uint8_t, kSignatureSize>(signature, kSignatureSize));
}

class FileSha256 final : public plat::Sha256 {
 public:
  void Update(std::span<const std::byte> bytes) override {
    m_hash.Update({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  }
  // Good for one call: Final runs the padding through the same hash state, so the hasher is spent
  // afterwards.
  std::string FinalHex() override { return DigestHex(m_hash.Final()); }

 private:
  Sha256Hash m_hash;
};

}  // namespace

// An empty string is a success with an empty trusted comment, so test the optional and not the
// text. On success why keeps what it held.
std::optional<std::string> MinisignVerifier::VerifyMinisign(std::string_view publicKey,
                                                            std::span<const std::byte> data,
                                                            std::string_view signatureFile,
                                                            std::string& why) {
  const std::optional<PublicKey> key = ParsePublicKey(publicKey);
  if (!key) {
    why = "the public key is not a minisign Ed25519 key";
    return std::nullopt;
  }
  const std::optional<std::array<std::string_view, 4>> read = SignatureLines(signatureFile);
  if (!read) {
    why = "the signature file is not in minisign's form";
    return std::nullopt;
  }
  const std::array<std::string_view, 4>& lines = *read;
  const auto signature = Base64Decode(lines[1]);
  const auto global = Base64Decode(lines[3]);
  if (!signature || signature->size() != 2 + kKeyIdSize + kSignatureSize || !global ||
      global->size() != kSignatureSize) {
    why = "the signature file's signatures are malformed";
    return std::nullopt;
  }
  // Only the case of the second letter tells the two kinds apart.
  const bool prehashed = (*signature)[0] == 'E' && (*signature)[1] == 'D';
  const bool plain = (*signature)[0] == 'E' && (*signature)[1] == 'd';
  if (!prehashed && !plain) {
    why = "unknown signature algorithm";
    return std::nullopt;
  }
  // The id is in neither signed message; comparing it gives a clearer reason before any hashing,
  // and the proof is left to Ed25519.
  if (!std::equal(key->keyId.begin(), key->keyId.end(), signature->begin() + 2)) {
    why = "signed with another key";
    return std::nullopt;
  }
  const std::uint8_t* sig = signature->data() + 2 + kKeyIdSize;

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  bool valid;
  if (prehashed) {
    Blake2b512Hash prehash;
    prehash.Update({bytes, data.size()});
    const Digest512 digest = prehash.Final();
    valid = Ed25519Verify(key->key, digest.data(), digest.size(), sig);
  } else {
    valid = Ed25519Verify(key->key, bytes, data.size(), sig);
  }
  if (!valid) {
    why = "the signature does not match the data";
    return std::nullopt;
  }

  // The global signature covers the signature and the trusted comment.
  const std::string_view comment = lines[2].substr(kTrustedPrefix.size());
  // The signed message is the 64 signature bytes, without algorithm and key id, then the comment
  // without prefix or line end: 70 bytes for a comment of 6. This ties the comment to this very
  // signature.
  Bytes signedComment(sig, sig + kSignatureSize);
  signedComment.insert(signedComment.end(), comment.begin(), comment.end());
  if (!Ed25519Verify(key->key, signedComment.data(), signedComment.size(), global->data())) {
    why = "the trusted comment's signature does not match";
    return std::nullopt;
  }
  return std::string(comment);
}

std::unique_ptr<plat::Sha256> NewOwnSha256() {
  return std::make_unique<FileSha256>();
}

// High half first and zeros kept, so 0x0a becomes "0a" and 32 bytes always give 64 digits.
std::string DigestHex(std::span<const std::uint8_t> digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t b : digest) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 15]);
  }
  return hex;
}

// The system is asked again on each call, even after it gave nothing once; m_saidOwn only holds
// back a second log line.
std::unique_ptr<plat::Sha256> MinisignVerifier::NewSha256() {
  if (m_systemSha256) {
    if (std::unique_ptr<plat::Sha256> sha = m_systemSha256()) return sha;
    if (m_app && !m_saidOwn) m_app->LogEvent("the system gives no SHA-256; the program's own is used");
    m_saidOwn = true;
  }
  return NewOwnSha256();
}

}  // namespace brek::crypto
