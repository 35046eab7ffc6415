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
    PumpFor(100);
  }
  void TearDown() override {
    form.reset();
    PumpFor(50);
  }
  std::unique_ptr<win32::WinForm> form;
};

}  // namespace brek::test
