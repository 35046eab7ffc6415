#include "backend/common/verify_primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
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

const std::string kOrderHex = "edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010";

// The signature's S with the group order added: the same signature in a
// second encoding, which strict verifiers refuse.
std::string WithOrderAdded(const std::string& signature) {
  static const Bytes order = FromHex(kOrderHex);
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
      {"R not on the curve", pk2, "72", "02" + std::string(62, '0') + sig2.substr(64), false},
      {"R not reduced", pk2, "72", unreduced + sig2.substr(64), false},
      // S = L is refused as not canonical; S = L - 1, the largest S allowed,
      // goes through the whole check and fails the equation.
      {"S the group order", pk2, "72", sig2.substr(0, 64) + kOrderHex, false},
      {"S the group order less one", pk2, "72",
       sig2.substr(0, 64) + "ecd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Verify(c), c.valid) << c.name;
}

// Field arithmetic mod p = 2^255 - 19 done the slow, plain way (32-bit words,
// whole products, reduction by folding 2^255 = 19), to hold the fast limbs to.
using Bytes32 = ed25519_detail::Bytes32;
using Big = std::array<std::uint32_t, 16>;  // little end first

Big ToBig(const Bytes32& b) {
  Big x{};
  for (int i = 0; i < 32; ++i) x[i / 4] |= std::uint32_t(b[i]) << (8 * (i % 4));
  x[7] &= 0x7fffffffu;  // the top bit is not part of a field element
  return x;
}

Bytes32 ToBytes(const Big& x) {
  Bytes32 b;
  for (int i = 0; i < 32; ++i) b[i] = std::uint8_t(x[i / 4] >> (8 * (i % 4)));
  return b;
}

// x mod p, for any x below 2^512.
Big Fold(Big x) {
  for (;;) {
    Big high{};  // x / 2^255
    for (int i = 7; i < 16; ++i) high[i - 7] = x[i] >> 31 | (i + 1 < 16 ? x[i + 1] << 1 : 0);
    x[7] &= 0x7fffffffu;
    for (int i = 8; i < 16; ++i) x[i] = 0;
    if (std::all_of(high.begin(), high.end(), [](std::uint32_t w) { return w == 0; })) break;
    std::uint64_t carry = 0;
    for (int i = 0; i < 16; ++i) {
      carry += x[i] + 19ull * high[i];
      x[i] = std::uint32_t(carry);
      carry >>= 32;
    }
  }
  // Now x < 2^255, and x >= p exactly when x + 19 reaches 2^255.
  Big y = x;
  std::uint64_t carry = 19;
  for (int i = 0; i < 8; ++i) {
    carry += y[i];
    y[i] = std::uint32_t(carry);
    carry >>= 32;
  }
  if (y[7] >> 31) {
    y[7] &= 0x7fffffffu;
    return y;
  }
  return x;
}

Big RefMul(const Big& a, const Big& b) {
  Big t{};
  for (int i = 0; i < 8; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < 8; ++j) {
      carry += t[i + j] + std::uint64_t(a[i]) * b[j];
      t[i + j] = std::uint32_t(carry);
      carry >>= 32;
    }
    t[i + 8] = std::uint32_t(carry);
  }
  return Fold(t);
}

// a + b, or a + (2p - b) for a - b.
Big RefAdd(const Big& a, const Big& b, bool minus) {
  Big twoP{};
  for (int i = 0; i < 8; ++i) twoP[i] = 0xffffffffu;
  twoP[0] = 0xffffffdau;  // 2^256 - 38
  Big other = b;
  if (minus) {
    std::int64_t borrow = 0;
    for (int i = 0; i < 8; ++i) {
      const std::int64_t v = std::int64_t(twoP[i]) - b[i] + borrow;
      other[i] = std::uint32_t(v & 0xffffffff);
      borrow = v >> 32;
    }
  }
  Big t{};
  std::uint64_t carry = 0;
  for (int i = 0; i < 16; ++i) {
    carry += std::uint64_t(a[i]) + other[i];
    t[i] = std::uint32_t(carry);
    carry >>= 32;
  }
  return Fold(t);
}

Bytes32 Hex32(std::string_view hex) {
  const Bytes b = FromHex(hex);
  Bytes32 out{};
  std::copy(b.begin(), b.end(), out.begin());
  return out;
}

