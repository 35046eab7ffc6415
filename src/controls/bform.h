#pragma once
// BForm: the skinned title frame of a borderless form. Placed along the top
// of the form it draws the blue title bar with the form's caption from the
// frame bitmap (resource 108), moves the whole window when dragged, and
// through Printform paints the form's left, right and bottom borders.
//
// How a form embeds one: ask the backend's control factory
// (Skin::titleFrames.CreateBForm(parentWindow)) for a frame placed on the
// window, keep the unique_ptr as long as the form lives, set `Caption`,
// `BackColor`, `HasLogo` and `frmHwnd` (the window that dragging moves,
// usually the form's own handle), Move(0, 0, width, 0) it (the height
// always becomes 500 twips), and after each resize of the form call
// Printform with the form's own surface. The host owns the native child
// window, implements BFormSite and forwards the mouse to the On... members.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/life_token.h"
#include "controls/ibutton.h"
#include "controls/property_bag.h"
#include "platform/canvas.h"
#include "platform/frame_site.h"
#include "platform/types.h"

namespace brek {

// Events in the order hosts number them; CloseClick and MinClick are never
// raised. Parameters are by reference.
struct BFormEvents {
  std::function<void()> CloseClick;
  std::function<void()> MinClick;
  std::function<void()> DblClick;
  std::function<void(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y)> MouseDown;
  std::function<void(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y)> MouseMove;
};

class BForm {
 public:
  static constexpr int kFrameBitmap = 108;
  static constexpr int kHeight = 500;  // twips

  // Creation loads the frame bitmap into `PP`.
  explicit BForm(std::unique_ptr<BFormSite> site);
  ~BForm();
  BForm(const BForm&) = delete;
  BForm& operator=(const BForm&) = delete;

  BFormEvents events;

  WindowHandle hWnd() const { return m_site->Handle(); }
  const plat::Canvas& Image() const { return *m_surface; }
  // The frame bitmap, or null when the program has none.
  const plat::Surface* PP() const { return m_pp.get(); }

  // The back colour as decimal text of its 32-bit number ("14346732").
  std::string BackColor() const;
  // Text that is not a decimal 32-bit number leaves the colour unchanged.
  void BackColor(std::string_view text);
  Color BackColorValue() const { return m_backColor; }
  const std::string& Caption() const { return m_caption; }
  void Caption(std::string caption);
  bool HasLogo() const { return m_hasLogo; }
  void HasLogo(bool hasLogo);
  WindowHandle frmHwnd() const { return m_frmHwnd; }
  void frmHwnd(WindowHandle window);

  // Placement on the parent in twips; the height is always 500.
  Point Position() const { return m_position; }
  Size SizeTwips() const { return m_size; }
  void Move(int left, int top, int width, int height);
  void Resize(Size twips);

  // Paints the host form's borders and bottom corners onto its surface
  // (a canvas of the form's client size, in pixels), after clearing it
  // with the form's back colour.
  void Printform(plat::Canvas& form, Color formBackColor) const;
  // Paints the plain title background over the area 830 to 430 twips from
  // the right edge and prints the caption at (120, 100).
  void Nomin();

  void ReadProperties(const plat::PropertyBag& bag);
  void WriteProperties(plat::PropertyBag& bag);

  // Native notifications; positions in twips relative to the control.
  void OnMouseDown(std::int16_t button, std::int16_t shift, float x, float y);
  void OnMouseMove(std::int16_t button, std::int16_t shift, float x, float y);
  void OnDblClick();
  // The host's window moved to another scale: the surface is made again
  // (at the host's new scale) and the title bar drawn on it.
  void OnScaleChanged();

  // The fixed caption font ("宋体" 9 point bold) and colour (white).
  static plat::FontSpec CaptionFont();
  static constexpr Color kCaptionColor = Rgb(255, 255, 255);

 private:
  void DrawTitleBar();
  void EnsureSurface();
  void Changed(std::string_view name) { m_site->PropertyChanged(name); }

  std::unique_ptr<BFormSite> m_site;
  LifeToken m_life;
  std::unique_ptr<plat::Image> m_pp;
  // A newly placed control keeps the surface's design values.
  Color m_backColor = Rgb(222, 222, 222);
  std::string m_caption = "BlueForm";
  bool m_hasLogo = false;
  WindowHandle m_frmHwnd = 0;
  Point m_position;
  Size m_size;
  std::unique_ptr<plat::Canvas> m_surface;
};

}  // namespace brek
