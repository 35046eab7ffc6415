// Page zoom: the steps and limits, the per-host keys, and the settings file
// that keeps them across runs (damaged files survived and written again whole).
#include "app/zoom_settings.h"

#include <gtest/gtest.h>

#include "fakes/fake_app.h"
#include "fakes/test_files.h"

namespace brek {
namespace {

TEST(PageZoom, StepsGoThroughTheListAndStopAtTheLimits) {
  struct Case {
    int from;
    ZoomCommand command;
    int to;
  } cases[] = {
      {100, ZoomCommand::In, 110},   {110, ZoomCommand::In, 125}, {250, ZoomCommand::In, 300},
      {300, ZoomCommand::In, 300},   {100, ZoomCommand::Out, 90}, {67, ZoomCommand::Out, 50},
      {50, ZoomCommand::Out, 50},    {130, ZoomCommand::In, 150}, {130, ZoomCommand::Out, 125},
      {400, ZoomCommand::Out, 300},  {10, ZoomCommand::In, 50},   {250, ZoomCommand::Reset, 100},
      {50, ZoomCommand::Reset, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextZoom(c.from, c.command), c.to) << c.from << " command " << static_cast<int>(c.command);
  // Up from the smallest to the largest and back visits every step once.
  int level = kZoomMin, ups = 0;
  while (level < kZoomMax) level = NextZoom(level, ZoomCommand::In), ++ups;
  EXPECT_EQ(ups, static_cast<int>(std::size(kZoomSteps)) - 1);
}

TEST(PageZoom, TheKeyIsTheLowerCaseHostWithItsPort) {
  struct Case {
    const char* url;
    const char* key;
  } cases[] = {
      {"http://127.0.0.1:18732/game/?account=aldric", "127.0.0.1:18732"},
      {"HTTPS://Game.Example.COM/x", "game.example.com"},
      {"http://game.example.com:8080", "game.example.com:8080"},
      {"http://[::1]:80/", "[::1]:80"},
      {"http://ttp:81/", "ttp:81"},  // the host's letters inside the scheme
      {"https://s:8443", "s:8443"},
      {"about:blank", ""},
      {"file:///etc/passwd", ""},
      {"http://user@host/", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ZoomKey(c.url), c.key) << c.url;
}

TEST(ZoomFile, WhatIsWrittenReadsBackAndCommentsAndCrlfAreAccepted) {
  const ZoomLevels levels{{"127.0.0.1:18732", 125}, {"game.example.com", 50}};
  EXPECT_EQ(ParseZoomFile(FormatZoomFile(levels)), levels);
  EXPECT_EQ(ParseZoomFile(""), ZoomLevels{});
  EXPECT_EQ(ParseZoomFile("# note\r\n\r\n[zoom]\r\na.example=300\r\n"), (ZoomLevels{{"a.example", 300}}));
}

// Damaged contents, each of which must be refused as a whole.
const char* const kDamaged[] = {
    "garbage",
    "a.example=125\n",                         // no section
    "[zoom]\na.example\n",                     // no level
    "[zoom]\na.example=\n",                    // empty level
    "[zoom]\na.example=12x\n",                 // not a number
    "[zoom]\na.example=-100\n",                // sign
    "[zoom]\na.example=49\n",                  // below the limit
    "[zoom]\na.example=301\n",                 // above the limit
    "[zoom]\na.example=1000\n",                // too many digits
    "[zoom]\na.example=125\na.example=150\n",  // twice
    "[zoom]\nA.Example=125\n",                 // not as written
    "[zoom]\na example=125\n",                 // space in the host
    "[zoom]\n=125\n",                          // no host
    "[zoom]\na.example=1\t25\n",               // control character
    "[other]\na.example=125\n",                // unknown section
    "[zoom]\n[zoom]\n",                        // section twice
};

constexpr char kWithNul[] = "[zoom]\na.example=125\0\n";

TEST(ZoomFile, DamagedTextIsRefused) {
  for (const char* text : kDamaged) {
    EXPECT_FALSE(ParseZoomFile(text).has_value()) << text;
  }
  EXPECT_FALSE(ParseZoomFile(std::string_view(kWithNul, sizeof kWithNul - 1)).has_value());
  std::string many = "[zoom]\n";
  for (std::size_t i = 0; i <= kZoomHostLimit; ++i) many += "h" + std::to_string(i) + "=125\n";
  EXPECT_FALSE(ParseZoomFile(many).has_value()) << "more hosts than fit";
}

class ZoomSettingsFile : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::TestFiles files;
  test::FakeApp app;
  std::string path = dir.File("settings.ini");
  ZoomSettings Settings() { return ZoomSettings(files, app, path); }
};

TEST_F(ZoomSettingsFile, LevelsAreKeptPerHostAcrossRuns) {
  {
    ZoomSettings s = Settings();
    EXPECT_EQ(s.LevelFor("http://127.0.0.1:18732/game/"), kZoomDefault);
    s.Remember("http://127.0.0.1:18732/game/?account=a", 150);
    s.Remember("http://other.example/", 67);
    s.Remember("about:blank", 200);  // no host: not remembered
  }
  ZoomSettings again = Settings();
  EXPECT_EQ(again.LevelFor("http://127.0.0.1:18732/game/?account=b"), 150);
  EXPECT_EQ(again.LevelFor("http://OTHER.example/page"), 67);
  EXPECT_EQ(again.LevelFor("http://127.0.0.1:18733/"), kZoomDefault) << "another port is another host";
  EXPECT_EQ(again.LevelFor("about:blank"), kZoomDefault);
  // Back to the default leaves the host out of the file.
  again.Remember("http://other.example/", kZoomDefault);
  EXPECT_EQ(dir.Read("settings.ini"), FormatZoomFile({{"127.0.0.1:18732", 150}}));
  EXPECT_TRUE(app.log.empty());
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"settings.ini"}) << "no temporary file left";
}

TEST_F(ZoomSettingsFile, AMissingFileIsNoFaultAndIsNotWrittenUntilAChange) {
  ZoomSettings s = Settings();
  EXPECT_EQ(s.LevelFor("http://a.example/"), kZoomDefault);
  EXPECT_FALSE(dir.Read("settings.ini").has_value());
  EXPECT_TRUE(app.log.empty());
}

TEST_F(ZoomSettingsFile, ADamagedFileIsIgnoredWithOneLogLineAndWrittenAgainWhole) {
  std::vector<std::string> contents(std::begin(kDamaged), std::end(kDamaged));
  contents.push_back(std::string(kWithNul, sizeof kWithNul - 1));
  contents.push_back(std::string("\xff\xfe[\0z\0o\0o\0m\0]\0", 14));  // another encoding
  for (const std::string& content : contents) {
    app.log.clear();
    dir.Write("settings.ini", content);
    ZoomSettings s = Settings();
    EXPECT_EQ(s.LevelFor("http://a.example/"), kZoomDefault) << content;
    ASSERT_EQ(app.log.size(), 1u) << content;
    EXPECT_NE(app.log[0].find("damaged"), std::string::npos) << app.log[0];
    EXPECT_EQ(dir.Read("settings.ini"), FormatZoomFile({})) << content;
    // The file written again is sound: the next run reads it without a word.
    s.Remember("http://a.example/", 80);
    ZoomSettings next = Settings();
    EXPECT_EQ(next.LevelFor("http://a.example/"), 80);
    EXPECT_EQ(app.log.size(), 1u);
  }
}

TEST_F(ZoomSettingsFile, AFileTooLargeToReadIsTreatedAsUnreadable) {
  dir.Write("settings.ini", "[zoom]\n" + std::string(kZoomFileLimit, '#'));
  ZoomSettings s = Settings();
  EXPECT_EQ(s.LevelFor("http://a.example/"), kZoomDefault);
  ASSERT_EQ(app.log.size(), 1u);
  EXPECT_NE(app.log[0].find("unreadable"), std::string::npos) << app.log[0];
  EXPECT_EQ(dir.Read("settings.ini"), FormatZoomFile({}));
}

TEST_F(ZoomSettingsFile, AFailedWriteLeavesThePreviousFileWhole) {
  {
    ZoomSettings s = Settings();
    s.Remember("http://a.example/", 125);
  }
  const std::optional<std::string> before = dir.Read("settings.ini");
  files.failWritesAfter = 10;  // the new content breaks off part way
  ZoomSettings s = Settings();
  s.Remember("http://b.example/", 150);
  EXPECT_EQ(dir.Read("settings.ini"), before);
  ASSERT_EQ(app.log.size(), 1u);
  EXPECT_NE(app.log[0].find("cannot write"), std::string::npos) << app.log[0];
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"settings.ini"});
}

}  // namespace
}  // namespace brek
