// Every resource the executables carry is found by the name of its type and
// its number, as the portable code asks for it: also the types that the
// resource compiler files under the system's numbered types.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "win32/win_test_env.h"

namespace brek {
namespace {

// The list the resource scripts are made from (type, number, file; "#" comments).
std::vector<std::pair<std::string, int>> ListedResources() {
  std::string path = __FILE__;
  path = path.substr(0, path.find_last_of("\\/"));
  path = path.substr(0, path.find_last_of("\\/"));
  path = path.substr(0, path.find_last_of("\\/")) + "/resources/resources.txt";
  std::ifstream in(path);
  std::vector<std::pair<std::string, int>> listed;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string type;
    int id = 0;
    if (fields >> type >> id) listed.emplace_back(type, id);
  }
  return listed;
}

TEST(WinResources, EveryListedResourceIsFoundByItsTypeAndNumber) {
  const auto listed = ListedResources();
  ASSERT_FALSE(listed.empty()) << "resources/resources.txt read";
  bool sawHtml = false;
  for (const auto& [type, id] : listed) {
    sawHtml = sawHtml || type == "HTML";
    const auto found = test::WinTestApp().FindResource(type, id);
    EXPECT_TRUE(found && !found->empty()) << type << " " << id;
  }
  EXPECT_TRUE(sawHtml) << "the error page is among them";
}

}  // namespace
}  // namespace brek
