// The one address rule for text from outside, and the ASCII form of an
// address handed to the shell.
#include "app/web_address.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brek {
namespace {

struct AddressCase {
  std::string url;
  bool web;
};

std::string Repeat(char c, std::size_t n) {
  return std::string(n, c);
}

TEST(IsWebAddress, TakesOnlyHttpAndHttpsWithAValidHostAndPort) {
  const std::string label63 = Repeat('a', 63);
  const std::string name253 = label63 + "." + label63 + "." + label63 + "." + Repeat('b', 61);
  const AddressCase cases[] = {
      // What games and portals use.
      {"http://127.0.0.1:18732/game/?account=aldric", true},
      {"https://www.example.com", true},
      {"HTTP://Example.COM/Path?q=1#frag", true},
      {"http://h", true},
      {"http://h/", true},
      {"http://h?x", true},
      {"http://h#x", true},
      {"http://example.com./", true},
      {"http://a-b.c-d.example/x", true},
      {"http://xn--fiqs8s.example/", true},
      {"http://例子.测试/路径?查询=值", true},
      {"http://h/a%20b%2Fc", true},
      {"http://h:1/", true},
      {"http://h:65535/", true},
      {"http://[::1]/", true},
      {"http://[::1]:8080/x", true},
      {"http://[2001:db8::8a2e:370:7334]/", true},
      {"http://[1:2:3:4:5:6:7:8]/", true},
      {"http://[::ffff:192.0.2.1]/", true},
      {"http://0.0.0.0/", true},
      {"http://255.255.255.255/", true},
      {"http://" + name253 + "/", true},
      {"http://" + label63 + ".com/", true},
      // Other schemes, and no scheme.
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://h/", false},
      {"about:blank", false},
      {"mailto:a@b", false},
      {"\\\\server\\share", false},
      {"C:\\Windows\\notepad.exe", false},
      {"httpx://h/", false},
      {"http:/h", false},
      {"http:h", false},
      {"", false},
      // No valid host.
      {"http://", false},
      {"http:///x", false},
      {"http://@", false},
      {"http://@h/", false},
      {"http://user:pass@h/", false},
      {"http://good.example@evil.example/", false},
      {"http://:80/", false},
      {"http://?x", false},
      {"http://#x", false},
      {"http://.", false},
      {"http://..", false},
      {"http://h../", false},
      {"http://.h/", false},
      {"http://a..b/", false},
      {"http://-h/", false},
      {"http://h-/", false},
      {"http://a_b/", false},
      {"http://a%62c/", false},
      {"http://a!b/", false},
      {"http://" + Repeat('a', 64) + ".com/", false},
      {"http://" + name253 + "b/", false},
      // A number as the last label: browsers read other IPv4 notations.
      {"http://1.2.3/", false},
      {"http://256.1.1.1/", false},
      {"http://01.2.3.4/", false},
      {"http://1.2.3.4.5/", false},
      {"http://0x7f.1/", false},
      {"http://2130706433/", false},
      {"http://example.123/", false},
      // IPv6 literals.
      {"http://[/", false},
      {"http://[]/", false},
      {"http://[::1/", false},
      {"http://::1/", false},
      {"http://[::1]x/", false},
      {"http://[:1]/", false},
      {"http://[1:::2]/", false},
      {"http://[1::2::3]/", false},
      {"http://[12345::]/", false},
      {"http://[1:2:3:4:5:6:7:8:9]/", false},
      {"http://[1:2:3:4:5:6:7]/", false},
      {"http://[g::1]/", false},
      {"http://[fe80::1%25eth0]/", false},
      {"http://[1.2.3.4::]/", false},
      // Ports.
      {"http://h:/", false},
      {"http://h:x", false},
      {"http://h:0/", false},
      {"http://h:65536/", false},
      {"http://h:123456/", false},
      {"http://h:-1/", false},
      {"http://h:80:80/", false},
      {"http://[::1]:/", false},
      // Whitespace, controls and what an address never holds unencoded.
      {"http://a b", false},
      {"http://h/a b", false},
      {" http://h/", false},
      {"http://h/\t", false},
      {"http://h/\r\nX: y", false},
      {std::string("http://h/\0x", 10), false},
      {"http://h/\x7f", false},
      {"http://h/\xc2\x85", false},      // U+0085, next line
      {"http://h/\xc2\xa0", false},      // U+00A0, no-break space
      {"http://h/\xe3\x80\x80", false},  // U+3000, ideographic space
      {"http://h/\xe2\x80\xae", false},  // U+202E, right-to-left override
      {"http://h/\xe2\x80\x8b", false},  // U+200B, zero width space
      {"http://h/\xef\xbb\xbf", false},  // U+FEFF
      {"http://h/\"x\"", false},
      {"http://h/x\" --flag", false},
      {"http://h/<script>", false},
      {"http://h\\@evil/", false},
      {"http://h/a\\b", false},
      {"http://h/{x}", false},
      {"http://h/a|b", false},
      {"http://h/^", false},
      {"http://h/`", false},
      {"http://h/%", false},
      {"http://h/%2", false},
      {"http://h/%zz", false},
      // Not UTF-8.
      {"http://h/\xff", false},
      {"http://h/\xc0\xaf", false},      // an overlong "/"
      {"http://h/\xed\xa0\x80", false},  // a surrogate
      {"http://h/\xe4\xbd", false},      // cut short
      {"http://\xe4\xbd/", false},
      // Full-width forms that IDNA turns into ASCII, in the host.
      {"http://evil\xef\xbc\x8e"
       "example/",
       false},  // U+FF0E, full-width full stop
      {"http://evil\xe3\x80\x82"
       "example/",
       false},                                     // U+3002, ideographic full stop
      {"http://\xef\xbd\x85vil.example/", false},  // U+FF45, full-width e
  };
  for (const AddressCase& c : cases) EXPECT_EQ(IsWebAddress(c.url), c.web) << c.url;
}

TEST(HostOf, IsTheHostWithoutPortAndWithIpv6Brackets) {
  EXPECT_EQ(HostOf("http://h"), "h");
  EXPECT_EQ(HostOf("http://h:80/x:y"), "h");
  EXPECT_EQ(HostOf("https://例子.测试?q"), "例子.测试");
  EXPECT_EQ(HostOf("http://[::1]:8080/"), "[::1]");
  EXPECT_EQ(HostOf("HTTP://H#x"), "H");
}

TEST(PercentEncodeNonAscii, EncodesEveryByteBeyondAsciiAfterTheHostOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"http://h/path?q=1#f", "http://h/path?q=1#f"},
      {"http://h/%41", "http://h/%41"},
      {"http://h/\xe8\xb7\xaf", "http://h/%E8%B7%AF"},
      {"http://h:80/?\xc3\xa9#\xc3\xa9", "http://h:80/?%C3%A9#%C3%A9"},
      {"http://h?\xef\xbc\x82", "http://h?%EF%BC%82"},  // U+FF02, full-width quotation mark
      {"http://\xe4\xbe\x8b/\xe4\xbe\x8b", "http://\xe4\xbe\x8b/%E4%BE%8B"},
  };
  for (const auto& c : cases) EXPECT_EQ(PercentEncodeNonAscii(c.in), c.out) << c.in;
}