// Numbers at the edges of the field and of the limbs: 0 and small ones, p and
// its neighbours (p to 2^255 - 1 are not reduced), single limbs full or just
// over, and the top bit set (ignored).
std::vector<Bytes32> EdgeValues() {
  std::vector<Bytes32> v;
  for (const char* hex : {
           "00",
           "01",
           "02",
           "13",
           "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // p - 1
           "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // p
           "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // p + 1
           "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // 2^255 - 1
           "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",  // the same, top bit set
           "f6ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff3f",  // (p - 1) / 2
           "ffffff03",                                                          // 2^26 - 1, limb 0 full
           "00000004",                                                          // 2^26
           "0000000000000000000000000000000000000000000000000000000000000040",  // 2^254
           "00000000000000000000000000000000000000000000000000000000ffffff7f",  // the top limb full
           "5a3cc3a5f00f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aab",
       })
    v.push_back(Hex32(hex));
  return v;
}

TEST(VerifyPrimitives, FieldArithmeticMatchesPlainArithmeticAtTheEdges) {
  const auto values = EdgeValues();
  for (const auto& a : values) {
    for (const auto& b : values) {
      const Big x = ToBig(a), y = ToBig(b);
      EXPECT_EQ(ToHex(ed25519_detail::FieldMul(a, b)), ToHex(ToBytes(RefMul(x, y))))
          << ToHex(a) << " * " << ToHex(b);
      EXPECT_EQ(ToHex(ed25519_detail::FieldAdd(a, b)), ToHex(ToBytes(RefAdd(x, y, false))))
          << ToHex(a) << " + " << ToHex(b);
      EXPECT_EQ(ToHex(ed25519_detail::FieldSub(a, b)), ToHex(ToBytes(RefAdd(x, y, true))))
          << ToHex(a) << " - " << ToHex(b);
    }
    EXPECT_EQ(ToHex(ed25519_detail::FieldSquare(a)), ToHex(ToBytes(RefMul(ToBig(a), ToBig(a))))) << ToHex(a);
  }
}

