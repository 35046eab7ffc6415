#include "app/web_address.h"

#include <cstdint>
#include <optional>

#include "app/utf8.h"

namespace brek {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHex(char c) {
  return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f');
}
bool IsAlnum(char c) {
  return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'z');
}

// The length of the scheme with its "://", or 0 when it is neither http nor https.
std::size_t SchemeLength(std::string_view url) {
  for (std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
    if (url.size() < scheme.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size() && same; ++i) same = Lower(url[i]) == scheme[i];
    if (same) return scheme.size();
  }
  return 0;
}

// Whitespace and control characters of Unicode, and the invisible marks
// that make two addresses look alike.
bool IsSpaceOrControl(char32_t cp) {
  if (cp <= 0x20 || (cp >= 0x7F && cp <= 0xA0)) return true;
  switch (cp) {
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      break;
  }
  return (cp >= 0x2000 && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F);
}

bool IsNeverUnencoded(char c) {
  return std::string_view("\"<>\\^`{|}").find(c) != std::string_view::npos;
}

// Characters that IDNA maps to ASCII: in a host they would change its
// labels after the rule has looked at them.
bool MapsToAscii(char32_t cp) {
  return cp == 0x3002 || cp == 0xFF61 || (cp >= 0xFF01 && cp <= 0xFF5E);
}

// Characters that IDNA removes from a name (the soft hyphen, joiners,
// variation selectors): the name shown and the name reached would differ.
bool VanishesInIdna(char32_t cp) {
  return cp == 0x00AD || cp == 0x034F || cp == 0x1806 || (cp >= 0x180B && cp <= 0x180F) ||
         (cp >= 0x200B && cp <= 0x200D) || cp == 0x2060 || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF ||
         (cp >= 0xE0100 && cp <= 0xE01EF);
}

// A decimal number of 1 to 3 digits, 0 to 255, without leading zeros.
bool IsOctet(std::string_view s) {
  if (s.empty() || s.size() > 3) return false;
  for (char c : s)
    if (!IsDigit(c)) return false;
  if (s.size() > 1 && s[0] == '0') return false;
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v <= 255;
}

bool IsIpv4(std::string_view s) {
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = s.find('.');
    if ((part < 3) != (dot != std::string_view::npos)) return false;
    if (!IsOctet(s.substr(0, dot))) return false;
    s = part < 3 ? s.substr(dot + 1) : std::string_view{};
  }
  return true;
}

// RFC 4291's text form: eight groups of up to four hex digits, one "::" for
// a run of zero groups, the last two groups optionally as an IPv4 address.
bool IsIpv6(std::string_view s) {
  int groups = 0;
  bool gap = false;
  if (s.starts_with("::")) {
    gap = true;
    s.remove_prefix(2);
    if (s.empty()) return true;
  } else if (s.starts_with(":")) {
    return false;
  }
  while (true) {
    const std::size_t colon = s.find(':');
    const std::string_view group = s.substr(0, colon);
    if (colon == std::string_view::npos && group.find('.') != std::string_view::npos) {
      if (!IsIpv4(group)) return false;
      groups += 2;
      break;
    }
    if (group.empty() || group.size() > 4) return false;
    for (char c : group)
      if (!IsHex(c)) return false;
    ++groups;
    if (colon == std::string_view::npos) break;
    s.remove_prefix(colon + 1);
    if (s.starts_with(":")) {
      if (gap) return false;
      gap = true;
      s.remove_prefix(1);
      if (s.empty()) break;
    } else if (s.empty()) {
      return false;  // a single trailing ":"
    }
  }
  return gap ? groups < 8 : groups == 8;
}

// What WHATWG's host parser takes for a number: then the host is an IPv4
// address in some notation, never a name.
bool IsNumericLabel(std::string_view label) {
  if (label.empty()) return false;
  if (label.size() >= 2 && label[0] == '0' && Lower(label[1]) == 'x') {
    for (char c : label.substr(2))
      if (!IsHex(c)) return false;
    return true;
  }
  for (char c : label)
    if (!IsDigit(c)) return false;
  return true;
}

bool IsDnsName(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty() || host.size() > 253) return false;
  std::string_view last;
  while (true) {
    const std::size_t dot = host.find('.');
    const std::string_view label = host.substr(0, dot);
    if (label.empty() || label.size() > 63) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    for (std::size_t i = 0; i < label.size();) {
      const char c = label[i];
      if (static_cast<unsigned char>(c) >= 0x80) {
        const std::optional<char32_t> cp = DecodeUtf8(label, i);
        if (!cp || IsSpaceOrControl(*cp) || MapsToAscii(*cp) || VanishesInIdna(*cp)) return false;
        continue;
      }
      if (!IsAlnum(c) && c != '-') return false;
      ++i;
    }
    last = label;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return !IsNumericLabel(last);
}

