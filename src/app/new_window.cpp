#include "app/new_window.h"

#include "app/web_address.h"

namespace brek {

void RouteNewWindow(plat::App* app, std::string_view url, bool& processed) {
  processed = true;
  // A page could otherwise make the shell open a local file, run a program
  // or reach a network share.
  if (app && IsWebAddress(url)) app->ShellOpen(url, "");
}

}  // namespace brek
