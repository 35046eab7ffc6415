#pragma once
// The few cryptographic primitives that checking an update needs, and no
// more: SHA-256 (file hashes), SHA-512 and BLAKE2b-512 (inside minisign's
// Ed25519 signatures) and Ed25519 verification. Only public data passes
// through here (no keys to protect), so nothing needs to run in constant time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace brek::crypto {

using Digest256 = std::array<std::uint8_t, 32>;
using Digest512 = std::array<std::uint8_t, 64>;

class Sha256Hash {
 public:
  Sha256Hash();
  void Update(std::span<const std::uint8_t> data);
  Digest256 Final();

 private:
  void Block(const std::uint8_t* p);
  std::array<std::uint32_t, 8> m_h;
  std::array<std::uint8_t, 64> m_buf{};
  std::size_t m_used = 0;
  std::uint64_t m_length = 0;
};

class Sha512Hash {
 public:
  Sha512Hash();
  void Update(std::span<const std::uint8_t> data);
  Digest512 Final();

 private:
  void Block(const std::uint8_t* p);
  std::array<std::uint64_t, 8> m_h;
  std::array<std::uint8_t, 128> m_buf{};
  std::size_t m_used = 0;
  std::uint64_t m_length = 0;
};

// BLAKE2b with a 64-byte digest and no key.
class Blake2b512Hash {
 public:
  Blake2b512Hash();
  void Update(std::span<const std::uint8_t> data);
  Digest512 Final();

 private:
  void Compress(bool last);
  std::array<std::uint64_t, 8> m_h;
  std::array<std::uint8_t, 128> m_buf{};
  std::size_t m_used = 0;
  std::uint64_t m_count = 0;
};

// Ed25519 (RFC 8032) verification with the strict rules of the common
// implementations: S below the group order, a canonical public key, and
// neither the public key nor R of small order.
bool Ed25519Verify(std::span<const std::uint8_t, 32> publicKey, std::span<const std::uint8_t> message,
                   std::span<const std::uint8_t, 64> signature);

// The arithmetic under Ed25519Verify, open to tests of its edges. Numbers are
// 32 little-endian bytes. A field element's top bit is ignored, as in a point
// encoding; results come back as the one representative below 2^255 - 19.
namespace ed25519_detail {
using Bytes32 = std::array<std::uint8_t, 32>;
Bytes32 FieldMul(const Bytes32& a, const Bytes32& b);
Bytes32 FieldSquare(const Bytes32& a);
Bytes32 FieldAdd(const Bytes32& a, const Bytes32& b);
Bytes32 FieldSub(const Bytes32& a, const Bytes32& b);
Bytes32 FieldInvert(const Bytes32& a);  // 0 for 0
// A 64-byte number mod the group order L.
Bytes32 ReduceModOrder(const Digest512& wide);
// The encoding of [s]B - [k]A for the base point B and scalars below 2^253,
// or nothing when a is not a point's encoding.
std::optional<Bytes32> BaseTimesMinusTimes(const Bytes32& s, const Bytes32& k, const Bytes32& a);
}  // namespace ed25519_detail

}  // namespace brek::crypto
