#pragma once
// The engine switches the client asks for before its first browser is made:
// the newest document mode whatever a page's doctype says, and drawing with
// the graphics processor.
#include <cstdint>
#include <string_view>

namespace brek::plat {
class App;
class BrowserFeatureStore;
}  // namespace brek::plat

namespace brek {

struct BrowserFeature {
  std::string_view name;
  std::uint32_t value;
};

inline constexpr BrowserFeature kBrowserFeatures[] = {
    {"FEATURE_BROWSER_EMULATION", 11001},  // the newest mode, also for a page without X-UA-Compatible
    {"FEATURE_GPU_RENDERING", 1},
};

// Keeps each feature's value for the program (its executable's file name,
// "Brekmoor.exe") where no value is kept yet; a value that is there, set by
// an administrator or the player, stays. A store that refuses is logged.
void ApplyBrowserFeatures(plat::BrowserFeatureStore& store, std::string_view program, plat::App& app);

}  // namespace brek
