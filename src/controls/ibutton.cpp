// The skinned button's properties, persistence and its mouse and keyboard
// state machine. Painting is in ibutton_paint.cpp.
#include "controls/ibutton.h"

#include <charconv>
#include <utility>

#include "controls/twips.h"

namespace brek {
namespace {

constexpr std::int16_t kLeftButton = 1;
constexpr std::int16_t kKeyEnter = 13;
constexpr std::int16_t kKeySpace = 32;

// A font in the property bag: "face|points|weight|italic|underline".
std::string FontToText(const plat::FontSpec& f) {
  // The two flags are written as 1 or 0, so a plain 9 point font of weight 400 gives
  // "宋体|9|400|0|0", the form FontFromText takes apart again.
  std::string text = f.face;
  for (const int n : {f.pointSize, f.weight, f.italic ? 1 : 0, f.underline ? 1 : 0}) {
    text += '|';
    text += std::to_string(n);
  }
  return text;
}

// Returns nullopt unless the text has exactly four bars: a bar must be found for the first four
// parts and none for the fifth. The last four parts must then be whole decimal numbers, so an
// empty part or trailing characters such as "9pt" also reject the text.
std::optional<plat::FontSpec> FontFromText(std::string_view text) {
  std::string_view parts[5];
  for (int i = 0; i < 5; ++i) {
    const auto bar = text.find('|');
    if ((bar == std::string_view::npos) != (i == 4)) return std::nullopt;
    parts[i] = text.substr(0, bar);
    text = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
  }
  int numbers[4] = {};
  for (int i = 0; i < 4; ++i) {
    const std::string_view p = parts[i + 1];
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), numbers[i]);
    if (ec != std::errc() || end != p.data() + p.size()) return std::nullopt;
  }
  return plat::FontSpec{std::string(parts[0]), numbers[0], numbers[1], numbers[2] != 0, numbers[3] != 0};
}

}  // namespace

Color iButtonSite::SystemColor(int index) const {
  switch (index) {
    case 5:  // window
      return Rgb(255, 255, 255);
    case 15:  // button face
      return Rgb(236, 233, 216);
    // kSysButtonText carries index 18 and so lands here, which makes the default caption colour
    // black.
    default:  // texts and frames
      return Rgb(0, 0, 0);
  }
}

iButton::iButton(std::unique_ptr<iButtonSite> site, PictureLoader* pictures)
    : m_site(std::move(site)), m_loader(pictures) {
  BuildStatePictures();
  m_site->EnableHoverTimer(true);
}

iButton::~iButton() {
  // The token ends first, so that a Raise still on the stack, whose handler is destroying this
  // button, finds Alive() false and its caller stops.
  m_life.End();
  m_site->EnableHoverTimer(false);
  m_pictures.clear();
  m_picturesReady = false;
  m_backPicture = {};
}

template <typename F, typename... A>
bool iButton::Raise(const F& event, A&... args) {
  if (!event) return true;
  // The handler may destroy this button: keep the token and the handler.
  const LifeWatch life = m_life.Watch();
  // Destroying the button destroys `events` too, so the call runs on a copy that outlives it.
  const F handler = event;
  handler(args...);
  // On false the button is gone, and the caller must return without touching a member.
  return life.Alive();
}

// For example kSysButtonFace is 0x8000000F: the flag is set, the low byte gives index 15, and the
// site supplies the colour. A colour without the flag passes through unchanged.
Color iButton::Resolve(Color c) const {
  return (c & kSystemColorFlag) ? m_site->SystemColor(static_cast<int>(c & 0xFF)) : c;
}

void iButton::Changed(std::string_view persistedName) {
  m_site->PropertyChanged(persistedName);
}

// Disabled wins over everything else. A pressed button with the mouse dragged off it shows its
// resting face, though the press itself goes on.
int iButton::CurrentState() const {
  if (!m_enabled) return kDisabled;
  if (m_pressed) return MouseOver() ? kPressed : RestingState();
  return MouseOver() ? kHover : RestingState();
}

