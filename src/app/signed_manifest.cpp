/*
 * Decides whether the downloaded manifest may be used and hands out its bytes only if so.
 * ReadSignedManifest reads both files under their size limits, verifies the signature, then takes
 * the signing time from the trusted comment through SigningTime and compares it with the release
 * time. The first check that fails ends the call with an empty text.
 */
#include "app/signed_manifest.h"

#include <algorithm>
#include <limits>

#include "app/public_data.h"
#include "platform/app.h"
#include "platform/file_service.h"
#include "platform/signature.h"

namespace brek {

std::optional<std::int64_t> SigningTime(std::string_view trustedComment) {
  static constexpr std::string_view kPrefix = "timestamp:";
  if (!trustedComment.starts_with(kPrefix)) return std::nullopt;
  const std::string_view rest = trustedComment.substr(kPrefix.size());
  // Without a tab, find gives npos, the largest size, so min picks the end of the comment.
  const std::size_t end = std::min(rest.find('\t'), rest.size());
  if (end == 0) return std::nullopt;
  std::int64_t seconds = 0;
  for (const char c : rest.substr(0, end)) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Tests before multiplying, since signed overflow is undefined: after 922337203685477580 a
    // digit 7 still fits and gives the largest 64-bit value, while an 8 is refused.
    if (seconds > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    seconds = seconds * 10 + digit;
  }
  return seconds;
}

SignedManifest ReadSignedManifest(const plat::Services& services, const std::string& manifestPath,
                                  const std::string& signaturePath, std::int64_t releaseTime,
                                  std::string_view who) {
  plat::App& app = services.app;
  const std::string prefix = std::string(who) + ": ";
  plat::FileService& files = services.files;
  auto manifest = files.ReadAll(manifestPath, kManifestLimit);
  const auto signature = files.ReadAll(signaturePath, kSignatureLimit);
  if (!manifest || !signature) {
    app.LogEvent(prefix + "no readable manifest with its signature at " + manifestPath);
    return {};
  }
  std::string why;
  const std::optional<std::string> comment = services.signatures.VerifyMinisign(
      UpdatePublicKey, *manifest,
      std::string_view(reinterpret_cast<const char*>(signature->data()), signature->size()), why);
  if (!comment) {
    app.LogEvent(prefix + "the manifest's signature does not verify (" + why + "); it is ignored");
    return {ManifestProof::Unverified, {}};
  }
  const std::optional<std::int64_t> signedAt = SigningTime(*comment);
  if (!signedAt) {
    app.LogEvent(prefix + "the manifest's signature names no signing time (trusted comment \"" + *comment +
                 "\"); it is ignored");
    return {ManifestProof::Unverified, {}};
  }
  // A manifest signed in the very second of the release still passes.
  if (*signedAt < releaseTime) {
    app.LogEvent(prefix + "the manifest was signed at " + std::to_string(*signedAt) +
                 ", before this release (" + std::to_string(releaseTime) +
                 "): an old manifest served again; it is ignored");
    return {ManifestProof::Replayed, {}};
  }
  // The caller gets the same bytes that were verified and need not read the file again, which
  // could have changed since.
  return {ManifestProof::Proven, std::move(*manifest)};
}

}  // namespace brek
