// The updater's command line and the file-name rule that keeps every file
// of a release inside the install folder.
#include "updater/updater_rules.h"

#include <gtest/gtest.h>

namespace brek {
namespace {

TEST(UpdaterFileNameTest, OnlyPlainNamesInTheInstallFolderAreAccepted) {
  const char* refused[] = {
      "",
      ".",
      "..",
      "../brekmoor",
      "..\\Brekmoor.exe",
      "sub/file",
      "sub\\file",
      "C:evil.exe",
      "x:y",
      "file.exe:stream",
      "a<b",
      "a>b",
      "a\"b",
      "a|b",
      "what?",
      "all*",
      "tab\there",
      "nl\nhere",
      "del\x7f",
      "CON",
      "con",
      "Con.txt",
      "PRN.log",
      "aux",
      "NUL.tar.gz",
      "COM1",
      "com9.dll",
      "LPT1",
      "lpt5.txt",
      "COM0",
      "CONIN$",
      "conout$",
      "NUL .txt",
      "trailing.",
      "trailing ",
      "brekmoor.exe.",
      "...",
  };
  for (const char* name : refused) EXPECT_TRUE(RefusedFileName(name).has_value()) << "[" << name << "]";
  // A NUL inside the name, which a C string cannot carry.
  EXPECT_TRUE(RefusedFileName(std::string_view("nul\0byte", 8)).has_value());

  const char* accepted[] = {
      "brekmoor", "Brekmoor.exe", "readme.txt", ".hidden",        "a..b",       "CONSOLE",        "COM10",
      "LPT",      "COMA",         "aux_data",   "nul-device.txt", "中文名.pak", "brek2-data.pak", "v1.0.1",
  };
  for (const char* name : accepted) EXPECT_FALSE(RefusedFileName(name).has_value()) << "[" << name << "]";
}

// Windows reserves COM and LPT with the superscripts one to three as well.
TEST(UpdaterFileNameTest, PortNamesWithSuperscriptDigitsAreDeviceNames) {
  const struct {
    const char* name;
    bool refused;
  } cases[] = {
      {"COM\xc2\xb9", true},
      {"com\xc2\xb2.dll", true},
      {"Com\xc2\xb3.tar.gz", true},
      {"LPT\xc2\xb9", true},
      {"lpt\xc2\xb2.txt", true},
      {"LPT\xc2\xb3 .txt", true},
      {"COM\xc2\xb9\xc2\xb9", false},  // two digits: no device
      {"COM\xe2\x81\xb4", false},      // superscript four: Windows reserves only one to three
      {"COM\xe2\x81\xb0.dll", false},  // superscript zero
      {"CON\xc2\xb9", false},
      {"LP\xc2\xb9", false},
      {"\xc2\xb9"
       "COM",
       false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RefusedFileName(c.name).has_value(), c.refused) << "[" << c.name << "]";
}

TEST(UpdaterFileNameTest, ANameThatIsNotUtf8IsRefused) {
  const char* refused[] = {"\xff.dll", "a\xc3", "\xc0\xaf.dll", "\xed\xa0\x80.dll", "\xe9.dll"};
  for (const char* name : refused) EXPECT_TRUE(RefusedFileName(name).has_value()) << "[" << name << "]";
}

// Two names are one file where Windows would open both as one.
TEST(UpdaterFileNameTest, NamesThatDifferOnlyInLetterCaseFoldToOne) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Brekmoor.EXE", "brekmoor.exe", true},
      {"\xc3\xa9.dll", "\xc3\x89.dll", true},          // é, É
      {"\xc3\xbf.pak", "\xc5\xb8.pak", true},          // ÿ, Ÿ (Latin-1 to Latin Extended-A)
      {"\xc5\x93uvre.txt", "\xc5\x92UVRE.TXT", true},  // œ, Œ
      {"\xce\xb1\xce\xb2\xce\xb3.dat", "\xce\x91\xce\x92\xce\x93.DAT", true},  // Greek
      {"\xcf\x82.dat", "\xce\xa3.dat", true},                                  // final sigma
      {"\xd0\xb4\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5", "\xd0\x94\xd0\x90\xd0\x9d\xd0\x9d\xd0\xab\xd0\x95",
       true},
      {"\xd1\x91.txt", "\xd0\x81.txt", true},          // ё, Ё
      {"\xef\xbd\x81.txt", "\xef\xbc\xa1.txt", true},  // full-width a, A
      {"\xe1\xba\xa1.txt", "\xe1\xba\xa0.txt", true},  // ạ, Ạ (Latin Extended Additional)
      {"\xe2\x93\x90.txt", "\xe2\x92\xb6.txt", true},  // circled a, A
      {"\xc7\x86.txt", "\xc7\x84.txt", true},          // dž, DŽ
      {"\xc3\xa9.dll", "e.dll", false},                // an accent is a letter of its own
      {"e\xcc\x81.dll", "\xc3\xa9.dll", false},        // Windows compares units, not forms
      {"\xc3\x9f.txt", "SS.txt", false},               // ß has no one-letter upper case
      {"\xe4\xb8\xad.txt", "\xe4\xb8\xad.TXT", true},
      {"\xf0\x90\x90\xa8.txt", "\xf0\x90\x90\x80.txt", false},  // beyond the BMP: two units each, unfolded
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(RefusedFileName(c.a).has_value()) << c.a;
    ASSERT_FALSE(RefusedFileName(c.b).has_value()) << c.b;
    EXPECT_EQ(FoldedFileName(c.a) == FoldedFileName(c.b), c.same) << "[" << c.a << "] [" << c.b << "]";
  }
  EXPECT_EQ(FoldedFileName("readme.txt"), "README.TXT");
}

TEST(UpdaterCommandLineTest, SplitsWhereTheClientIsInTheFolderAndEndsTheFolderInASeparator) {
  struct Case {
    const char* line;
    char separator;
    const char* folder;  // nullptr: refused
    const char* client;
  } cases[] = {
      {"", '/', nullptr, nullptr},
      {"   ", '\\', nullptr, nullptr},
      {"\"\"", '\\', nullptr, nullptr},
      {" \" \" ", '\\', nullptr, nullptr},
      {"\"D:\\My Games|D:\\My Games\\c.exe\"", '\\', "D:\\My Games\\", "D:\\My Games\\c.exe"},
      {"\"", '/', nullptr, nullptr},
      {"/opt/brek moor|/opt/brek moor/brekmoor", '/', "/opt/brek moor/", "/opt/brek moor/brekmoor"},
      {"D:\\Games\\Client|D:\\Games\\Client\\client.exe", '\\', "D:\\Games\\Client\\",
       "D:\\Games\\Client\\client.exe"},
      {"D:\\|D:\\client.exe", '\\', "D:\\", "D:\\client.exe"},
      {" /opt/b|/opt/b/brekmoor ", '/', "/opt/b/", "/opt/b/brekmoor"},
      {"/opt/b|/opt/b/x|y", '/', "/opt/b/", "/opt/b/x|y"},
      // A "|" in the folder: the split is where the client lies inside it.
      {"/home/u/a|b|/home/u/a|b/brekmoor", '/', "/home/u/a|b/", "/home/u/a|b/brekmoor"},
      {"/home/u/a||/home/u/a|/brekmoor", '/', "/home/u/a|/", "/home/u/a|/brekmoor"},
      {"/home/u/|a|/home/u/|a/brekmoor", '/', "/home/u/|a/", "/home/u/|a/brekmoor"},
      {"/home/||/home/|/brekmoor", '/', "/home/|/", "/home/|/brekmoor"},
      {"/home/|/home/|/brekmoor", '/', nullptr, nullptr},
      {"D:\\游戏|客户端|D:\\游戏|客户端\\Brekmoor.exe", '\\', "D:\\游戏|客户端\\",
       "D:\\游戏|客户端\\Brekmoor.exe"},
      // Spaces at either end of a folder's name are its own.
      {" /home/u/ a |/home/u/ a /brekmoor", '/', "/home/u/ a /", "/home/u/ a /brekmoor"},
      {"/home/u/ a |/home/u/ a /brekmoor", '/', "/home/u/ a /", "/home/u/ a /brekmoor"},
      {"/home/u/ 中文 | |/home/u/ 中文 | /brekmoor ", '/', "/home/u/ 中文 | /", "/home/u/ 中文 | /brekmoor "},
      {"/home/u/中文|/home/u/中文/布伦娜", '/', "/home/u/中文/", "/home/u/中文/布伦娜"},
      // No client directly inside the folder: refused.
      {"/opt/b", '/', nullptr, nullptr},
      {"/opt/b|", '/', nullptr, nullptr},
      {"|/brekmoor", '/', nullptr, nullptr},
      {"/opt/b|/opt/c/brekmoor", '/', nullptr, nullptr},
      {"/opt/b|/opt/bc", '/', nullptr, nullptr},
      {"/opt/b|/opt/b/", '/', nullptr, nullptr},
      {"/opt/b|/opt/b/sub/brekmoor", '/', nullptr, nullptr},
      {"/home/u/a|b/|/home/u/a/brekmoor", '/', nullptr, nullptr},
      {"D:\\Games|D:\\Games\\sub/c.exe", '\\', nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const auto command = SplitUpdaterCommandLine(c.line, c.separator);
    if (!c.folder) {
      EXPECT_FALSE(command) << c.line;
      continue;
    }
    ASSERT_TRUE(command) << c.line;
    EXPECT_EQ(command->installFolder, c.folder) << c.line;
    EXPECT_EQ(command->clientPath, c.client) << c.line;
  }
}

TEST(UpdaterLeftoverTest, OnlyTheTemporaryNamesOfARunAreLeftoversOfAFile) {
  EXPECT_TRUE(IsLeftoverOf("brekmoor.part-0123456789", "brekmoor"));
  EXPECT_TRUE(IsLeftoverOf("brekmoor.part-abcdef0123.part-9876543210", "brekmoor"));
  const char* others[] = {"brekmoor",
                          "brekmoor.part-",
                          "brekmoor.part-012345678",
                          "brekmoor.part-0123456789x",
                          "brekmoor.part-ABCDEF0123",
                          "brekmoor.part-0123456789.part-0123456789.part-0123456789",
                          "brekmoor.bak",
                          "other.part-0123456789",
                          "brekmoorx.part-0123456789"};
  for (const char* name : others) EXPECT_FALSE(IsLeftoverOf(name, "brekmoor")) << name;
}

TEST(UpdaterDigestTest, ADigestIsSixtyFourHexDigits) {
  const std::string good(64, 'a');
  EXPECT_TRUE(IsSha256Hex(good));
  EXPECT_TRUE(IsSha256Hex("0123456789ABCDEFabcdef0123456789abcdef0123456789ABCDEF0123456789"));
  EXPECT_FALSE(IsSha256Hex(""));
  EXPECT_FALSE(IsSha256Hex(std::string(63, 'a')));
  EXPECT_FALSE(IsSha256Hex(std::string(65, 'a')));
  EXPECT_FALSE(IsSha256Hex(std::string(63, 'a') + "g"));
  EXPECT_FALSE(IsSha256Hex(std::string(63, 'a') + " "));
  EXPECT_EQ(LowerHex("ABCdef09"), "abcdef09");
}

}  // namespace
}  // namespace brek
