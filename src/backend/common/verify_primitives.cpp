#include "backend/common/verify_primitives.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace brek::crypto {
namespace {

std::uint32_t Rotr32(std::uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}
std::uint64_t Rotr64(std::uint64_t x, int n) {
  return (x >> n) | (x << (64 - n));
}

std::uint32_t Load32Be(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint64_t Load64Be(const std::uint8_t* p) {
  return std::uint64_t(Load32Be(p)) << 32 | Load32Be(p + 4);
}
std::uint64_t Load64Le(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Appends data to a block buffer, handing every full block to the hash.
template <std::size_t N, class Fn>
void Absorb(std::array<std::uint8_t, N>& buf, std::size_t& used, std::span<const std::uint8_t> data,
            Fn&& block) {
  while (!data.empty()) {
    const std::size_t take = std::min(N - used, data.size());
    std::memcpy(buf.data() + used, data.data(), take);
    used += take;
    data = data.subspan(take);
    if (used == N) {
      block(buf.data());
      used = 0;
    }
  }
}

// The first 32 (SHA-256) or 64 (SHA-512) bits of the fractional parts of the
// cube roots of the first primes, and of the square roots for the start state.
constexpr std::uint32_t kK256[64] = {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u, 0xab1c5ed5u,
    0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu, 0x9bdc06a7u, 0xc19bf174u,
    0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau,
    0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u,
    0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u,
    0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u,
    0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u, 0xc67178f2u,
};
constexpr std::uint32_t kH256[8] = {
    0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au, 0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u,
};
constexpr std::uint64_t kK512[80] = {
    0x428a2f98d728ae22ull, 0x7137449123ef65cdull, 0xb5c0fbcfec4d3b2full, 0xe9b5dba58189dbbcull,
    0x3956c25bf348b538ull, 0x59f111f1b605d019ull, 0x923f82a4af194f9bull, 0xab1c5ed5da6d8118ull,
    0xd807aa98a3030242ull, 0x12835b0145706fbeull, 0x243185be4ee4b28cull, 0x550c7dc3d5ffb4e2ull,
    0x72be5d74f27b896full, 0x80deb1fe3b1696b1ull, 0x9bdc06a725c71235ull, 0xc19bf174cf692694ull,
    0xe49b69c19ef14ad2ull, 0xefbe4786384f25e3ull, 0x0fc19dc68b8cd5b5ull, 0x240ca1cc77ac9c65ull,
    0x2de92c6f592b0275ull, 0x4a7484aa6ea6e483ull, 0x5cb0a9dcbd41fbd4ull, 0x76f988da831153b5ull,
    0x983e5152ee66dfabull, 0xa831c66d2db43210ull, 0xb00327c898fb213full, 0xbf597fc7beef0ee4ull,
    0xc6e00bf33da88fc2ull, 0xd5a79147930aa725ull, 0x06ca6351e003826full, 0x142929670a0e6e70ull,
    0x27b70a8546d22ffcull, 0x2e1b21385c26c926ull, 0x4d2c6dfc5ac42aedull, 0x53380d139d95b3dfull,
    0x650a73548baf63deull, 0x766a0abb3c77b2a8ull, 0x81c2c92e47edaee6ull, 0x92722c851482353bull,
    0xa2bfe8a14cf10364ull, 0xa81a664bbc423001ull, 0xc24b8b70d0f89791ull, 0xc76c51a30654be30ull,
    0xd192e819d6ef5218ull, 0xd69906245565a910ull, 0xf40e35855771202aull, 0x106aa07032bbd1b8ull,
    0x19a4c116b8d2d0c8ull, 0x1e376c085141ab53ull, 0x2748774cdf8eeb99ull, 0x34b0bcb5e19b48a8ull,
    0x391c0cb3c5c95a63ull, 0x4ed8aa4ae3418acbull, 0x5b9cca4f7763e373ull, 0x682e6ff3d6b2b8a3ull,
    0x748f82ee5defb2fcull, 0x78a5636f43172f60ull, 0x84c87814a1f0ab72ull, 0x8cc702081a6439ecull,
    0x90befffa23631e28ull, 0xa4506cebde82bde9ull, 0xbef9a3f7b2c67915ull, 0xc67178f2e372532bull,
    0xca273eceea26619cull, 0xd186b8c721c0c207ull, 0xeada7dd6cde0eb1eull, 0xf57d4f7fee6ed178ull,
    0x06f067aa72176fbaull, 0x0a637dc5a2c898a6ull, 0x113f9804bef90daeull, 0x1b710b35131c471bull,
    0x28db77f523047d84ull, 0x32caab7b40c72493ull, 0x3c9ebe0a15c9bebcull, 0x431d67c49c100d4cull,
    0x4cc5d4becb3e42b6ull, 0x597f299cfc657e2aull, 0x5fcb6fab3ad6faecull, 0x6c44198c4a475817ull,
};
constexpr std::uint64_t kH512[8] = {
    0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull, 0x3c6ef372fe94f82bull, 0xa54ff53a5f1d36f1ull,
    0x510e527fade682d1ull, 0x9b05688c2b3e6c1full, 0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull,
};

}  // namespace

// SHA-256 ---------------------------------------------------------------------

Sha256Hash::Sha256Hash() {
  std::copy(std::begin(kH256), std::end(kH256), m_h.begin());
}

void Sha256Hash::Block(const std::uint8_t* p) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = Load32Be(p + 4 * i);
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = Rotr32(w[i - 15], 7) ^ Rotr32(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = Rotr32(w[i - 2], 17) ^ Rotr32(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = m_h[0], b = m_h[1], c = m_h[2], d = m_h[3], e = m_h[4], f = m_h[5], g = m_h[6],
                h = m_h[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 =
        h + (Rotr32(e, 6) ^ Rotr32(e, 11) ^ Rotr32(e, 25)) + ((e & f) ^ (~e & g)) + kK256[i] + w[i];
    const std::uint32_t t2 = (Rotr32(a, 2) ^ Rotr32(a, 13) ^ Rotr32(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  m_h[0] += a, m_h[1] += b, m_h[2] += c, m_h[3] += d, m_h[4] += e, m_h[5] += f, m_h[6] += g, m_h[7] += h;
}

void Sha256Hash::Update(std::span<const std::uint8_t> data) {
  m_length += data.size();
  Absorb(m_buf, m_used, data, [this](const std::uint8_t* p) { Block(p); });
}

Digest256 Sha256Hash::Final() {
  const std::uint64_t bits = m_length * 8;
  std::uint8_t pad[72] = {0x80};
  const std::size_t padLen = (m_used < 56 ? 56 : 120) - m_used;
  for (int i = 0; i < 8; ++i) pad[padLen + i] = std::uint8_t(bits >> (56 - 8 * i));
  Update({pad, padLen + 8});
  Digest256 out;
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 4; ++k) out[4 * i + k] = std::uint8_t(m_h[i] >> (24 - 8 * k));
  return out;
}

// SHA-512 ---------------------------------------------------------------------

Sha512Hash::Sha512Hash() {
  std::copy(std::begin(kH512), std::end(kH512), m_h.begin());
}

void Sha512Hash::Block(const std::uint8_t* p) {
  std::uint64_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = Load64Be(p + 8 * i);
  for (int i = 16; i < 80; ++i) {
    const std::uint64_t s0 = Rotr64(w[i - 15], 1) ^ Rotr64(w[i - 15], 8) ^ (w[i - 15] >> 7);
    const std::uint64_t s1 = Rotr64(w[i - 2], 19) ^ Rotr64(w[i - 2], 61) ^ (w[i - 2] >> 6);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint64_t a = m_h[0], b = m_h[1], c = m_h[2], d = m_h[3], e = m_h[4], f = m_h[5], g = m_h[6],
                h = m_h[7];
  for (int i = 0; i < 80; ++i) {
    const std::uint64_t t1 =
        h + (Rotr64(e, 14) ^ Rotr64(e, 18) ^ Rotr64(e, 41)) + ((e & f) ^ (~e & g)) + kK512[i] + w[i];
    const std::uint64_t t2 = (Rotr64(a, 28) ^ Rotr64(a, 34) ^ Rotr64(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  m_h[0] += a, m_h[1] += b, m_h[2] += c, m_h[3] += d, m_h[4] += e, m_h[5] += f, m_h[6] += g, m_h[7] += h;
}

void Sha512Hash::Update(std::span<const std::uint8_t> data) {
  m_length += data.size();
  Absorb(m_buf, m_used, data, [this](const std::uint8_t* p) { Block(p); });
}

Digest512 Sha512Hash::Final() {
  // Lengths past 2^61 bytes cannot occur here; the upper 64 length bits are zero.
  const std::uint64_t bits = m_length * 8;
  std::uint8_t pad[144] = {0x80};
  const std::size_t padLen = (m_used < 112 ? 112 : 240) - m_used;
  for (int i = 0; i < 8; ++i) pad[padLen + 8 + i] = std::uint8_t(bits >> (56 - 8 * i));
  Update({pad, padLen + 16});
  Digest512 out;
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 8; ++k) out[8 * i + k] = std::uint8_t(m_h[i] >> (56 - 8 * k));
  return out;
}

// BLAKE2b-512 -----------------------------------------------------------------

namespace {
constexpr std::uint8_t kSigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};
}  // namespace

// BLAKE2b's start state is SHA-512's, with the parameter block (digest
// length 64, no key, fan-out and depth 1) folded into its first word.
Blake2b512Hash::Blake2b512Hash() {
  std::copy(std::begin(kH512), std::end(kH512), m_h.begin());
  m_h[0] ^= 0x01010000u ^ 64u;
}

void Blake2b512Hash::Compress(bool last) {
  std::uint64_t m[16], v[16];
  for (int i = 0; i < 16; ++i) m[i] = Load64Le(m_buf.data() + 8 * i);
  for (int i = 0; i < 8; ++i) v[i] = m_h[i], v[i + 8] = kH512[i];
  v[12] ^= m_count;  // the upper 64 counter bits stay zero here
  if (last) v[14] = ~v[14];
  auto g = [&v](int a, int b, int c, int d, std::uint64_t x, std::uint64_t y) {
    v[a] = v[a] + v[b] + x;
    v[d] = Rotr64(v[d] ^ v[a], 32);
    v[c] = v[c] + v[d];
    v[b] = Rotr64(v[b] ^ v[c], 24);
    v[a] = v[a] + v[b] + y;
    v[d] = Rotr64(v[d] ^ v[a], 16);
    v[c] = v[c] + v[d];
    v[b] = Rotr64(v[b] ^ v[c], 63);
  };
  for (const auto& s : kSigma) {
    g(0, 4, 8, 12, m[s[0]], m[s[1]]);
    g(1, 5, 9, 13, m[s[2]], m[s[3]]);
    g(2, 6, 10, 14, m[s[4]], m[s[5]]);
    g(3, 7, 11, 15, m[s[6]], m[s[7]]);
    g(0, 5, 10, 15, m[s[8]], m[s[9]]);
    g(1, 6, 11, 12, m[s[10]], m[s[11]]);
    g(2, 7, 8, 13, m[s[12]], m[s[13]]);
    g(3, 4, 9, 14, m[s[14]], m[s[15]]);
  }
  for (int i = 0; i < 8; ++i) m_h[i] ^= v[i] ^ v[i + 8];
}

void Blake2b512Hash::Update(std::span<const std::uint8_t> data) {
  // The last block is compressed with its own flag in Final, so a full
  // buffer waits until more data comes.
  while (!data.empty()) {
    if (m_used == m_buf.size()) {
      m_count += m_buf.size();
      Compress(false);
      m_used = 0;
    }
    const std::size_t take = std::min(m_buf.size() - m_used, data.size());
    std::memcpy(m_buf.data() + m_used, data.data(), take);
    m_used += take;
    data = data.subspan(take);
  }
}

Digest512 Blake2b512Hash::Final() {
  m_count += m_used;
  std::fill(m_buf.begin() + static_cast<std::ptrdiff_t>(m_used), m_buf.end(), 0);
  Compress(true);
  Digest512 out;
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 8; ++k) out[8 * i + k] = std::uint8_t(m_h[i] >> (8 * k));
  return out;
}

// Ed25519 ---------------------------------------------------------------------
//
// Field elements mod p = 2^255 - 19 in ten signed limbs of alternately 26
// and 25 bits (limb i weighs 2^ceil(25.5 i)), held in 32-bit integers; a
// product of two limbs fits 64 bits on every target, 32-bit ones included.
// Sums and differences are not carried: every product below takes factors of
// at most a few times the carried size (the bounds are noted where they grow),
// and each product comes back carried, its limbs within +-2^25 and +-2^24.

namespace {

using Fe = std::array<std::int32_t, 10>;
using Wide = std::array<std::int64_t, 10>;

constexpr int LimbBits(int i) {
  return 26 - (i & 1);
}

// Moves limb I's excess into limb I + 1, or from the top limb back into the
// bottom (2^255 = 19 mod p), rounding to the nearest so that limbs stay signed
// and small.
template <int I>
constexpr void CarryFrom(Wide& h) {
  constexpr int kBits = LimbBits(I);
  const std::int64_t c = (h[I] + (std::int64_t{1} << (kBits - 1))) >> kBits;
  h[I] -= c * (std::int64_t{1} << kBits);
  if constexpr (I < 9)
    h[I + 1] += c;
  else
    h[0] += 19 * c;
}

// Two chains of carries side by side, from limbs 0 and 5; the last two steps
// take up what the top and the middle handed on, so that only limbs 1 and 6
// end a little (2^12 and 2) over their half range.
constexpr Fe Carry(Wide h) {
  CarryFrom<0>(h), CarryFrom<5>(h);
  CarryFrom<1>(h), CarryFrom<6>(h);
  CarryFrom<2>(h), CarryFrom<7>(h);
  CarryFrom<3>(h), CarryFrom<8>(h);
  CarryFrom<4>(h), CarryFrom<9>(h);
  CarryFrom<5>(h), CarryFrom<0>(h);
  Fe r;
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) r[i] = std::int32_t(h[i]);
  return r;
}

constexpr Fe Add(const Fe& a, const Fe& b) {
  Fe r;
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) r[i] = a[i] + b[i];
  return r;
}

constexpr Fe Sub(const Fe& a, const Fe& b) {
  Fe r;
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) r[i] = a[i] - b[i];
  return r;
}

constexpr Fe Neg(const Fe& a) {
  Fe r;
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) r[i] = -a[i];
  return r;
}

constexpr std::int64_t Product(std::int32_t a, std::int32_t b) {
  return std::int64_t{a} * b;
}

// Limbs i and j meet at limb i + j, or at i + j - 10 times 19 past the top.
// Each result limb k sums term(i, j) over the pairs that meet there
// (j = k - i mod 10) on its own, the sums past the top apart and then times
// 19: with factors of up to 4 times the carried size, every sum stays below
// 2^62.
template <class Term>
constexpr Fe Convolve(const Term& term) {
  Wide h;
#pragma GCC unroll 10
  for (int k = 0; k < 10; ++k) {
    std::int64_t low = 0, high = 0;
#pragma GCC unroll 10
    for (int i = 0; i < 10; ++i) {
      const std::int64_t t = term(i, (k - i + 10) % 10);
      if (i <= k)
        low += t;
      else
        high += t;
    }
    h[k] = low + 19 * high;
  }
  return Carry(h);
}

// When both i and j are odd their weights overshoot their limb's by one bit,
// so the product counts twice.
constexpr Fe Mul(const Fe& a, const Fe& b) {
  Fe b2;  // b with its odd limbs doubled, for the odd limbs of a
#pragma GCC unroll 10
  for (int j = 0; j < 10; ++j) b2[j] = (j & 1) ? 2 * b[j] : b[j];
  return Convolve([&](int i, int j) { return Product(a[i], (i & 1) ? b2[j] : b[j]); });
}

// a^2: the products of two different limbs once, doubled.
constexpr Fe Square(const Fe& a) {
  Fe d, d2;  // 2a, and 2a with its odd limbs doubled again
#pragma GCC unroll 10
  for (int i = 0; i < 10; ++i) d[i] = 2 * a[i], d2[i] = (i & 1) ? 4 * a[i] : 2 * a[i];
  return Convolve([&](int i, int j) -> std::int64_t {
    if (j < i) return 0;  // the pair is counted at i = j
    if (j == i) return Product(a[i], (i & 1) ? d[i] : a[i]);
    return Product((i & 1) ? d2[j] : d[j], a[i]);
  });
}

constexpr Fe SquareTimes(Fe a, int n) {
  for (int i = 0; i < n; ++i) a = Square(a);
  return a;
}

constexpr Fe Small(std::int32_t v) {
  Fe r{};
  r[0] = v;
  return r;
}

// The low 255 bits of 32 little-endian bytes (the top bit is a point
// encoding's sign, not part of the number), limbs in [0, 2^bits): up to twice
// the carried size, and not reduced (p to 2^255 - 1 stay as they are).
constexpr Fe Unpack(std::span<const std::uint8_t, 32> bytes) {
  Fe r;
  int offset = 0;
  for (int i = 0; i < 10; ++i) {
    const int bits = LimbBits(i);
    std::uint64_t v = 0;
    for (int b = (offset + bits - 1) / 8; b >= offset / 8; --b) v = v << 8 | bytes[b];
    r[i] = std::int32_t((v >> (offset % 8)) & ((std::uint64_t{1} << bits) - 1));
    offset += bits;
  }
  return r;
}

// The unique representative below p, as 32 little-endian bytes.
constexpr std::array<std::uint8_t, 32> Pack(const Fe& a) {
  Wide h;
  for (int i = 0; i < 10; ++i) h[i] = a[i];
  // Carry rounding down until every limb is within [0, 2^bits) and nothing
  // leaves the top: the number is then in [0, 2^255). Each pass that moves
  // something past the top brings it a multiple of p nearer that range, and
  // the first pass leaves only a few times 19 to move.
  for (;;) {
    std::int64_t top = 0;
    for (int i = 0; i < 10; ++i) {
      const int bits = LimbBits(i);
      const std::int64_t c = h[i] >> bits;
      h[i] -= c * (std::int64_t{1} << bits);
      if (i < 9)
        h[i + 1] += c;
      else
        top = c;
    }
    if (top == 0) break;
    h[0] += 19 * top;
  }
  // The number n is at least p exactly when n + 19 reaches 2^255; then n - p
  // is n + 19 with that top bit dropped.
  std::int64_t reach = 19;
  for (int i = 0; i < 10; ++i) reach = (h[i] + reach) >> LimbBits(i);
  h[0] += 19 * reach;
  for (int i = 0; i < 10; ++i) {
    const int bits = LimbBits(i);
    const std::int64_t c = h[i] >> bits;
    h[i] -= c * (std::int64_t{1} << bits);
    if (i < 9) h[i + 1] += c;  // the carry out of the top is the 2^255 dropped
  }
  std::array<std::uint8_t, 32> out{};
  std::uint64_t acc = 0;
  int held = 0, n = 0;
  for (int i = 0; i < 10; ++i) {
    acc |= std::uint64_t(h[i]) << held;
    held += LimbBits(i);
    for (; held >= 8; held -= 8, acc >>= 8) out[n++] = std::uint8_t(acc & 0xff);
  }
  if (n < 32) out[n] = std::uint8_t(acc);
  return out;
}

constexpr bool IsZero(const Fe& a) {
  const auto b = Pack(a);
  return std::all_of(b.begin(), b.end(), [](std::uint8_t v) { return v == 0; });
}
constexpr bool Equal(const Fe& a, const Fe& b) {
  return IsZero(Sub(a, b));
}
constexpr int Parity(const Fe& a) {
  return Pack(a)[0] & 1;
}

// z^(2^250 - 1) and z^11, the common part of the fixed powers below, by
// squarings and few products: e(n) = z^(2^n - 1) gives e(m + n) as
// e(m)^(2^n) e(n).
struct PowerStart {
  Fe e250, z11;
};
constexpr PowerStart StartPower(const Fe& z) {
  const Fe z2 = Square(z);
  const Fe z9 = Mul(SquareTimes(z2, 2), z);
  const Fe z11 = Mul(z9, z2);
  const Fe e5 = Mul(Square(z11), z9);  // z^31
  const Fe e10 = Mul(SquareTimes(e5, 5), e5);
  const Fe e20 = Mul(SquareTimes(e10, 10), e10);
  const Fe e40 = Mul(SquareTimes(e20, 20), e20);
  const Fe e50 = Mul(SquareTimes(e40, 10), e10);
  const Fe e100 = Mul(SquareTimes(e50, 50), e50);
  const Fe e200 = Mul(SquareTimes(e100, 100), e100);
  const Fe e250 = Mul(SquareTimes(e200, 50), e50);
  return {e250, z11};
}

// z^(p - 2) = z^((2^250 - 1) 2^5 + 11), the inverse (0 for 0).
constexpr Fe Invert(const Fe& z) {
  const PowerStart s = StartPower(z);
  return Mul(SquareTimes(s.e250, 5), s.z11);
}

// z^((p - 5) / 8) = z^((2^250 - 1) 2^2 + 1), for square roots.
constexpr Fe PowPMinus5Over8(const Fe& z) {
  return Mul(SquareTimes(StartPower(z).e250, 2), z);
}

constexpr Fe kCurveD = Mul(Small(-121665), Invert(Small(121666)));
constexpr Fe kCurveD2 = Mul(kCurveD, Small(2));
// 2^((p - 1) / 4) = 2^((2^250 - 1) 2^3 + 3), a square root of -1.
constexpr Fe kSqrtMinusOne = Mul(SquareTimes(StartPower(Small(2)).e250, 3), Small(8));

// Points of the twisted Edwards curve -x^2 + y^2 = 1 + d x^2 y^2 in extended
// coordinates: x = X/Z, y = Y/Z, x y = T/Z. Its sum formulas are complete (d
// is not a square), so Z never vanishes.
struct Point {
  Fe x, y, z, t;
};

// A point readied to be added: Y + X, Y - X, 2 Z and 2 d T.
struct Cached {
  Fe yPlusX, yMinusX, z2, t2d;
};

constexpr Point Identity() {
  return {Small(0), Small(1), Small(1), Small(0)};
}

constexpr Cached ToCached(const Point& p) {
  return {Add(p.y, p.x), Sub(p.y, p.x), Add(p.z, p.z), Mul(p.t, kCurveD2)};
}

// p + q, or p - q (-q swaps Y + X with Y - X and negates T).
constexpr Point Plus(const Point& p, const Cached& q, bool minus = false) {
  const Fe a = Mul(Sub(p.y, p.x), minus ? q.yPlusX : q.yMinusX);
  const Fe b = Mul(Add(p.y, p.x), minus ? q.yMinusX : q.yPlusX);
  const Fe c = minus ? Neg(Mul(p.t, q.t2d)) : Mul(p.t, q.t2d);
  const Fe d = Mul(p.z, q.z2);
  const Fe e = Sub(b, a), f = Sub(d, c), g = Add(d, c), h = Add(b, a);
  return {Mul(e, f), Mul(g, h), Mul(f, g), Mul(e, h)};
}

// 2p from X, Y and Z alone; T is left out (one product fewer) when the next
// step is another doubling, which does not read it.
constexpr Point Twice(const Point& p, bool withT = true) {
  const Fe a = Square(p.x);
  const Fe b = Square(p.y);
  const Fe zz = Square(p.z);
  const Fe c = Add(zz, zz);
  const Fe h = Add(a, b);
  const Fe e = Sub(h, Square(Add(p.x, p.y)));  // up to 3 times the carried size
  const Fe g = Sub(a, b);
  const Fe f = Add(c, g);  // up to 4 times
  return {Mul(e, f), Mul(g, h), Mul(f, g), withT ? Mul(e, h) : Fe{}};
}

// The point an encoding names; nothing for a y that is not below p, or one
// with no x on the curve.
constexpr std::optional<Point> Decode(std::span<const std::uint8_t, 32> bytes) {
  const Fe y = Unpack(bytes);
  std::array<std::uint8_t, 32> canonical = Pack(y);
  canonical[31] |= bytes[31] & 0x80;
  if (!std::equal(canonical.begin(), canonical.end(), bytes.begin())) return std::nullopt;
  const Fe yy = Square(y);
  const Fe u = Sub(yy, Small(1));
  const Fe v = Add(Mul(kCurveD, yy), Small(1));
  // x = u v^3 (u v^7)^((p - 5) / 8), a square root of u / v when one exists.
  const Fe v3 = Mul(Square(v), v);
  const Fe v7 = Mul(Square(v3), v);
  Fe x = Mul(Mul(u, v3), PowPMinus5Over8(Mul(u, v7)));
  const Fe vxx = Mul(v, Square(x));
  if (!Equal(vxx, u)) {
    if (!Equal(vxx, Neg(u))) return std::nullopt;
    x = Mul(x, kSqrtMinusOne);
  }
  const int sign = bytes[31] >> 7;
  if (IsZero(x) && sign) return std::nullopt;
  if (Parity(x) != sign) x = Neg(x);
  return Point{x, y, Small(1), Mul(x, y)};
}

// A scalar (32 little-endian bytes, below 2^253) in width-w signed digits:
// every digit is zero or odd and below 2^(w-1) in size, and any two nonzero
// ones are at least w places apart.
template <int W>
std::array<int, 256> SignedDigits(std::span<const std::uint8_t, 32> scalar) {
  std::array<std::uint8_t, 256 + W + 1> bits{};
  for (int i = 0; i < 256; ++i) bits[i] = scalar[i / 8] >> (i % 8) & 1;
  std::array<int, 256> digits{};
  for (int i = 0; i < 256;) {
    if (!bits[i]) {
      ++i;
      continue;
    }
    int v = 0;
    for (int k = W - 1; k >= 0; --k) v = v * 2 + bits[i + k];
    for (int k = 0; k < W; ++k) bits[i + k] = 0;
    if (v >= 1 << (W - 1)) {
      // v - 2^W here, and 1 carried to place i + W.
      v -= 1 << W;
      int j = i + W;
      for (; bits[j]; ++j) bits[j] = 0;
      bits[j] = 1;
    }
    digits[i] = v;
    i += W;
  }
  return digits;
}

// The odd multiples P, 3P, ..., (2^(W-1) - 1) P, readied for adding.
template <int W>
constexpr std::array<Cached, (1 << (W - 2))> OddMultiples(const Point& p) {
  std::array<Cached, (1 << (W - 2))> table;
  const Cached twice = ToCached(Twice(p));
  Point m = p;
  table[0] = ToCached(m);
  for (std::size_t i = 1; i < table.size(); ++i) {
    m = Plus(m, twice);
    table[i] = ToCached(m);
  }
  return table;
}

constexpr int kBaseWidth = 6;  // 16 multiples of B, made by the compiler
constexpr int kKeyWidth = 5;   // 8 multiples of each public key

// B (y = 4/5, x even) and its odd multiples, all made by the compiler.
constexpr Point kBasePoint = [] {
  std::array<std::uint8_t, 32> enc{};
  for (auto& b : enc) b = 0x66;
  enc[0] = 0x58;
  return *Decode(enc);
}();
constexpr auto kBaseMultiples = OddMultiples<kBaseWidth>(kBasePoint);

// [s]B - [k]A in one pass (Straus): the doublings are shared, and both
// scalars are in signed digits, so few additions are left (public data: no
// constant time).
Point BaseTimesMinusTimes(std::span<const std::uint8_t, 32> s, std::span<const std::uint8_t, 32> k,
                          const Point& a) {
  const auto sDigits = SignedDigits<kBaseWidth>(s);
  const auto kDigits = SignedDigits<kKeyWidth>(k);
  const auto& bTable = kBaseMultiples;
  const auto aTable = OddMultiples<kKeyWidth>(a);
  int top = 255;
  while (top >= 0 && sDigits[top] == 0 && kDigits[top] == 0) --top;
  Point r = Identity();
  for (int i = top; i >= 0; --i) {
    const int sd = sDigits[i], kd = kDigits[i];
    if (sd > 0) r = Plus(r, bTable[sd / 2]);
    if (sd < 0) r = Plus(r, bTable[-sd / 2], true);
    if (kd > 0) r = Plus(r, aTable[kd / 2], true);
    if (kd < 0) r = Plus(r, aTable[-kd / 2]);
    if (i > 0) {
      const bool nextAdds = sDigits[i - 1] != 0 || kDigits[i - 1] != 0;
      r = Twice(r, nextAdds);
    }
  }
  return r;
}

bool IsIdentity(const Point& p) {
  return IsZero(p.x) && Equal(p.y, p.z);
}

bool HasSmallOrder(const Point& p) {
  const Point q = Twice(Twice(Twice(p, false), false), false);  // [8]P
  return IsIdentity(q);
}

std::array<std::uint8_t, 32> Encode(const Point& p) {
  const Fe zi = Invert(p.z);
  auto out = Pack(Mul(p.y, zi));
  out[31] ^= std::uint8_t(Parity(Mul(p.x, zi)) << 7);
  return out;
}

// The group order L = 2^252 + 27742317777372353535851937790883648493.
constexpr std::array<std::uint8_t, 32> kOrder = {
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

// Little-endian comparison of two 32-byte numbers.
bool Below(std::span<const std::uint8_t, 32> a, const std::array<std::uint8_t, 32>& b) {
  for (int i = 31; i >= 0; --i)
    if (a[i] != b[i]) return a[i] < b[i];
  return false;
}

// A 64-byte little-endian number mod L, read 16 bits at a time from the top:
// with r below L, t = 2^16 r + next is below 2^269, and with q = t / 2^252
// (below 2^17) and c = L - 2^252 (below 2^125), t - q L = (t mod 2^252) - q c
// lies in (-2^142 - 1, 2^252): below L, and one L added makes it whole.
std::array<std::uint8_t, 32> ReduceModOrder(const Digest512& wide) {
  auto word = [](const std::array<std::uint8_t, 32>& b, int i) {
    return std::uint32_t(b[4 * i]) | std::uint32_t(b[4 * i + 1]) << 8 | std::uint32_t(b[4 * i + 2]) << 16 |
           std::uint32_t(b[4 * i + 3]) << 24;
  };
  std::uint32_t order[8];
  for (int i = 0; i < 8; ++i) order[i] = word(kOrder, i);
  std::uint32_t r[9] = {};
  for (int chunk = 31; chunk >= 0; --chunk) {
    for (int i = 8; i > 0; --i) r[i] = r[i] << 16 | r[i - 1] >> 16;
    r[0] = r[0] << 16 | std::uint32_t(wide[2 * chunk + 1]) << 8 | wide[2 * chunk];
    const std::int64_t q = std::int64_t(r[7] >> 28 | r[8] << 4);
    r[7] &= 0x0fffffffu;
    r[8] = 0;
    std::int64_t carry = 0;
    for (int i = 0; i < 8; ++i) {
      // L's words 0 to 3 are c's, its others 0 but for the 2^252 q took.
      const std::int64_t v = std::int64_t{r[i]} - (i < 4 ? q * order[i] : 0) + carry;
      r[i] = std::uint32_t(v & 0xffffffff);
      carry = v >> 32;  // rounds down: -1 and below borrow
    }
    if (carry < 0) {
      std::uint64_t up = 0;
      for (int i = 0; i < 8; ++i) {
        up += std::uint64_t{r[i]} + order[i];
        r[i] = std::uint32_t(up);
        up >>= 32;
      }
    }
  }
  std::array<std::uint8_t, 32> out;
  for (int i = 0; i < 32; ++i) out[i] = std::uint8_t(r[i / 4] >> (8 * (i % 4)));
  return out;
}

// P = Q, compared as X1 Z2 = X2 Z1 and Y1 Z2 = Y2 Z1.
bool SamePoint(const Point& p, const Point& q) {
  return Equal(Mul(p.x, q.z), Mul(q.x, p.z)) && Equal(Mul(p.y, q.z), Mul(q.y, p.z));
}

}  // namespace

bool Ed25519Verify(std::span<const std::uint8_t, 32> publicKey, std::span<const std::uint8_t> message,
                   std::span<const std::uint8_t, 64> signature) {
  const auto r = signature.first<32>();
  const auto s = signature.last<32>();
  if (!Below(s, kOrder)) return false;  // the one canonical S
  const auto a = Decode(publicKey);
  if (!a || HasSmallOrder(*a)) return false;
  const auto rPoint = Decode(r);
  if (!rPoint || HasSmallOrder(*rPoint)) return false;

  Sha512Hash h;
  h.Update(r);
  h.Update(publicKey);
  h.Update(message);
  const auto k = ReduceModOrder(h.Final());
  // [S]B - [k]A must be R. R's bytes passed Decode, so they are its one
  // encoding, and comparing the points is comparing the encodings.
  return SamePoint(BaseTimesMinusTimes(s, k, *a), *rPoint);
}

namespace ed25519_detail {

Bytes32 FieldMul(const Bytes32& a, const Bytes32& b) {
  return Pack(Mul(Unpack(a), Unpack(b)));
}
Bytes32 FieldSquare(const Bytes32& a) {
  return Pack(Square(Unpack(a)));
}
Bytes32 FieldAdd(const Bytes32& a, const Bytes32& b) {
  return Pack(Add(Unpack(a), Unpack(b)));
}
Bytes32 FieldSub(const Bytes32& a, const Bytes32& b) {
  return Pack(Sub(Unpack(a), Unpack(b)));
}
Bytes32 FieldInvert(const Bytes32& a) {
  return Pack(Invert(Unpack(a)));
}
Bytes32 ReduceModOrder(const Digest512& wide) {
  return crypto::ReduceModOrder(wide);
}

std::optional<Bytes32> BaseTimesMinusTimes(const Bytes32& s, const Bytes32& k, const Bytes32& a) {
  const auto point = Decode(a);
  if (!point) return std::nullopt;
  return Encode(BaseTimesMinusTimes(s, k, *point));
}

}  // namespace ed25519_detail

}  // namespace brek::crypto
