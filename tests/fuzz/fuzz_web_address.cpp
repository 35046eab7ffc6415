// The address rule with any text: what passes is http or https with a host
// and nothing the shell or a code page could read otherwise, its ASCII form
// passes again, and letter case in the scheme changes nothing.
#include <string>

#include "app/web_address.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view url = brek::fuzz::Text(data, size);
  const bool web = brek::IsWebAddress(url);

  std::string flipped(url);
  for (std::size_t i = 0; i < flipped.size() && i < 5; ++i) {
    char& c = flipped[i];
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  FUZZ_CHECK(brek::IsWebAddress(flipped) == web);

  // A conversion that keeps the labels: an ASCII one as it is, any other
  // one as one fixed "xn--" label.
  const brek::HostToAsciiFn idna = [](std::string_view host) {
    std::string out;
    while (true) {
      const std::size_t dot = host.find('.');
      const std::string_view label = host.substr(0, dot);
      out += brek::fuzz::IsPrintableAscii(label) ? std::string(label) : std::string("xn--ds-0la");
      if (dot == std::string_view::npos) break;
      out += '.';
      host.remove_prefix(dot + 1);
    }
    return std::optional<std::string>(out);
  };
  const std::optional<std::string> shell = brek::ShellAddress(url, idna);
  if (!web) {
    FUZZ_CHECK(!shell);
    return 0;
  }
  std::string scheme(url.substr(0, 8));
  for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  FUZZ_CHECK(scheme.starts_with("http://") || scheme.starts_with("https://"));
  for (char c : url) {
    const auto b = static_cast<unsigned char>(c);
    FUZZ_CHECK(b > 0x20 && b != 0x7F);
    FUZZ_CHECK(std::string_view("\"<>\\^`{|}").find(c) == std::string_view::npos);
  }
  const std::string_view host = brek::HostOf(url);
  FUZZ_CHECK(!host.empty());
  FUZZ_CHECK(host.find_first_of("@/?#") == std::string_view::npos);
  if (!shell) {
    // Only a name that its ASCII form makes longer than a name may be
    // refused here: the conversion lengthens labels in another script.
    const std::optional<std::string> converted = idna(host);
    FUZZ_CHECK(converted && !brek::fuzz::IsPrintableAscii(host));
    std::string_view ascii = *converted;
    if (ascii.ends_with('.')) ascii.remove_suffix(1);
    FUZZ_CHECK(ascii.size() > 253);
    return 0;
  }
  FUZZ_CHECK(brek::fuzz::IsPrintableAscii(*shell));
  FUZZ_CHECK(brek::IsWebAddress(*shell));
  FUZZ_CHECK(brek::ShellAddress(*shell, nullptr) == shell);  // already in its final form
  return 0;
}
