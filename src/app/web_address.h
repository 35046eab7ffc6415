#pragma once
// The one rule for addresses that come from outside (a page's new window, a
// login page's game address, another program's link command) before the
// client acts on them: opens them in the system's browser or in a tab.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brek {

// Whether text is a web address the client may act on: the scheme http or
// https (any letter case), "://", a host, an optional port, then nothing or a
// path, query or fragment.
// - The host is a DNS name (labels of letters, digits and inner hyphens, at
//   most 63 bytes each and 253 in all, one final dot allowed; labels in other
//   scripts are allowed and reach the shell in their ASCII form, but no
//   character that IDNA removes, such as the soft hyphen), a
//   dotted-decimal IPv4 address without leading zeros, or a bracketed IPv6
//   address. A name whose last label is a number is no name: browsers read it
//   as an IPv4 address in another notation.
// - No user name or password before the host.
// - The port, when a ":" follows the host, is 1 to 65535 in decimal.
// - The text is valid UTF-8 without whitespace or control characters, and
//   without the ASCII characters an address never holds unencoded
//   ("\"<>\\^`{|}"); a "%" starts two hex digits.
bool IsWebAddress(std::string_view url);

// The address with every byte outside printable ASCII in the path, query and
// fragment percent-encoded, so that no conversion to a code page can change
// it. The host is left as it is (a backend converts a host in another script
// to its ASCII form). Meant for an address that passed IsWebAddress.
std::string PercentEncodeNonAscii(std::string_view url);

// The form of a web address handed to the system's shell: printable ASCII
// only, so that no conversion to a code page can change it after the checks.
// Bytes beyond ASCII after the host are percent-encoded, and a host in
// another script goes through hostToAscii (the system's IDNA conversion).
// Nothing when the address fails IsWebAddress, or the host has no ASCII form
// that is the same name: a DNS name with as many labels, its ASCII labels
// unchanged and each other label in its "xn--" form (compatibility forms
// that IDNA turns into "?", "/", "." or a number are refused here).
using HostToAsciiFn = std::function<std::optional<std::string>(std::string_view host)>;
std::optional<std::string> ShellAddress(std::string_view url, const HostToAsciiFn& hostToAscii);

// The host of an address that passed IsWebAddress, as it stands in the text
// (an IPv6 address with its brackets), without the port.
std::string_view HostOf(std::string_view url);

}  // namespace brek
