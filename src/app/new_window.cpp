#include "app/new_window.h"

#include <string>

#include "app/web_address.h"

namespace brek {

void RouteNewWindow(plat::App& app, NewWindowGate& gate, std::string_view where, std::string_view url,
                    bool userGesture, bool& processed) {
  processed = true;
  // Only web addresses: a page could otherwise make the shell open a local
  // file, run a program or reach a network share.
  if (!IsWebAddress(url)) return;
  const NewWindowGate::Verdict verdict = gate.Admit(userGesture);
  if (verdict.open) {
    app.ShellOpen(url, "");
  } else if (verdict.logDrop) {
    app.LogEvent(std::string(where) + ": new windows dropped from here on (no click or key, or more than " +
                 std::to_string(NewWindowGate::kPerSecond) + " a second): " + std::string(url));
  }
}

}  // namespace brek
