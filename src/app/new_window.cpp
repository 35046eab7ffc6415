#include "app/new_window.h"

#include "app/web_address.h"

namespace brek {

void RouteNewWindow(plat::App* app, std::string_view url, bool& processed) {
  processed = true;
  if (app && IsWebAddress(url)) app->ShellOpen(url, "");
}

}  // namespace brek
