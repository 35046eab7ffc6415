#include "app/web_address.h"

namespace brek {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsWebAddress(std::string_view url) {
  const std::string_view rest = StartsWithNoCase(url, "https://")  ? url.substr(8)
                                : StartsWithNoCase(url, "http://") ? url.substr(7)
                                                                   : std::string_view{};
  // A host must follow the scheme.
  return !rest.empty() && rest.front() != '/';
}

}  // namespace brek
