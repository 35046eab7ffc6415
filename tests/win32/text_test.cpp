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
