#pragma once
// The update manifest as the client and the updater accept it: read from
// the temporary folder with its detached signature, verified with
// UpdatePublicKey, and signed no earlier than the running program's own
// release. The signing time is the "timestamp:<seconds>" that minisign puts
// at the start of the trusted comment, which the signature's global part
// covers, so nobody without the key can change it. A genuine manifest of an
// older release, replayed by whoever stands between the player and the
// server, is therefore refused; a publisher who goes back to an older
// version signs a new manifest naming it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace brek {

// Far above any real manifest; a larger file is neither downloaded nor read.
inline constexpr std::uint64_t kManifestLimit = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kSignatureLimit = std::uint64_t{1} << 14;

// The signing time of a trusted comment in minisign's own form: it starts
// with "timestamp:" and decimal digits that end at a tab or at the end of
// the comment. Nothing for any other comment or a number beyond 64 bits.
std::optional<std::int64_t> SigningTime(std::string_view trustedComment);

enum class ManifestProof {
  Missing,     // no readable manifest or no readable signature
  Unverified,  // the signature does not verify, or carries no signing time
  Replayed,    // genuine, but signed before this program's release
  Proven,
};

struct SignedManifest {
  ManifestProof proof = ManifestProof::Missing;
  std::vector<std::byte> text;  // the manifest's bytes when proven
};

// Reads and proves the manifest at manifestPath with its signature at
// signaturePath against releaseTime (the program's own, GetVersion). Every
// refusal logs one line, starting with who.
SignedManifest ReadSignedManifest(const plat::Services& services, const std::string& manifestPath,
                                  const std::string& signaturePath, std::int64_t releaseTime,
                                  std::string_view who);

}  // namespace brek
