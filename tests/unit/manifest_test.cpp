// The manifest rules: which line is the version line, what its value is,
// and what the file lines carry.
#include "app/manifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_app.h"

namespace brek {
namespace {

// One table row. A missing version and an empty one differ: the text "version" alone must give "",
// while text with no version line must give nullopt.
struct ManifestCase {
  const char* name;
  std::string text;
  std::optional<std::string> version;
  std::vector<std::string> files;  // "name address sha256" of each file line
};

class ManifestTableTest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestTableTest, ReadsTheVersionAndTheFileLines) {
  const Manifest m = ParseManifest(GetParam().text);
  EXPECT_EQ(m.version, GetParam().version);
  std::vector<std::string> files;
  // Joining the three fields lets one vector comparison check names, addresses, hashes and their
  // order. An absent hash leaves a trailing space, as the WithoutHashField row expects.
  for (const ManifestFile& f : m.files) files.push_back(f.name + " " + f.address + " " + f.sha256);
  EXPECT_EQ(files, GetParam().files);
}

// The name comes from the address after its last slash, so the leading "client" appears nowhere in
// the expected result.
const char* const kClientLine = "client|http://h/gamehome/brek2/files/Brekmoor.exe|ab12";
const char* const kClient = "Brekmoor.exe http://h/gamehome/brek2/files/Brekmoor.exe ab12";

const ManifestCase kCases[] = {
    {"EqualsSign", std::string("version=1.0.0\r\n") + kClientLine + "\r\n", "1.0.0", {kClient}},
    {"CapitalisedWithColonAndSpace", "Version: 1.0.0\r\n", "1.0.0", {}},
    {"SpaceBeforeEqualsKeepsTheEqualsSign", "version =1.0.0\r\n", "=1.0.0", {}},
    {"IndentedTakesTheWrongCharacters", "  version=1.0.0\r\n", "n=1.0.0", {}},
    {"SpacesAroundTheValueAreTrimmed", "VERSION=   1.0.0   \r\n", "1.0.0", {}},
    {"TrailingTabsStay", "version=1.0.0\t\t\r\n", "1.0.0\t\t", {}},
    {"LeadingTabStays", "version=\t1.0.0\r\n", "\t1.0.0", {}},
    {"TheWordAloneHasAnEmptyValue", "version\r\n", "", {}},
    {"AddressContainingVersionIsTheVersionLine",
     std::string("a|http://h/version/x.exe\r\nversion=1.0.0\r\n") + kClientLine + "\r\n",
     "/h/version/x.exe",
     {kClient}},
    {"FileLinesOnly",
     std::string("readme|http://h/gamehome/brek2/files/readme.txt|cd34\r\n") + kClientLine + "\r\n",
     std::nullopt,
     {"readme.txt http://h/gamehome/brek2/files/readme.txt cd34", kClient}},
    {"LineFeedsAloneEndLinesToo", std::string("version=1.0.0\n") + kClientLine + "\n", "1.0.0", {kClient}},
    {"CarriageReturnsAloneEndLinesToo", std::string("version=1.0.0\r") + kClientLine, "1.0.0", {kClient}},
    {"LastLineWithoutLineEnd", std::string("version=1.0.0\r\n") + kClientLine, "1.0.0", {kClient}},
    {"EmptyFile", "", std::nullopt, {}},
    {"OnlyALineEnd", "\r\n", std::nullopt, {}},
    {"WithoutHashField", "version=2\r\nx|http://h/a/b.dll\r\n", "2", {"b.dll http://h/a/b.dll "}},
    {"FurtherFieldsAreIgnored",
     "version=2\r\nx|http://h/b.dll|ff|more|fields\r\n",
     "2",
     {"b.dll http://h/b.dll ff"}},
    {"AddressWithoutSlashIsItsOwnName", "version=2\r\nx|name.bin|00\r\n", "2", {"name.bin name.bin 00"}},
    {"LinesWithoutBarAreNotFileLines", "version=2\r\n\r\njunk\r\n", "2", {}},
    {"ANSINamesAreKeptAsBytes",
     "version=2\r\nx|http://h/\xb8\xfc\xd0\xc2.txt|00\r\n",
     "2",
     {"\xb8\xfc\xd0\xc2.txt http://h/\xb8\xfc\xd0\xc2.txt 00"}},
};

// The row's name becomes the end of the test's name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ManifestTableTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManifestLines, CrLfAndLoneLineEndsAllSplit) {
  EXPECT_THAT(ManifestLines("a\r\nb\nc\rd"), ::testing::ElementsAre("a", "b", "c", "d"));
  // An empty line in the middle is kept, but the final line end does not add an empty line after
  // "b".
  EXPECT_THAT(ManifestLines("a\r\n\r\nb\r\n"), ::testing::ElementsAre("a", "", "b"));
}

TEST(LocalVersion, DecimalNumbersJoinedByDots) {
  test::FakeApp app;
  app.version = {1, 1, 0};
  EXPECT_EQ(LocalVersion(app), "1.1.0");
  app.version = {10, 0, 205};
  EXPECT_EQ(LocalVersion(app), "10.0.205");
}

}  // namespace
}  // namespace brek