bool IsHost(std::string_view host) {
  if (host.starts_with('[')) return host.ends_with(']') && IsIpv6(host.substr(1, host.size() - 2));
  return IsIpv4(host) || IsDnsName(host);
}

bool IsPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  std::uint32_t v = 0;
  for (char c : port) {
    if (!IsDigit(c)) return false;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return v >= 1 && v <= 65535;
}

// The authority's end: the first "/", "?" or "#" after the scheme.
std::size_t AuthorityEnd(std::string_view url, std::size_t start) {
  const std::size_t end = url.find_first_of("/?#", start);
  return end == std::string_view::npos ? url.size() : end;
}

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Whether the system's ASCII form of a name in another script is the same
// name: a name again, with as many labels, every ASCII label as it was and
// every other one in its "xn--" form. A compatibility form that became "?",
// "/", "." or digits, or a label whose characters vanished, changes that.
bool SameStructure(std::string_view host, std::string_view converted) {
  if (!IsAscii(converted) || !IsDnsName(converted)) return false;
  while (true) {
    const std::size_t dot = host.find('.'), dot2 = converted.find('.');
    if ((dot == std::string_view::npos) != (dot2 == std::string_view::npos)) return false;
    const std::string_view label = host.substr(0, dot), label2 = converted.substr(0, dot2);
    if (IsAscii(label) ? !SameIgnoringCase(label, label2) : !SameIgnoringCase(label2.substr(0, 4), "xn--"))
      return false;
    if (dot == std::string_view::npos) return true;
    host.remove_prefix(dot + 1);
    converted.remove_prefix(dot2 + 1);
  }
}

}  // namespace

bool IsWebAddress(std::string_view url) {
  const std::size_t start = SchemeLength(url);
  if (start == 0) return false;
  // The whole text: valid UTF-8, nothing invisible, nothing an address
  // never holds, every "%" followed by two hex digits.
  for (std::size_t i = 0; i < url.size();) {
    const char c = url[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      const std::optional<char32_t> cp = DecodeUtf8(url, i);
      if (!cp || IsSpaceOrControl(*cp)) return false;
      continue;
    }
    if (IsSpaceOrControl(static_cast<unsigned char>(c)) || IsNeverUnencoded(c)) return false;
    if (c == '%' && (i + 2 >= url.size() || !IsHex(url[i + 1]) || !IsHex(url[i + 2]))) return false;
    ++i;
  }
  const std::size_t end = AuthorityEnd(url, start);
  const std::string_view authority = url.substr(start, end - start);
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  // A ":" after the host (after the "]" of an IPv6 address) starts the port.
  const std::size_t close = authority.starts_with('[') ? authority.find(']') : 0;
  if (close == std::string_view::npos) return false;
  const std::size_t colon = authority.find(':', close);
  if (colon != std::string_view::npos) {
    if (!IsPort(authority.substr(colon + 1))) return false;
    host = authority.substr(0, colon);
  }
  return IsHost(host);
}

std::string_view HostOf(std::string_view url) {
  const std::size_t start = SchemeLength(url);
  const std::string_view authority = url.substr(start, AuthorityEnd(url, start) - start);
  const std::size_t close = authority.starts_with('[') ? authority.find(']') : 0;
  if (close == std::string_view::npos) return authority;
  return authority.substr(0, authority.find(':', close));
}

std::string PercentEncodeNonAscii(std::string_view url) {
  const std::size_t start = SchemeLength(url);
  const std::size_t rest = AuthorityEnd(url, start);
  std::string out(url.substr(0, rest));
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : url.substr(rest)) {
    const auto b = static_cast<unsigned char>(c);
    if (b > 0x20 && b < 0x7F) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}

std::optional<std::string> ShellAddress(std::string_view url, const HostToAsciiFn& hostToAscii) {
  if (!IsWebAddress(url)) return std::nullopt;
  std::string out = PercentEncodeNonAscii(url);
  const std::string_view host = HostOf(out);
  if (!IsAscii(host)) {
    const std::optional<std::string> converted = hostToAscii ? hostToAscii(host) : std::nullopt;
    // The converted host on its own, with the same rule: checking only the
    // whole address again would take a "?" or "/" that the conversion made
    // for the end of the host.
    if (!converted || !SameStructure(host, *converted)) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(host.data() - out.data());
    out.replace(at, host.size(), *converted);
  }
  for (char c : out)
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return std::nullopt;
  // The converted host must still be one the rule accepts.
  if (!IsWebAddress(out)) return std::nullopt;
  return out;
}

}  // namespace brek
