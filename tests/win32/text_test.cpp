// Conversions to the ANSI code page never use look-alikes, and addresses
// reach the shell in ASCII. Code pages are named where the case needs one
// other than the test prefix's (936).
#include "backend/win32/text.h"

#include <gtest/gtest.h>

#include "backend/win32/win.h"

#include <filesystem>
#include <optional>
#include <string>

#include "backend/win32/win_file_service.h"
#include "fakes/test_files.h"

namespace brek::test {
namespace {

constexpr unsigned kWestern = 1252;
constexpr unsigned kChinese = 936;

struct ConversionCase {
  const char* name;
  const char* utf8;
  unsigned codePage;
  std::optional<std::string> exact;
};

TEST(AnsiConversion, HasAnExactFormOrNone) {
  const ConversionCase cases[] = {
      {"Ascii", "http://h/x", kWestern, "http://h/x"},
      {"WesternLetter", "caf\xc3\xa9", kWestern, "caf\xe9"},
      {"ChineseOnChinese", "\xe6\x9b\xb4\xe6\x96\xb0", kChinese, "\xb8\xfc\xd0\xc2"},
      // Best fit would give '"', '\\', '/' and 'A'.
      {"FullWidthQuotationMark",
       "a\xef\xbc\x82"
       "b",
       kWestern, std::nullopt},
      {"FullWidthReverseSolidus",
       "a\xef\xbc\xbc"
       "b",
       kWestern, std::nullopt},
      {"FullWidthSolidus",
       "a\xef\xbc\x8f"
       "b",
       kWestern, std::nullopt},
      {"FullWidthLetter", "\xef\xbc\xa1", kWestern, std::nullopt},
      {"ChineseOnWestern", "\xe6\x9b\xb4", kWestern, std::nullopt},
      // On the Chinese code page the full-width forms are characters of their own.
      {"FullWidthQuotationMarkOnChinese", "\xef\xbc\x82", kChinese, "\xa3\xa2"},
      {"ThaiOnChinese", "\xe0\xb8\x81", kChinese, std::nullopt},
      {"NotUtf8", "a\xff", kWestern, std::nullopt},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(win32::Utf8ToAnsiExact(c.utf8, c.codePage), c.exact);
    // The form for display never holds a look-alike either.
    const std::string shown = win32::Utf8ToAnsi(c.utf8, c.codePage);
    if (c.exact) {
      EXPECT_EQ(shown, *c.exact);
    } else {
      EXPECT_EQ(shown.find_first_of("\"\\/A"), std::string::npos) << shown;
    }
  }
}

TEST(ShellAddressOf, IsAsciiWithTheHostInItsAsciiFormAndEveryOtherBytePercentEncoded) {
  EXPECT_EQ(win32::ShellAddressOf("http://127.0.0.1:18733/x?q=\xef\xbc\x82&r=1"),
            "http://127.0.0.1:18733/x?q=%EF%BC%82&r=1");
  // The system's IDNA conversion, as Windows itself does it.
  EXPECT_EQ(win32::ShellAddressOf("https://\xe4\xbe\x8b\xe5\xad\x90.\xe6\xb5\x8b\xe8\xaf\x95/\xe8\xb7\xaf"),
            "https://xn--fsqu00a.xn--0zwm56d/%E8%B7%AF");
  EXPECT_EQ(win32::ShellAddressOf("file:///c:/windows/notepad.exe"), std::nullopt);
  EXPECT_EQ(win32::ShellAddressOf("http://h/\"x"), std::nullopt);
}

// Compatibility forms that an IDNA conversion turns into "?", "#", "@", ":",
// "." or a dotted number never reach the shell as another host.
TEST(ShellAddressOf, AHostWhoseAsciiFormIsAnotherNameIsRefused) {
  const char* const hostile[] = {
      "http://evil.example\xef\xb9\x96.good.example/",  // U+FE56 small question mark
      "http://evil\xef\xb9\x9fx.example/",              // U+FE5F small number sign
      "http://a\xef\xb9\xab"
      "b.example/",  // U+FE6B small commercial at
      "http://a\xef\xb8\x93"
      "80.example/",  // U+FE13 presentation form for vertical colon
      "http://a\xef\xb9\x92"
      "b.example/",  // U+FE52 small full stop
      // Circled digits and letters: 0x7f00001.
      "http://"
      "\xe2\x93\xaa\xe2\x93\xa7\xe2\x91\xa6\xe2\x93\x95\xe2\x93\xaa\xe2\x93\xaa\xe2\x93\xaa\xe2\x93\xaa\xe2"
      "\x91\xa0/",
      "http://\xe2\x82\x81\xe2\x82\x82\xe2\x82\x87.\xe2\x82\x80.\xe2\x82\x80.\xe2\x82\x81/",  // subscripts
      "http://ex\xc2\xad"
      "ample.com/",                    // a soft hyphen vanishes
      "http://\xef\xac\x81.example/",  // a ligature becomes "fi"
  };
  for (const char* url : hostile) EXPECT_EQ(win32::ShellAddressOf(url), std::nullopt) << url;
  EXPECT_EQ(win32::ShellAddressOf("https://\xc3\x89.EXAMPLE:8443/"), "https://xn--9ca.example:8443/");
}

TEST(WinFileServiceNames, ANameWithoutAnExactFormIsRefusedAndNothingIsCreated) {
  TempDir dir;
  win32::WinFileService files;
  std::string error;
  // Thai has no form in the test prefix's code page 936.
  auto staged = files.Stage(dir.Path() + "\\\xe0\xb8\x81.txt", {}, error);
  EXPECT_FALSE(staged);
  EXPECT_NE(error.find("ANSI code page"), std::string::npos) << error;
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
}  // namespace brek::test
