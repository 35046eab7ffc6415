#pragma once
// MsgFrm: the exit confirmation. A small white skinned dialog, centred on
// the screen and modal, asks "窗口即将关闭，确定要退出游戏？" and writes the
// answer into the main window's m_bExit.
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/subscription.h"
#include "controls/bform.h"
#include "controls/ibutton.h"
#include "controls/skin.h"
#include "platform/app.h"
#include "platform/form.h"
#include "platform/window_extras.h"

namespace brek {

// What the dialog uses of the main window.
class IExitOwner {
 public:
  virtual ~IExitOwner() = default;
  virtual void SetExit(bool m_bExit) = 0;
  // Gives hWnd a rounded outline from (0, 0) to (right, bottom).
  virtual void RectRgn(WindowHandle hWnd, std::int16_t& right, std::int16_t& bottom,
                       std::int16_t& ellipseWidth, std::int16_t& ellipseHeight) = 0;
};

class MsgFrm final : public plat::FormEvents {
 public:
  static constexpr std::string_view kQuestion = "窗口即将关闭，确定要退出游戏？";
  static constexpr Size kClientSize{242, 140};  // pixels
  static constexpr Color kBackColor = Rgb(255, 255, 255);
  static constexpr int kCloseBitmap = 103;
  static constexpr int kConfirmBitmap = 206;
  static constexpr int kCancelBitmap = 207;

  MsgFrm(const Skin& skin, IExitOwner& owner);
  ~MsgFrm() override;
  MsgFrm(const MsgFrm&) = delete;
  MsgFrm& operator=(const MsgFrm&) = delete;

  // Loads the dialog, centres it on the screen and shows it modally; the
  // call returns once it is unloaded. `owner` takes no input meanwhile.
  void ShowModal(WindowHandle disabled);

  // Loads it without the modal loop (ShowModal's first half).
  void Load();
  void Unload();
  bool IsLoaded() const { return m_form != nullptr; }

  // Handlers.
  void iButton1_Click();
  void iButton2_Click();
  void closebtn_Click();
  void BForm1_MouseDown();
  void Form_Resize(Size pixels);
  void OnQueryClose(bool& cancel) override;

  plat::Form* PlatformForm() const { return m_form.get(); }
  BForm* BForm1() const { return m_BForm1.get(); }
  iButton* closebtn() const { return m_closebtn.get(); }
  iButton* iButton1() const { return m_iButton1.get(); }
  iButton* iButton2() const { return m_iButton2.get(); }

 private:
  void Answer(bool exit);

  Skin m_skin;
  IExitOwner& m_owner;
  std::unique_ptr<plat::Form> m_form;
  std::unique_ptr<plat::WindowSurface> m_surface;
  Subscription m_sizeWatch;
  std::unique_ptr<BForm> m_BForm1;
  std::unique_ptr<iButton> m_closebtn;
  std::unique_ptr<iButton> m_iButton1;
  std::unique_ptr<iButton> m_iButton2;
  bool m_answered = false;
};

}  // namespace brek
