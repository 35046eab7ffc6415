#pragma once
// iButton: the skinned push button and two-state toggle.
//
// How a form embeds one: ask the backend's control factory
// (Skin::buttons.CreateiButton(parentWindow)) for a button placed on a
// window, keep the returned unique_ptr as long as the form lives, set
// `BackPicture` (GraphicsPictureLoader(graphics).LoadPicture("BITMAP", 101),
// which also records the resource for the property bag), `Caption`, `Value`
// ..., place it with Move(left, top, width, height) in twips (with AutoSize
// on, the size follows the picture) and set events.Click. The backend's host owns the native child
// window, implements iButtonSite and forwards the native notifications to the
// On... members; everything the button decides happens here.
//
// The button draws into its own persistent surface (a buffer the size of the
// control); it redraws only when its state or a property changes, and the
// host just copies that surface to the screen.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/life_token.h"
#include "controls/ibutton_picture.h"
#include "controls/property_bag.h"
#include "platform/button_site.h"
#include "platform/canvas.h"
#include "platform/screen.h"
#include "platform/types.h"

namespace brek {

// Colours with this bit set are system colours; the index is in the low byte.
inline constexpr Color kSystemColorFlag = 0x80000000u;
inline constexpr Color kSysButtonText = kSystemColorFlag | 18;
inline constexpr Color kSysButtonFace = kSystemColorFlag | 15;

// The events, in the order hosts number them (Click is the first). All
// parameters are by reference: a handler may change them, and the button
// acts on the values as they are after the event.
struct iButtonEvents {
  std::function<void()> Click;
  std::function<void(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y)> MouseDown;
  std::function<void(std::int16_t& KeyCode, std::int16_t& Shift)> KeyDown;
  std::function<void(std::int16_t& KeyCode, std::int16_t& Shift)> KeyUP;
  std::function<void(std::int16_t& KeyAscii)> KeyPress;
  std::function<void(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y)> MouseUp;
  std::function<void(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y)> MouseMove;
  std::function<void()> MouseOut;
  std::function<void()> MouseOver;
  std::function<void()> DBClick;
};

class iButton {
 public:
  // States: the values of the drawn and the current state.
  enum State : int { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

  // Creation: builds the (not yet ready) state pictures, repaints and starts
  // the hover timer. `pictures` resolves the pictures a design stores.
  explicit iButton(std::unique_ptr<iButtonSite> site, PictureLoader* pictures = nullptr);
  ~iButton();
  iButton(const iButton&) = delete;
  iButton& operator=(const iButton&) = delete;

  iButtonEvents events;

  // Read-only properties.
  WindowHandle hWnd() const { return m_site->Handle(); }
  // The persistent image of the control surface.
  const plat::Canvas& Image() const { return *m_surface; }
  iButtonSite& Site() { return *m_site; }

  std::int16_t cDrawMode() const { return m_drawMode; }
  void cDrawMode(std::int16_t mode);
  const plat::FontSpec& cFont() const { return m_font; }
  void cFont(const plat::FontSpec& font);
  Color cForeColor() const { return m_foreColor; }
  void cForeColor(Color color);
  bool Locked() const { return m_locked; }
  void Locked(bool locked);
  bool Value() const { return m_value; }
  void Value(bool value);
  bool AutoSize() const { return m_autoSize; }
  void AutoSize(bool autoSize);
  std::int32_t Style() const { return m_style; }
  void Style(std::int32_t style);
  const ControlPicture& BackPicture() const { return m_backPicture; }
  void BackPicture(ControlPicture picture);
  const ControlPicture& Icon() const { return m_icon; }
  void Icon(ControlPicture picture);
  bool Enabled() const { return m_enabled; }
  void Enabled(bool enabled);
  int cBackStyle() const { return m_backStyle; }
  void cBackStyle(int backStyle);
  const std::string& Caption() const { return m_caption; }
  void Caption(std::string caption);
  // The name assistive technologies read: what the button does. A text
  // button without one is named by its caption.
  const std::string& AccessibleName() const {
    return m_accessibleName.empty() ? m_caption : m_accessibleName;
  }
  void AccessibleName(std::string name);
  // An assistive technology's press: as Enter on the focused button.
  void PressByAction() { KeyboardClick(); }

  // Placement on the parent, in twips. A size change runs the resize
  // handling (AutoSize, repaint).
  Point Position() const { return m_position; }
  Size SizeTwips() const { return m_size; }
  void Move(int left, int top, int width, int height);
  void Move(int left, int top);
  void Resize(Size twips);

  // Records cAction as the drawn state and draws the button in it, when it
  // differs from the drawn state or vComplePaint is true.
  void cMouseAction(int cAction, bool vComplePaint);