void iButton::cMouseAction(int cAction, bool vComplePaint) {
  if (cAction == m_drawnState && !vComplePaint) return;
  m_drawnState = cAction;
  DrawButton(cAction);
}

void iButton::ToggleIfToggleButton() {
  if (m_style == 1) m_value = !m_value;
}

// ---- properties -------------------------------------------------------------

void iButton::cDrawMode(std::int16_t mode) {
  m_drawMode = mode;
  Changed("cDrawMode");
  DrawButton(CurrentState());
}

void iButton::cFont(const plat::FontSpec& font) {
  m_font = font;
  Changed("cFont");
  DrawButton(CurrentState());
}

void iButton::cForeColor(Color color) {
  m_foreColor = color;
  Changed("cForeColor");
  DrawButton(CurrentState());
}

void iButton::Locked(bool locked) {
  m_locked = locked;
  Repaint();
}

// Just Style 1 holds a value; with any other style, setting true still leaves false.
void iButton::Value(bool value) {
  if (m_style == 1) {
    m_value = value;
    Repaint();
  } else {
    m_value = false;
  }
}

void iButton::AutoSize(bool autoSize) {
  m_autoSize = autoSize;
  Changed("AutoSize");
  if (autoSize) BuildStatePictures();
}

void iButton::Style(std::int32_t style) {
  m_style = style;
  Changed("Style");
  BuildStatePictures();
}

void iButton::BackPicture(ControlPicture picture) {
  m_backPicture = std::move(picture);
  Changed("BackPicture");
  BuildStatePictures();
}

void iButton::Icon(ControlPicture picture) {
  m_icon = std::move(picture);
  Changed("Icon");
}

void iButton::Enabled(bool enabled) {
  m_enabled = enabled;
  m_site->EnabledChanged(enabled);
  Changed("Enabled");
  Repaint();
}

void iButton::cBackStyle(int backStyle) {
  m_backStyle = backStyle;
  Changed("cBackStyle");
  // The mask survives just for back style 0 with a back colour that does not resolve to black.
  // Otherwise it is dropped both here and at the site before the redraw.
  if (Resolve(m_backColor) == 0 || backStyle != 0) {
    m_maskImage.reset();
    m_site->SetMaskPicture(nullptr);
  }
  DrawButton(CurrentState());
}

void iButton::Caption(std::string caption) {
  m_caption = std::move(caption);
  Changed("Caption");
  if (m_accessibleName.empty()) m_site->AccessibleNameChanged(m_caption);
  DrawButton(CurrentState());
}

void iButton::AccessibleName(std::string name) {
  m_accessibleName = std::move(name);
  // Passes the getter's result rather than the new text, so that clearing the name hands the
  // caption back to the site.
  m_site->AccessibleNameChanged(AccessibleName());
}

// ---- placement --------------------------------------------------------------

void iButton::Move(int left, int top, int width, int height) {
  Move(left, top);
  Resize({width, height});
}

void iButton::Move(int left, int top) {
  m_position = {left, top};
  m_site->PositionChanged({twips::ToPixels(left), twips::ToPixels(top)});
}

void iButton::Resize(Size size) {
  // This check also ends the recursion with OnResize: AutoSize calls Resize with the picture's
  // size, which runs OnResize again, and that second call with the same size stops here.
  if (size == m_size) return;
  m_size = size;
  m_site->SizeChanged(twips::ToPixels(size));
  // The surface must fit the new size before OnResize paints on it.
  EnsureSurface();
  OnResize();
}

void iButton::OnResize() {
  // With AutoSize the picture overrides the requested size. A strip 300 pixels wide gives a button
  // about 100 wide in Style 0 and about 50 in any other style.
  if (m_autoSize && m_backPicture) {
    const Size picture = StatePictureSizeOf(m_backPicture.PixelSize(), m_style);
    // A strip too narrow for its pictures leaves the size as it is.
    if (picture.cx > 0 && picture.cy > 0) Resize(twips::FromPixels(picture));
  }
  Repaint();
}

// ---- persistence ------------------------------------------------------------

