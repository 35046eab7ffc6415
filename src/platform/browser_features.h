#pragma once
// Switches of the system's browser engine that the system keeps per program,
// under the executable's file name (Windows: the WebBrowser control's
// feature settings). A backend whose engine has none provides no store.
#include <cstdint>
#include <optional>
#include <string_view>

namespace brek::plat {

class BrowserFeatureStore {
 public:
  virtual ~BrowserFeatureStore() = default;
  // The value that the engine would read for the program under the feature,
  // wherever it is kept (the user's own or the machine's); nothing when none is.
  virtual std::optional<std::uint32_t> Value(std::string_view feature, std::string_view program) const = 0;
  // Keeps the value for the program in the user's own settings; false when
  // the system refused.
  virtual bool SetValue(std::string_view feature, std::string_view program, std::uint32_t value) = 0;
};

}  // namespace brek::plat