  int DrawnState() const { return m_drawnState; }
  // Derived from the enabled state, the pressed flag, the mouse position and
  // the keyboard focus: a button that has the focus shows its hover face,
  // unless a mouse press gave it the focus and no key has reached it since.
  int CurrentState() const;
  bool Focused() const { return m_focused; }
  bool Hovering() const { return m_hover; }
  bool Pressed() const { return m_pressed; }
  bool PicturesReady() const { return m_picturesReady; }
  const std::vector<std::shared_ptr<plat::Canvas>>& StatePictures() const { return m_pictures; }
  // The state picture size in pixels.
  Size StatePictureSize() const { return m_pictureSize; }
  // The picture drawn for a state, or null when the list is not ready.
  const plat::Surface* PictureForState(int state) const;

  // Persistence through the form's property bag.
  void ReadProperties(const plat::PropertyBag& bag);
  void WriteProperties(plat::PropertyBag& bag) const;

  // Native notifications, forwarded by the host. Mouse positions are twips
  // relative to the control; Shift has 1 = Shift, 2 = Ctrl, 4 = Alt.
  void OnMouseMove(std::int16_t button, std::int16_t shift, float x, float y);
  void OnHoverTimer();
  void OnMouseDown(std::int16_t button, std::int16_t shift, float x, float y);
  // The platform's double click, reported in place of the second mouse-down.
  void OnDblClick();
  // Raises MouseUp; a release inside the control after a plain mouse-down
  // on it then counts as the platform's click (OnClick).
  void OnMouseUp(std::int16_t button, std::int16_t shift, float x, float y);
  void OnClick();
  void OnKeyDown(std::int16_t keyCode, std::int16_t shift);
  void OnKeyUp(std::int16_t keyCode, std::int16_t shift);
  void OnKeyPress(std::int16_t keyAscii);
  void OnGotFocus();
  void OnLostFocus();
  // The first showing builds the state pictures once (the tag marks it).
  void OnShow();
  // The host's window moved to another scale: the surface and the state
  // pictures are made again (the host's buffers are at its new scale) and
  // the button is drawn, its mask included.
  void OnScaleChanged();

 private:
  // Whether the button still exists after raising an event (a handler may
  // destroy it, e.g. by unloading its form).
  template <typename F, typename... A>
  bool Raise(const F& event, A&... args);

  bool MouseOver() const { return m_site->IsMouseOver(); }
  // The face of a button neither pressed nor under the mouse.
  int RestingState() const { return m_focused && !m_focusFromMouse ? kHover : kNormal; }
  Color Resolve(Color c) const;
  void OnResize();
  void Repaint() { cMouseAction(CurrentState(), true); }
  void ToggleIfToggleButton();
  // Enter down or Space up: toggle, repaint, focus rectangle, Click.
  void KeyboardClick();
  void Changed(std::string_view persistedName);

  // Painting (ibutton_paint.cpp).
  void BuildStatePictures();
  void DrawButton(int state);
  void DrawBackground(int captionWidth, int iconWidth);
  void DrawFocusRectangle();
  void EnsureSurface();

  std::unique_ptr<iButtonSite> m_site;
  PictureLoader* m_loader;
  LifeToken m_life;

  ControlPicture m_backPicture;
  ControlPicture m_icon;
  std::string m_caption;
  std::string m_accessibleName;
  std::int32_t m_style = 0;
  bool m_value = false;
  bool m_autoSize = false;  // a new control starts with every field zero
  bool m_locked = false;
  bool m_hover = false;
  bool m_pressed = false;
  bool m_focused = false;         // has the keyboard focus
  bool m_focusFromMouse = false;  // ... from a press, no key since
  std::int16_t m_lastButton = 0;
  int m_drawnState = 0;
  bool m_clickArmed = false;     // a plain mouse-down began the current press
  bool m_afterDblClick = false;  // the current press is the double click's second

  // Surface properties.
  bool m_enabled = true;
  int m_backStyle = 1;
  plat::FontSpec m_font{"宋体", 9, 400};
  Color m_foreColor = kSysButtonText;
  Color m_backColor = kSysButtonFace;
  std::int16_t m_drawMode = 13;
  bool m_tagged = false;  // the tag's mark that the first showing has built the pictures

  Point m_position;  // twips
  Size m_size;       // twips
  std::unique_ptr<plat::Canvas> m_surface;
  std::unique_ptr<plat::Canvas> m_maskImage;  // the transparent style's see-through picture

  std::vector<std::shared_ptr<plat::Canvas>> m_pictures;
  Size m_pictureSize;
  bool m_picturesReady = false;
};

// The size in pixels of one state picture of a strip of this pixel size:
// a third (Style 0) or a sixth (any other Style) of its width, through the
// picture's HiMetric size.
Size StatePictureSizeOf(Size strip, std::int32_t style);
// The icon width the button lays out with, in twips.
int IconWidthTwipsOf(Size icon);

}  // namespace brek
