#include "backend/common/verify_primitives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brek::crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FromHex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(std::uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

template <class Digest>
std::string ToHex(const Digest& d) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (auto b : d) s += {kDigits[b >> 4], kDigits[b & 15]};
  return s;
}

// Fed in pieces of every size given, the hash must come out the same.
template <class Hash>
std::string HashInPieces(const Bytes& data, std::size_t piece) {
  Hash h;
  for (std::size_t i = 0; i < data.size(); i += piece)
    h.Update(std::span(data).subspan(i, std::min(piece, data.size() - i)));
  return ToHex(h.Final());
}

Bytes Counting(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(i);
  return b;
}

struct HashCase {
  Bytes data;
  const char* sha256;
  const char* sha512;
  const char* blake2b;
};

TEST(VerifyPrimitives, HashesMatchTheStandardDigestsWhateverThePieces) {
  const HashCase cases[] = {
      {{},
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b93"
       "1bd4741"
       "7a81a538327af927da3e",
       "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419d25e1031afee585313896444934eb04b903a6"
       "85b1448"
       "b755d56f701afe9be2ce"},
      {{'a', 'b', 'c'},
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4"
       "42364"
       "3ce80e2a9ac94fa54ca49f",
       "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d38"
       "aa8db"
       "f1925ab92386edd4009923"},
      // Five times the bytes 0..255: many blocks, ending inside one.
      {[] {
         Bytes b;
         for (int i = 0; i < 5; ++i) {
           auto c = Counting(256);
           b.insert(b.end(), c.begin(), c.end());
         }
         return b;
       }(),
       "d414b085826eb06778483ba35564dc849e643359f69ed9747878ba6e54985bed",
       "c93f55ccf2fa8c82699ff9b58afe3591242b135d908a6d865e17e38adb41c21d1d5359e51273036373d54d20b5659cc87e6e7"
       "b381f"
       "f027d33f971416cc590f90",
       "a86b784c748f990b998e6d30d71e20cc95228d2b08dd85e29f63e4de8d8839bdf935f4291537af5014fe44c0b578a073e4c92"
       "17c7b"
       "05542d0c450784c30bac8a"},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{128}, std::size_t{100000}}) {
      EXPECT_EQ(HashInPieces<Sha256Hash>(c.data, piece), c.sha256) << c.data.size() << " in " << piece;
      EXPECT_EQ(HashInPieces<Sha512Hash>(c.data, piece), c.sha512) << c.data.size() << " in " << piece;
      EXPECT_EQ(HashInPieces<Blake2b512Hash>(c.data, piece), c.blake2b) << c.data.size() << " in " << piece;
    }
  }
}

struct SigCase {
  const char* name;
  std::string publicKey, message, signature;
  bool valid;
};

bool Verify(const SigCase& c) {
  const Bytes pk = FromHex(c.publicKey), msg = FromHex(c.message), sig = FromHex(c.signature);
  if (pk.size() != 32 || sig.size() != 64) return false;
  return Ed25519Verify(std::span<const std::uint8_t, 32>(pk.data(), 32), msg,
                       std::span<const std::uint8_t, 64>(sig.data(), 64));
}

// The signature's S with the group order added: the same signature in a
// second encoding, which strict verifiers refuse.
std::string WithOrderAdded(const std::string& signature) {
  static const Bytes order = FromHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  Bytes sig = FromHex(signature);
  int carry = 0;
  for (int i = 0; i < 32; ++i) {
    const int v = sig[32 + i] + order[i] + carry;
    sig[32 + i] = std::uint8_t(v);
    carry = v >> 8;
  }
  return ToHex(sig);
}

TEST(VerifyPrimitives, Ed25519AcceptsExactlyTheGenuineSignatures) {
  // RFC 8032, section 7.1, tests 1 to 3.
  const std::string pk1 = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
  const std::string sig1 =
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5"
      "f059"
      "5bbe24655141438e7a100b";
  const std::string pk2 = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
  const std::string sig2 =
      "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2e"
      "aeb4"
      "302aeeb00d291612bb0c00";
  const std::string pk3 = "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025";
  const std::string sig3 =
      "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15"
      "e971"
      "6ed28dc027beceea1ec40a";
  std::string flipped = sig2;
  flipped[5] = flipped[5] == '0' ? '1' : '0';
  const std::string identity = "0100000000000000000000000000000000000000000000000000000000000000";
  // y = p + 1: the identity's y, written without reduction.
  const std::string unreduced = "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f";
  const SigCase cases[] = {
      {"rfc test 1", pk1, "", sig1, true},
      {"rfc test 2", pk2, "72", sig2, true},
      {"rfc test 3", pk3, "af82", sig3, true},
      {"other message", pk2, "73", sig2, false},
      {"message of another key", pk1, "72", sig2, false},
      {"changed R", pk2, "72", flipped, false},
      {"S plus the group order", pk2, "72", WithOrderAdded(sig2), false},
      // With the identity as key and as R and S zero, [S]B - [k]A = R holds
      // for every message: only the small-order and canonical rules refuse.
      {"key and R of small order", identity, "72", identity + std::string(64, '0'), false},
      {"key not reduced", unreduced, "72", identity + std::string(64, '0'), false},
      {"key not on the curve", "0200000000000000000000000000000000000000000000000000000000000000", "72", sig2,
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(Verify(c), c.valid) << c.name;
}

}  // namespace
}  // namespace brek::crypto
