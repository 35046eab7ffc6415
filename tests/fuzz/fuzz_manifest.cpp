// The manifest parser with any bytes: lines never hold a line end, every
// file's name is its address after the last "/", and the manifest written
// back with CR LF reads the same.
#include <string>

#include "app/manifest.h"
#include "fuzz_check.h"

namespace {

bool Same(const brek::Manifest& a, const brek::Manifest& b) {
  if (a.version != b.version || a.files.size() != b.files.size()) return false;
  for (std::size_t i = 0; i < a.files.size(); ++i) {
    const auto& x = a.files[i];
    const auto& y = b.files[i];
    if (x.address != y.address || x.name != y.name || x.sha256 != y.sha256) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = brek::fuzz::Text(data, size);
  const brek::Manifest manifest = brek::ParseManifest(text);
  const auto lines = brek::ManifestLines(text);
  std::string rewritten;
  for (std::string_view line : lines) {
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
    rewritten.append(line).append("\r\n");
  }
  FUZZ_CHECK(manifest.files.size() <= lines.size());
  if (manifest.version) {
    FUZZ_CHECK(manifest.version->find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(manifest.version->empty() ||
               (manifest.version->front() != ' ' && manifest.version->back() != ' '));
  }
  for (const brek::ManifestFile& f : manifest.files) {
    FUZZ_CHECK(f.address.find('|') == std::string::npos);
    FUZZ_CHECK(f.name == f.address.substr(f.address.rfind('/') + 1));
    FUZZ_CHECK(f.sha256.find('|') == std::string::npos);
  }
  FUZZ_CHECK(Same(brek::ParseManifest(rewritten), manifest));
  return 0;
}