TEST(VerifyPrimitives, FieldResultsAreTheReducedRepresentative) {
  const Bytes32 zero{};
  const struct {
    const char* value;
    const char* reduced;
  } cases[] = {
      {"edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", "00"},  // p
      {"eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", "01"},  // p + 1
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", "12"},  // 2^255 - 1
      {"ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
       "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},  // p - 1 stays
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToHex(ed25519_detail::FieldAdd(Hex32(c.value), zero)), ToHex(Hex32(c.reduced)));
  // 0 - 1 = p - 1.
  EXPECT_EQ(ToHex(ed25519_detail::FieldSub(zero, Hex32("01"))),
            "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
}

TEST(VerifyPrimitives, FieldInverseTimesTheNumberIsOne) {
  const Bytes32 one = Hex32("01");
  for (const auto& a : EdgeValues()) {
    const Bytes32 inverse = ed25519_detail::FieldInvert(a);
    const bool zero = ToBig(ed25519_detail::FieldAdd(a, Bytes32{})) == Big{};
    EXPECT_EQ(ToHex(ToBytes(RefMul(ToBig(a), ToBig(inverse)))), ToHex(zero ? Bytes32{} : one)) << ToHex(a);
  }
}

// 32-byte little-endian sums and differences of scalars.
Bytes32 ScalarSum(const Bytes32& a, const Bytes32& b, int sign) {
  Bytes32 r;
  int carry = 0;
  for (int i = 0; i < 32; ++i) {
    const int v = a[i] + sign * b[i] + carry;
    r[i] = std::uint8_t(v & 0xff);
    carry = v >> 8;  // -1 borrows
  }
  return r;
}

// wide mod L the plain way: long division a bit at a time.
Bytes32 PlainModOrder(const Digest512& wide) {
  const Bytes32 order = Hex32(kOrderHex);
  std::array<std::uint8_t, 33> r{};  // r < L, so 2 r + 1 fits 33 bytes
  for (int bit = 511; bit >= 0; --bit) {
    int carry = wide[bit / 8] >> (bit % 8) & 1;
    for (auto& b : r) {
      const int v = b * 2 + carry;
      b = std::uint8_t(v);
      carry = v >> 8;
    }
    std::array<std::uint8_t, 33> less{};
    int borrow = 0;
    for (int i = 0; i < 33; ++i) {
      const int v = r[i] - (i < 32 ? order[i] : 0) - borrow;
      less[i] = std::uint8_t(v & 0xff);
      borrow = v < 0;
    }
    if (!borrow) r = less;
  }
  Bytes32 out;
  std::copy(r.begin(), r.begin() + 32, out.begin());
  return out;
}

TEST(VerifyPrimitives, WideNumbersReduceModTheGroupOrder) {
  const Bytes32 order = Hex32(kOrderHex);
  std::vector<Digest512> cases;
  auto add = [&cases](std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
    Digest512 d{};
    for (auto [i, v] : bytes) d[i] = v;
    cases.push_back(d);
  };
  Digest512 d{};
  std::copy(order.begin(), order.end(), d.begin());
  cases.push_back(d);  // L
  d[0] += 5;
  cases.push_back(d);  // L + 5
  d[0] -= 6;
  cases.push_back(d);  // L - 1
  // L times 2^256: every step of the division has L's 2^252 to take away
  // and the rest of L to give back.
  Digest512 shifted{};
  std::copy(order.begin(), order.end(), shifted.begin() + 32);
  cases.push_back(shifted);
  add({{31, 0x10}});              // 2^252
  add({{32, 0x01}});              // 2^256
  add({{63, 0x80}});              // 2^511
  add({{63, 0x10}, {31, 0x10}});  // 2^508 + 2^252
  Digest512 all;
  all.fill(0xff);
  cases.push_back(all);  // 2^512 - 1
  cases.push_back({});
  for (const auto& c : cases)
    EXPECT_EQ(ToHex(ed25519_detail::ReduceModOrder(c)), ToHex(PlainModOrder(c))) << ToHex(c);
}

TEST(VerifyPrimitives, ScalarMultiplesOfTheBasePointAgreeWhateverTheDigits) {
  using ed25519_detail::BaseTimesMinusTimes;
  const Bytes32 base = Hex32("5866666666666666666666666666666666666666666666666666666666666666");
  Bytes32 minusBase = base;
  minusBase[31] |= 0x80;  // B's x is even, -B's odd
  const Bytes32 identity = Hex32("01");
  const Bytes32 zero{}, one = Hex32("01"), two = Hex32("02");
  const Bytes32 order = Hex32(kOrderHex);
  const Bytes32 orderLess1 = ScalarSum(order, one, -1), orderLess2 = ScalarSum(order, two, -1);
  // Long runs of ones and the largest scalars the digits take: 2^252 - 1 and
  // 2^253 - 1, and what they are short of multiples of L.
  Bytes32 ones252{}, ones253{};
  for (int i = 0; i < 31; ++i) ones252[i] = ones253[i] = 0xff;
  ones252[31] = 0x0f;
  ones253[31] = 0x1f;
  const Bytes32 rest252 = ScalarSum(order, ones252, -1);                       // L - (2^252 - 1)
  const Bytes32 rest253 = ScalarSum(ScalarSum(order, order, 1), ones253, -1);  // 2L - (2^253 - 1)

  EXPECT_EQ(BaseTimesMinusTimes(one, zero, base), base);
  EXPECT_EQ(BaseTimesMinusTimes(orderLess1, zero, base), minusBase);
  EXPECT_EQ(BaseTimesMinusTimes(zero, one, base), minusBase);
  EXPECT_EQ(BaseTimesMinusTimes(orderLess1, orderLess1, base), identity);
  EXPECT_EQ(BaseTimesMinusTimes(zero, zero, base), identity);
  EXPECT_EQ(BaseTimesMinusTimes(two, zero, base), BaseTimesMinusTimes(zero, orderLess2, base));
  EXPECT_EQ(BaseTimesMinusTimes(two, zero, base), BaseTimesMinusTimes(Hex32("03"), one, base));
  EXPECT_NE(BaseTimesMinusTimes(two, zero, base), BaseTimesMinusTimes(one, zero, base));
  EXPECT_EQ(BaseTimesMinusTimes(ones252, zero, base), BaseTimesMinusTimes(zero, rest252, base));
  EXPECT_EQ(BaseTimesMinusTimes(ones253, zero, base), BaseTimesMinusTimes(zero, rest253, base));
  EXPECT_EQ(BaseTimesMinusTimes(ones253, ones253, base), identity);
  // A key that is not a point's encoding: y = 2 has no x, y = p is not reduced.
  EXPECT_EQ(BaseTimesMinusTimes(one, one, two), std::nullopt);
  EXPECT_EQ(BaseTimesMinusTimes(one, one,
                                Hex32("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f")),
            std::nullopt);
}

}  // namespace
}  // namespace brek::crypto
