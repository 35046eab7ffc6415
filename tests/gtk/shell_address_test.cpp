// The address handed to the desktop's handler, with GLib's own IDNA
// conversion: compatibility forms that it turns into "?", "#", "/", "@",
// ":", "." or a dotted number never reach the handler as another host.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "backend/gtk/gtk_app.h"

namespace brek::test {
namespace {

TEST(GtkShellAddress, AHostThatGlibTurnsIntoAnotherNameIsRefused) {
  const char* const hostile[] = {
      "http://evil.example\xef\xb9\x96.good.example/",  // U+FE56 small question mark
      "http://evil\xef\xb9\x9fx.example/",              // U+FE5F small number sign
      "http://a\xef\xb9\xab"
      "b.example/",  // U+FE6B small commercial at
      "http://a\xef\xb8\x93"
      "80.example/",  // U+FE13 presentation form for vertical colon
      "http://a\xef\xb9\x92"
      "b.example/",  // U+FE52 small full stop
      "http://a\xe2\x81\x84"
      "b\xef\xbc\x8f"
      "c.example/",  // U+FF0F full-width solidus
      // Circled digits and letters: 0x7f00001, an address in hexadecimal.
      "http://"
      "\xe2\x93\xaa\xe2\x93\xa7\xe2\x91\xa6\xe2\x93\x95\xe2\x93\xaa\xe2\x93\xaa\xe2\x93\xaa\xe2\x93\xaa\xe2"
      "\x91\xa0/",
      "http://\xe2\x82\x81\xe2\x82\x82\xe2\x82\x87.\xe2\x82\x80.\xe2\x82\x80.\xe2\x82\x81/",  // subscripts
      "http://\xe2\x91\xa0.\xe2\x91\xa1.\xe2\x91\xa2.\xe2\x91\xa3/",                          // 1.2.3.4
      "http://ex\xc2\xad"
      "ample.com/",                     // a soft hyphen vanishes
      "http://\xc3\xa9x\xc2\xad.com/",  // ... in a label that stays in another script
      "http://\xef\xac\x81.example/",   // a ligature becomes "fi"
  };
  for (const char* url : hostile) EXPECT_EQ(gtk::ShellAddressOf(url), std::nullopt) << url;
}

TEST(GtkShellAddress, ANameInAnotherScriptReachesTheHandlerInItsAsciiForm) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"http://\xe4\xbe\x8b\xe5\xad\x90.\xe6\xb5\x8b\xe8\xaf\x95/\xe8\xb7\xaf",
       "http://xn--fsqu00a.xn--0zwm56d/%E8%B7%AF"},
      {"https://\xc3\x89.EXAMPLE:8443/?q=\xc3\xa9", "https://xn--9ca.example:8443/?q=%C3%A9"},
      {"http://stra\xc3\x9f"
       "e.example/",
       "http://xn--strae-oqa.example/"},
      {"http://127.0.0.1:18732/game/", "http://127.0.0.1:18732/game/"},
  };
  for (const auto& c : cases) EXPECT_EQ(gtk::ShellAddressOf(c.in), std::optional<std::string>(c.out)) << c.in;
}

}  // namespace
}  // namespace brek::test
