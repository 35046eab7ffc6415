#pragma once
// The WebBrowser control's feature settings in the registry: one key per
// feature under ...\Internet Explorer\Main\FeatureControl, one DWORD value
// per executable file name.
#include "backend/win32/win.h"

#include <string>

#include "platform/browser_features.h"

namespace brek::win32 {

class RegistryFeatureStore final : public plat::BrowserFeatureStore {
 public:
  // Reads where the control reads (the policies first, then the user's
  // settings, then the machine's); writes the user's.
  std::optional<std::uint32_t> Value(std::string_view feature, std::string_view program) const override;
  bool SetValue(std::string_view feature, std::string_view program, std::uint32_t value) override;
};

// The running executable's file name ("Brekmoor.exe"), as the control looks
// it up; "" when the system does not say.
std::string RunningFileName();

}  // namespace brek::win32
