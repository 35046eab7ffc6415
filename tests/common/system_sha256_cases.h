#pragma once
// The checks a backend's system SHA-256 passes: the standard's test
// vectors, and a large file of random bytes read through the file service
// in its blocks and again in odd pieces, each equal to the program's own
// digest.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "backend/common/minisign_verifier.h"
#include "platform/file_service.h"

namespace brek::test {

using Sha256Maker = std::function<std::unique_ptr<plat::Sha256>()>;

inline std::string DigestOf(const Sha256Maker& make, std::string_view data, std::size_t piece) {
  std::unique_ptr<plat::Sha256> sha = make();
  if (!sha) return "no SHA-256";
  const auto bytes = std::as_bytes(std::span<const char>(data.data(), data.size()));
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    sha->Update(bytes.subspan(at, std::min(piece, bytes.size() - at)));
  return sha->FinalHex();
}

inline void ExpectStandardVectors(const Sha256Maker& make) {
  struct Vector {
    std::string data;
    const char* digest;
  };
  const Vector vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Vector& v : vectors) {
    for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{63}, std::size_t{1}}) {
      if (piece == 1 && v.data.size() > 1000) continue;  // a million calls say nothing more
      EXPECT_EQ(DigestOf(make, v.data, piece), v.digest) << v.data.size() << " bytes in pieces of " << piece;
      EXPECT_EQ(DigestOf(make, v.data, piece), DigestOf(crypto::NewOwnSha256, v.data, piece));
    }
  }
}

// A file of random bytes at path, hashed by the system and by the program's
// own as the updater reads it (the file service's blocks).
inline void ExpectSameDigestOfALargeFile(const Sha256Maker& make, plat::FileService& files,
                                         const std::string& path) {
  std::mt19937_64 random(std::random_device{}());
  std::string content(24 * 1024 * 1024 + 37, '\0');
  for (char& c : content) c = static_cast<char>(random());
  std::ofstream(path, std::ios::binary) << content;
  const auto hashFile = [&](const Sha256Maker& maker) {
    std::unique_ptr<plat::Sha256> sha = maker();
    if (!sha) return std::string("no SHA-256");
    if (!files.ReadBlocks(path, [&](std::span<const std::byte> block) {
          sha->Update(block);
          return true;
        }))
      return std::string("not read");
    return sha->FinalHex();
  };
  const std::string own = hashFile(crypto::NewOwnSha256);
  ASSERT_EQ(own.size(), 64U);
  EXPECT_EQ(hashFile(make), own);
  EXPECT_EQ(DigestOf(make, content, 1000003), own);
  content[content.size() / 2] ^= 1;
  EXPECT_NE(DigestOf(make, content, 1 << 16), own) << "one bit changed";
}

}  // namespace brek::test