TEST(ShellAddress, IsPrintableAsciiWithTheHostThroughTheSystemsConversion) {
  std::vector<std::string> asked;
  const HostToAsciiFn idna = [&](std::string_view host) -> std::optional<std::string> {
    asked.emplace_back(host);
    if (host == "\xe4\xbe\x8b\xe5\xad\x90.\xe6\xb5\x8b\xe8\xaf\x95") return "xn--fsqu00a.xn--0zwm56d";
    if (host == "bad.\xe4\xbe\x8b") return "bad host";  // a conversion that went wrong
    return std::nullopt;
  };
  const struct {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"http://h/x?y=1", "http://h/x?y=1"},
      {"http://h/?q=\xef\xbc\x82", "http://h/?q=%EF%BC%82"},  // U+FF02 never becomes '"'
      {"http://h/\xef\xbc\xbc", "http://h/%EF%BC%BC"},        // U+FF3C never becomes '\\'
      {"https://\xe4\xbe\x8b\xe5\xad\x90.\xe6\xb5\x8b\xe8\xaf\x95:8080/\xe8\xb7\xaf",
       "https://xn--fsqu00a.xn--0zwm56d:8080/%E8%B7%AF"},
      {"http://bad.\xe4\xbe\x8b/", std::nullopt},
      {"http://\xe6\x97\xa0.example/", std::nullopt},  // no ASCII form
      {"http://h/\"", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellAddress(c.in, idna), c.out) << c.in;
  // Only hosts in another script are converted.
  EXPECT_EQ(asked, (std::vector<std::string>{"\xe4\xbe\x8b\xe5\xad\x90.\xe6\xb5\x8b\xe8\xaf\x95",
                                             "bad.\xe4\xbe\x8b", "\xe6\x97\xa0.example"}));
}