void iButton::ReadProperties(const plat::PropertyBag& bag) {
  m_backPicture = ReadPictureProperty(bag, "BackPicture", m_loader);  // no rebuild yet
  m_icon = ReadPictureProperty(bag, "Icon", m_loader);
  m_enabled = BagBool(bag.ReadProperty("Enabled", true), true);
  m_site->EnabledChanged(m_enabled);
  m_backStyle = BagInt(bag.ReadProperty("cBackStyle", 1), 1);
  m_caption = BagText(bag.ReadProperty("Caption", std::string()), std::string());
  m_style = BagInt(bag.ReadProperty("Style", 0), 0);
  // A missing entry means true, although a new control starts with false, because WriteProperties
  // uses true as its default. The defaults of the two methods must stay equal, or a value left out
  // on writing comes back different.
  m_autoSize = BagBool(bag.ReadProperty("AutoSize", true), true);
  // The bag holds the colour as a signed number: kSysButtonText, 0x80000012, is stored as
  // -2147483630, and the cast restores the same bits.
  m_foreColor =
      static_cast<Color>(BagInt(bag.ReadProperty("cForeColor", static_cast<std::int32_t>(m_foreColor)),
                                static_cast<std::int32_t>(m_foreColor)));
  const plat::PropertyValue font = bag.ReadProperty("cFont", FontToText(m_font));
  // A value of another kind or malformed text keeps the current font.
  if (const auto* text = std::get_if<std::string>(&font))
    if (auto parsed = FontFromText(*text)) m_font = std::move(*parsed);
  m_drawMode = static_cast<std::int16_t>(BagInt(bag.ReadProperty("cDrawMode", m_drawMode), m_drawMode));
}

void iButton::WriteProperties(plat::PropertyBag& bag) const {
  WritePictureProperty(bag, "BackPicture", m_backPicture);
  WritePictureProperty(bag, "Icon", m_icon);
  bag.WriteProperty("Enabled", m_enabled, true);
  bag.WriteProperty("Style", m_style, 0);
  bag.WriteProperty("cBackStyle", m_backStyle, 1);
  bag.WriteProperty("Caption", m_caption, std::string());
  bag.WriteProperty("AutoSize", m_autoSize, true);
  // Always written: a default of another kind never equals the value.
  const plat::PropertyValue never{false};
  bag.WriteProperty("cFont", FontToText(m_font), never);
  bag.WriteProperty("cDrawMode", static_cast<std::int32_t>(m_drawMode), never);
  bag.WriteProperty("cForeColor", static_cast<std::int32_t>(m_foreColor), never);
}

// ---- mouse ------------------------------------------------------------------

void iButton::OnMouseMove(std::int16_t button, std::int16_t shift, float x, float y) {
  if (!Raise(events.MouseMove, button, shift, x, y)) return;
  if (!MouseOver()) return;
  m_site->SetCursor(SystemCursor::Hand);
  // Runs once per visit: m_hover stays set until OnHoverTimer finds the mouse gone.
  if (!m_hover) {
    cMouseAction(kHover, false);
    m_hover = true;
    m_site->EnableHoverTimer(true);
    // Raised last, so nothing touches the button if the handler destroys it.
    Raise(events.MouseOver);
  }
}

// Notices the mouse leaving by polling. During a press it switches between the pressed and the
// resting face as the mouse crosses the edge; MouseOut waits until the press is over.
void iButton::OnHoverTimer() {
  if (MouseOver()) {
    if (m_pressed) cMouseAction(kPressed, false);
    return;
  }
  if (m_pressed) {
    cMouseAction(RestingState(), false);  // the timer keeps running while pressed
    return;
  }
  m_site->EnableHoverTimer(false);
  m_hover = false;
  if (!Raise(events.MouseOut)) return;
  cMouseAction(RestingState(), false);
}

