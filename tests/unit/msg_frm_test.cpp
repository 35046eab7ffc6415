/*
 * Drives the exit question dialog over recording fakes of the window system and checks its layout,
 * its answers and how loading stops when a control cannot be made. Load builds the form and its
 * skinned controls. ShowModal also works without a prior Load, and onModal runs while the dialog
 * is up, which is where a test plays the player's part. The answer reaches the owner through
 * SetExit, and a click unloads the dialog, so the next ShowModal builds a new form.
 */
#include "mainwindow/msg_frm.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/public_data.h"
#include "fakes/fake_main_parts.h"

namespace brek {
namespace {

class Owner : public IExitOwner {
 public:
  explicit Owner(plat::WindowExtras& extras) : m_extras(extras) {}
  bool m_bExit = false;
  int answers = 0;
  void SetExit(bool exit) override {
    m_bExit = exit;
    ++answers;
  }
  // Passing the call on to the fake extras is what puts the outline into f.extras.regions for the
  // layout test.
  void RectRgn(WindowHandle w, std::int16_t& r, std::int16_t& b, std::int16_t& ew,
               std::int16_t& eh) override {
    m_extras.SetRoundRectRegion(w, r, b, ew, eh);
  }

 private:
  plat::WindowExtras& m_extras;
};

class MsgFrmTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so f and owner exist before the dialog that
  // is given them, and they outlive it on destruction.
  MsgFrmTest() : owner(f.extras), dialog(f.SkinPorts(), owner) {}
  test::MainFixture f;
  Owner owner;
  MsgFrm dialog;
};

TEST_F(MsgFrmTest, IsAWhiteCentredSkinnedDialogWithARoundedOutline) {
  dialog.Load();
  test::RecordingForm* form = test::AsForm(dialog.PlatformForm()->Handle());
  EXPECT_EQ(form->options.clientSize, (Size{242, 140}));
  EXPECT_EQ(form->backColor, Rgb(255, 255, 255));
  EXPECT_EQ(dialog.BForm1()->Caption(), std::string(ClientCaption));
  EXPECT_FALSE(dialog.BForm1()->HasLogo());
  // Control sizes and positions are in twips at 15 to the pixel: 242 pixels are 3630 twips, which
  // puts the close button at 3630 - 730 = 2900.
  EXPECT_EQ(dialog.BForm1()->SizeTwips().cx, 242 * 15);
  ASSERT_EQ(f.extras.regions.size(), 1u);
  // The outline's right and bottom are one more than the client size of 242 by 140.
  EXPECT_EQ(f.extras.regions[0].right, 243);
  EXPECT_EQ(f.extras.regions[0].bottom, 141);
  EXPECT_EQ(f.extras.regions[0].ew, 4);
  EXPECT_EQ(f.extras.regions[0].eh, 4);
  EXPECT_EQ(dialog.closebtn()->Position().x, 242 * 15 - 730);
  EXPECT_EQ(dialog.iButton1()->Position(), (Point{56 * 15, 88 * 15}));
  EXPECT_EQ(dialog.iButton2()->Position(), (Point{136 * 15, 88 * 15}));
  EXPECT_EQ(f.pictures.loads, (std::vector<std::string>{"BITMAP 103", "BITMAP 206", "BITMAP 207"}));
  // The question is on the dialog's own surface.
  const auto& texts = f.extras.surfaces.begin()->second->canvas.texts;
  EXPECT_NE(std::find(texts.begin(), texts.end(), MsgFrm::kQuestion), texts.end());
}

TEST_F(MsgFrmTest, EachButtonGivesItsAnswerAndUnloadsTheDialog) {
  struct Case {
    void (MsgFrm::*click)();
    bool exit;
  } cases[] = {
      {&MsgFrm::iButton1_Click, true}, {&MsgFrm::iButton2_Click, false}, {&MsgFrm::closebtn_Click, false}};
  for (const Case& c : cases) {
    // Starting from the opposite value shows that the click itself wrote the answer.
    owner.m_bExit = !c.exit;
    f.extras.onModal = [&](WindowHandle) { (dialog.*c.click)(); };
    dialog.ShowModal(0x99);
    EXPECT_EQ(owner.m_bExit, c.exit);
    EXPECT_FALSE(dialog.IsLoaded());
    EXPECT_EQ(f.extras.modals.back().second, 0x99u);
  }
  // Loaded afresh each time.
  EXPECT_EQ(f.forms.forms.size(), 3u);
  const auto& j = f.forms.journal;
  EXPECT_NE(std::find(j.begin(), j.end(), "form0 centre"), j.end());
}

TEST_F(MsgFrmTest, ThePlayerDragsItByItsTitleBarWithAnyButton) {
  dialog.Load();
  std::int16_t button = 2, shift = 0;
  float x = 10, y = 10;
  dialog.BForm1()->OnMouseDown(button, shift, x, y);
  EXPECT_EQ(test::AsForm(dialog.PlatformForm()->Handle())->drags, 1);
}

TEST_F(MsgFrmTest, ClosingItBySystemMeansCancel) {
  // Starts as true, so the false at the end must come from OnQueryClose.
  owner.m_bExit = true;
  f.extras.onModal = [&](WindowHandle) {
    bool cancel = false;
    dialog.OnQueryClose(cancel);
  };
  dialog.ShowModal(0);
  EXPECT_FALSE(owner.m_bExit);
}

// A factory that breaks its promise and makes nothing: the load stops where
// the piece is made and says which one, instead of each use guarding it.
TEST(SkinFactories, ABrokenFactoryStopsTheLoadWhereItMadeNothing) {
  struct NoButtons final : iButtonFactory {
    std::unique_ptr<iButton> CreateiButton(WindowHandle) override { return nullptr; }
  } noButtons;
  struct NoFrames final : BFormFactory {
    std::unique_ptr<BForm> CreateBForm(WindowHandle) override { return nullptr; }
  } noFrames;
  // With buttons false the button factory is the broken one and the frame factory works; with true
  // it is the other way round.
  struct Case {
    bool buttons;
    const char* missing;
  } const cases[] = {{false, "the factory made no skinned button"},
                     {true, "the factory made no title frame"}};
  for (const Case& c : cases) {
    test::MainFixture f;
    Owner owner(f.extras);
    // The casts give both arms of each conditional a common base type, as the broken factory and
    // f.controls are different classes.
    const Skin skin{f.forms, f.extras, c.buttons ? static_cast<BFormFactory&>(noFrames) : f.controls,
                    c.buttons ? static_cast<iButtonFactory&>(f.controls) : noButtons, f.pictures};
    MsgFrm dialog(skin, owner);
    try {
      dialog.Load();
      ADD_FAILURE() << "loaded without " << c.missing;
    } catch (const std::logic_error& e) {
      EXPECT_EQ(std::string(e.what()), c.missing);
    }
  }
}

}  // namespace
}  // namespace brek