// What an IDNA conversion gives for compatibility forms (the answers of
// GLib's g_hostname_to_ascii): the whole address would pass again, but the
// host it names is another one.
TEST(ShellAddress, RefusesAHostWhoseAsciiFormIsAnotherName) {
  const std::map<std::string, std::string> idna = {
      {"evil.example\xef\xb9\x96.good.example", "evil.example?.good.example"},  // U+FE56
      {"evil\xef\xb9\x9fx.example", "evil#x.example"},                          // U+FE5F
      {"a\xef\xbc\x8f"
       "c.example",
       "a/c.example"},  // U+FF0F
      {"a\xef\xb9\xab"
       "b.example",
       "a@b.example"},  // U+FE6B
      {"a\xef\xb8\x93"
       "80.example",
       "a:80.example"},  // U+FE13
      {"a\xef\xb9\x92"
       "b.example",
       "a.b.example"},  // U+FE52, small full stop
      {"\xe2\x93\xaa\xe2\x93\xa7\xe2\x91\xa6\xe2\x93\x95\xe2\x93\xaa\xe2\x93\xaa\xe2\x93\xaa\xe2\x93\xaa\xe2"
       "\x91\xa0",
       "0x7f00001"},  // circled digits and letters
      {"\xe2\x82\x81\xe2\x82\x82\xe2\x82\x87.\xe2\x82\x80.\xe2\x82\x80.\xe2\x82\x81",
       "127.0.0.1"},  // subscripts
      {"\xe2\x91\xa0.\xe2\x91\xa1.\xe2\x91\xa2.\xe2\x91\xa3", "1.2.3.4"},
      {"\xef\xac\x81.example", "fi.example"},  // a ligature turns into plain letters
      {"\xc3\xa9.example", "xn--9ca.example"},
      {"\xc3\x89.EXAMPLE", "xn--9ca.example"},   // ASCII labels only change case
      {"\xc3\xa9.other", "xn--9ca.example"},     // ... never their letters
      {"\xc3\xa9.example.", "xn--9ca.example"},  // the final dot kept
      {"\xe4\xbe\x8b.\xe6\xb5\x8b", "xn--fsq"},  // labels lost
  };
  const HostToAsciiFn convert = [&](std::string_view host) -> std::optional<std::string> {
    const auto it = idna.find(std::string(host));
    if (it == idna.end()) return std::nullopt;
    return it->second;
  };
  const struct {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"http://evil.example\xef\xb9\x96.good.example/", std::nullopt},
      {"http://evil\xef\xb9\x9fx.example/", std::nullopt},
      {"http://a\xef\xbc\x8f"
       "c.example/",
       std::nullopt},
      {"http://a\xef\xb9\xab"
       "b.example/",
       std::nullopt},
      {"http://a\xef\xb8\x93"
       "80.example/",
       std::nullopt},
      {"http://a\xef\xb9\x92"
       "b.example/",
       std::nullopt},
      {"http://"
       "\xe2\x93\xaa\xe2\x93\xa7\xe2\x91\xa6\xe2\x93\x95\xe2\x93\xaa\xe2\x93\xaa\xe2\x93\xaa\xe2\x93\xaa\xe2"
       "\x91\xa0/",
       std::nullopt},
      {"http://\xe2\x82\x81\xe2\x82\x82\xe2\x82\x87.\xe2\x82\x80.\xe2\x82\x80.\xe2\x82\x81/", std::nullopt},
      {"http://\xe2\x91\xa0.\xe2\x91\xa1.\xe2\x91\xa2.\xe2\x91\xa3:80/", std::nullopt},
      {"http://\xef\xac\x81.example/", std::nullopt},
      {"http://\xc3\xa9.other/", std::nullopt},
      {"http://\xc3\xa9.example./", std::nullopt},
      {"http://\xe4\xbe\x8b.\xe6\xb5\x8b/", std::nullopt},
      // Names that are the same name in ASCII.
      {"http://\xc3\xa9.example/x?\xc3\xa9", "http://xn--9ca.example/x?%C3%A9"},
      {"https://\xc3\x89.EXAMPLE:8443/", "https://xn--9ca.example:8443/"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellAddress(c.in, convert), c.out) << c.in;
}

TEST(IsWebAddress, RefusesAHostWithACharacterThatIdnaRemoves) {
  const AddressCase cases[] = {
      {"http://ex\xc2\xad"
       "ample.com/",
       false},                                   // soft hyphen
      {"http://\xc3\xa9x\xc2\xad.com/", false},  // ... in a label that stays in another script
      {"http://a\xcd\x8f"
       "b.example/",
       false},  // combining grapheme joiner
      {"http://a\xe1\xa0\x8b"
       "b.example/",
       false},                                                  // Mongolian variation selector
      {"http://\xe4\xbe\x8b\xef\xb8\x8f.example/", false},      // variation selector 16
      {"http://\xe4\xbe\x8b\xf3\xa0\x84\x80.example/", false},  // variation selector 17
      {"http://h/ex\xc2\xad"
       "ample",
       true},  // after the host it is only text
      {"http://\xc3\xa9x.com/", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.url), c.web) << c.url;
}

}  // namespace
}  // namespace brek
