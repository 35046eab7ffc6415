// Game addresses, one a line, reach the main window's OpenGameTab (as the
// login and the link topic hand them over); a line starting with a "-"
// closes the tab at the position of its second byte instead. The tabs always
// match a model: one per key "Game" + address without regard to ASCII letter
// case, the one asked for selected, and the lookup finds it.
#include <algorithm>
#include <string>

#include "fakes/fake_main_parts.h"
#include "fuzz_check.h"
#include "mainwindow/web_main_frm.h"
#include "tabstrip/tab_item.h"

namespace {

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh window for every input: the fakes keep journals of all they did.
  brek::test::MainFixture f;
  brek::WebMainFrm main(f.Ports(), f.Hooks());
  main.Load();
  brek::CTabItems& items = main.WebuTab()->TabItems();
  std::vector<std::string> model;  // folded keys in tab order

  for (std::string_view line : brek::fuzz::Lines(brek::fuzz::Text(data, size))) {
    if (line.size() >= 2 && line[0] == '-') {
      if (model.size() < 2) continue;  // the last tab is closed by closing the window
      const std::size_t at = static_cast<unsigned char>(line[1]) % model.size();
      FUZZ_CHECK(items.Remove(static_cast<int>(at)));
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      const std::string key = "Game" + std::string(line);
      main.OpenGameTab(line);
      const auto it = std::find(model.begin(), model.end(), Folded(key));
      const std::size_t at = static_cast<std::size_t>(it - model.begin());
      if (it == model.end()) model.push_back(Folded(key));
      FUZZ_CHECK(main.WebuTab()->Selected() == static_cast<std::int32_t>(at));
      FUZZ_CHECK(items.FindItem(key) == static_cast<std::int32_t>(at));
    }
    FUZZ_CHECK(items.Count() == static_cast<std::int32_t>(model.size()));
    for (std::size_t i = 0; i < model.size(); ++i)
      FUZZ_CHECK(items.FindItem(model[i]) == static_cast<std::int32_t>(i));
  }
  return 0;
}
