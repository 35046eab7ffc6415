/*
 * One pass over kBrowserFeatures asks the store first and writes only what it lacks, so a value
 * already kept is not overwritten.
 */
#include "app/browser_features.h"

#include <string>

#include "platform/app.h"
#include "platform/browser_features.h"

namespace brek {

void ApplyBrowserFeatures(plat::BrowserFeatureStore& store, std::string_view program, plat::App& app) {
  if (program.empty()) {
    app.LogEvent("Browser features: the program's file name is unknown, nothing is kept");
    return;
  }
  for (const BrowserFeature& feature : kBrowserFeatures) {
    if (store.Value(feature.name, program)) continue;
    // A refused write does not stop the loop; the next feature is still tried.
    if (!store.SetValue(feature.name, program, feature.value))
      app.LogEvent("Browser features: " + std::string(feature.name) + " cannot be kept for " +
                   std::string(program));
  }
}

}  // namespace brek
