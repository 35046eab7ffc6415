#pragma once
// The form the scale tests place their windows on: 300 x 200 logical
// pixels at (40, 30), shown.
#include <gtest/gtest.h>

#include <memory>

#include "backend/win32/win_form.h"
#include "win_test_env.h"

namespace brek::test {

class DpiFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WinTestApp();
    plat::FormOptions options;
    options.clientSize = {300, 200};
    form = std::make_unique<win32::WinForm>(options, nullptr);
    form->Move({40, 30});
    form->Show();
    PumpUntilPostedRuns();
  }
  void TearDown() override {
    form.reset();
    PumpUntilPostedRuns();
  }
  std::unique_ptr<win32::WinForm> form;
};

// The splash (356 x 122 logical pixels, PNG 102 as a layered window),
// shown at (20, 20).
inline std::unique_ptr<win32::WinForm> ShowSplash() {
  plat::FormOptions options;
  options.clientSize = {356, 122};
  auto splash = std::make_unique<win32::WinForm>(options, nullptr);
  splash->ShowLayeredPng(102);
  splash->Move({20, 20});
  splash->Show();
  PumpUntilPostedRuns();
  return splash;
}

}  // namespace brek::test