void iButton::OnMouseDown(std::int16_t button, std::int16_t shift, float x, float y) {
  // Covers focus that arrived before this call. If it arrives later, OnGotFocus recognises the
  // press by m_clickArmed, which is therefore set before the event is raised.
  if (m_focused) m_focusFromMouse = true;  // the press brought the focus (or found it here)
  m_clickArmed = true;
  m_afterDblClick = false;
  if (!Raise(events.MouseDown, button, shift, x, y)) return;
  // Kept for OnDblClick and OnClick, which receive no button; it is the value the handler left.
  m_lastButton = button;
  if (button == kLeftButton) {
    m_site->SetCursor(SystemCursor::Arrow);
    cMouseAction(kPressed, false);
    m_pressed = true;
  }
}

void iButton::OnDblClick() {
  m_clickArmed = false;  // the platform raises no click for a double click
  // The next OnMouseUp uses this up and then skips the toggle.
  m_afterDblClick = true;
  if (m_lastButton == kLeftButton) cMouseAction(kPressed, false);
  Raise(events.DBClick);
}

void iButton::OnMouseUp(std::int16_t button, std::int16_t shift, float x, float y) {
  // Tested before MouseUp is raised, since the handler may change x and y. The far edges are
  // outside: at a width of 1500 twips, 1499 is in and 1500 is out.
  const bool inside =
      x >= 0 && y >= 0 && x < static_cast<float>(m_size.cx) && y < static_cast<float>(m_size.cy);
  const bool click = std::exchange(m_clickArmed, false) && inside;
  // The release that ends a double click raises no Click, so it must not
  // toggle either: a form reads Value in Click and would lose track of it.
  const bool endsDoubleClick = std::exchange(m_afterDblClick, false);
  if (!Raise(events.MouseUp, button, shift, x, y)) return;
  if (button == kLeftButton) {
    if (MouseOver()) {
      if (!endsDoubleClick) ToggleIfToggleButton();
      // The full repaint is needed because the toggle may have changed Value while the drawn state
      // stayed the same.
      cMouseAction(kHover, true);
    } else {
      cMouseAction(RestingState(), true);
    }
  }
  // Must be cleared before OnClick, whose Repaint would otherwise draw the pressed face again.
  m_pressed = false;
  if (click) OnClick();
}

void iButton::OnClick() {
  if (m_lastButton != kLeftButton) return;
  Repaint();
  Raise(events.Click);
}

// ---- keyboard and focus -----------------------------------------------------

void iButton::OnKeyDown(std::int16_t keyCode, std::int16_t shift) {
  m_focusFromMouse = false;  // the keyboard is in use: the focus shows
  // The handler can cancel or replace the key by changing keyCode, for example to 0.
  if (!Raise(events.KeyDown, keyCode, shift)) return;
  if (keyCode == kKeyEnter) {
    KeyboardClick();
  } else if (keyCode == kKeySpace) {
    // Space shows the pressed face here and acts when released in OnKeyUp, whereas Enter acts at
    // once.
    cMouseAction(kPressed, true);
    if (!m_hover) DrawFocusRectangle();
  }
}

void iButton::OnKeyUp(std::int16_t keyCode, std::int16_t shift) {
  if (!Raise(events.KeyUP, keyCode, shift)) return;
  if (keyCode == kKeySpace) KeyboardClick();
}

void iButton::KeyboardClick() {
  // Toggles before Click is raised, so the handler reads the new Value.
  ToggleIfToggleButton();
  Repaint();
  if (!m_hover) DrawFocusRectangle();
  Raise(events.Click);
}

void iButton::OnKeyPress(std::int16_t keyAscii) {
  Raise(events.KeyPress, keyAscii);
}

void iButton::OnGotFocus() {
  m_focused = true;
  m_focusFromMouse = m_pressed || m_clickArmed;  // the press that is giving the focus
  Repaint();
  if (!m_pressed) DrawFocusRectangle();
}

void iButton::OnLostFocus() {
  // Both focus flags are cleared before the repaint, because RestingState reads them to choose the
  // face.
  m_focused = false;
  m_focusFromMouse = false;
  Repaint();
}

void iButton::OnShow() {
  if (m_tagged) return;
  BuildStatePictures();
  m_tagged = true;
}

}  // namespace brek
