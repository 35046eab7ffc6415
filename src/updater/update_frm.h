#pragma once
// UpdateFrm: the updater's window. A small skinned window in the client's
// style: the title frame with the crest and a close button, the status
// text, a progress bar and a cancel button. Closing it in any way (the
// close or cancel button, the system's close) is reported to its owner,
// which decides; the window itself never closes on its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "controls/bform.h"
#include "controls/ibutton.h"
#include "controls/skin.h"
#include "platform/form.h"

namespace brek {

class UpdateFrm final : public plat::FormEvents {
 public:
  static constexpr Size kClientSize{380, 136};  // pixels
  static constexpr Color kBackColor = Rgb(255, 255, 255);
  static constexpr Color kBarFrame = Rgb(96, 128, 176);
  static constexpr Color kBarTrack = Rgb(232, 238, 246);
  static constexpr Color kBarFill = Rgb(46, 110, 200);
  static constexpr Color kTextColor = Rgb(40, 40, 40);
  static constexpr Rect kStatusRect{20, 46, 300, 64};
  static constexpr Rect kPercentRect{300, 46, 360, 64};
  static constexpr Rect kBarRect{20, 70, 360, 86};
  static constexpr Rect kCancelRect{152, 100, 152 + 75, 100 + 22};
  static constexpr int kLogoBitmap = 105;
  static constexpr int kCloseBitmap = 103;
  static constexpr int kCancelBitmap = 207;
  static constexpr std::string_view kCaption = "Brekmoor客户端 更新";

  UpdateFrm(const Skin& skin, std::function<void()> closeAsked);
  ~UpdateFrm() override;
  UpdateFrm(const UpdateFrm&) = delete;
  UpdateFrm& operator=(const UpdateFrm&) = delete;

  // Creates the window, centred on the screen, and shows it.
  void Show();
  void Unload();
  bool IsLoaded() const { return m_form != nullptr; }

  void SetStatus(std::string_view text);
  // The bar runs from 0 to range; a position past the range fills it.
  void SetRange(std::uint64_t range);
  void SetPosition(std::uint64_t position);

  const std::string& Status() const { return m_status; }
  // The share of the bar that is filled, 0 to 100.
  int Percent() const;
  // Width in pixels of the bar's filled part inside its frame.
  int FilledWidth() const;

  // Handlers.
  void closebtn_Click() { m_closeAsked(); }
  void cancelbtn_Click() { m_closeAsked(); }
  void BForm1_MouseDown();
  void OnQueryClose(bool& cancel) override;

  plat::Form* PlatformForm() const { return m_form.get(); }
  iButton* closebtn() const { return m_closebtn.get(); }
  iButton* cancelbtn() const { return m_cancelbtn.get(); }

 private:
  void Paint();

  Skin m_skin;
  std::function<void()> m_closeAsked;
  std::unique_ptr<plat::Form> m_form;
  std::unique_ptr<plat::WindowSurface> m_surface;
  std::unique_ptr<BForm> m_BForm1;
  std::unique_ptr<plat::ChildWindow> m_PicLogo;
  std::unique_ptr<iButton> m_closebtn;
  std::unique_ptr<iButton> m_cancelbtn;
  std::string m_status;
  std::uint64_t m_range = 0;
  std::uint64_t m_position = 0;
  int m_paintedWidth = -1;
};

}  // namespace brek
