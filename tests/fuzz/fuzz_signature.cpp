// The signature check with any signature file, or any data under the real
// signatures. Nobody holds the fixture's secret key, so nothing may verify
// but the two signatures it made, of the data it signed: a second encoding
// of either (another S, other line ends than minisign's, other bytes around
// the base64) counts as a forgery.
#include <string>

#include "backend/common/minisign_verifier.h"
#include "common/minisign_fixture.h"
#include "fuzz_check.h"

namespace {

using brek::test::kFixtureKey;
using brek::test::kLegacy;
using brek::test::kPrehashed;
using brek::test::kSigned;

// The bytes a base64 text stands for, trailing bits ignored as minisign
// ignores them; nothing for any other character.
std::string Decoded(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    const std::size_t v = kAlphabet.find(c);
    if (v == std::string_view::npos) return "not base64";
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xff));
    }
  }
  return out;
}

// The lines without their line ends (LF, or CR LF).
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines = brek::fuzz::Lines(text);
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (auto& line : lines)
    if (line.ends_with('\r')) line.remove_suffix(1);
  return lines;
}

// Whether a file carries one of the genuine signatures: the same trusted
// comment and the same bytes in both signature lines.
bool IsGenuine(std::string_view file) {
  const auto lines = LinesOf(file);
  if (lines.size() != 4) return false;
  for (const std::string& genuine : {kPrehashed, kLegacy}) {
    const auto g = LinesOf(genuine);
    if (lines[2] == g[2] && Decoded(lines[1]) == Decoded(g[1]) && Decoded(lines[3]) == Decoded(g[3]))
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static brek::crypto::MinisignVerifier verifier;
  const std::string_view rest = brek::fuzz::Text(data + 1, size - 1);
  std::string why;
  if (data[0] & 1) {
    // Any data under the real signature.
    const bool valid =
        verifier
            .VerifyMinisign(kFixtureKey, {reinterpret_cast<const std::byte*>(rest.data()), rest.size()},
                            kPrehashed, why)
            .has_value();
    FUZZ_CHECK(valid == (rest == kSigned));
    FUZZ_CHECK(valid == why.empty());
    return 0;
  }
  const bool valid =
      verifier
          .VerifyMinisign(kFixtureKey, {reinterpret_cast<const std::byte*>(kSigned.data()), kSigned.size()},
                          rest, why)
          .has_value();
  FUZZ_CHECK(valid == why.empty());
  if (valid) FUZZ_CHECK(IsGenuine(rest));
  return 0;
}
