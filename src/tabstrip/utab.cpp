// uTab: state, properties, mouse handling and page hosting. Drawing is in
// utab_paint.cpp.
#include "tabstrip/utab.h"

#include "base/go_on.h"
#include "tabstrip/tab_error.h"
#include "tabstrip/tab_item.h"
#include "tabstrip/tab_keys.h"
#include "tabstrip/tab_paint.h"

namespace brek {
namespace {

// Fractions round half to even (2.5 gives 2) and true becomes -1. A value of another type, such as
// a string, gives the fallback.
std::int32_t AsInt32(const plat::PropertyValue& value, std::int32_t fallback) {
  if (const auto* n = std::get_if<std::int32_t>(&value)) return *n;
  if (const auto* d = std::get_if<double>(&value)) return RoundHalfEven(*d);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? -1 : 0;
  return fallback;
}

constexpr std::int16_t kLeftButton = 1;

}  // namespace

uTab::uTab(TabHost& host) : m_host(host) {
  plat::Graphics& graphics = m_host.Graphics();
  m_skinFlat = graphics.LoadBitmapResource(kFlatSkinId);
  m_skinRounded = graphics.LoadBitmapResource(kRoundedSkinId);
  m_items.SetOwner(this);
  m_normalFont.weight = 100;  // the system GUI font, thin
  m_boldFont.weight = 700;
}

uTab::~uTab() {
  // Pages may keep their items beyond the strip; they must not reach it.
  for (const auto& item : m_items.Items()) item->SetOwner(nullptr);
  m_items.SetOwner(nullptr);
  FreeBuffers();
}

// While locked, ComputeStandardWidth and LayoutItems do nothing, so unlocking has to catch up on
// both before it repaints. The width comes first because the layout places the tabs with it.
void uTab::LockReDraw(bool bLock) {
  m_redraw = !bLock;
  if (!m_redraw) return;
  ComputeStandardWidth();
  LayoutItems();
  Repaint(true);
}

void uTab::SethContainerWnd(WindowHandle container) {
  m_container = container;
  m_host.WatchContainer(container);
}

// A negative value clears the selection and leaves the pages as they are; a value past the last
// tab is ignored, so with 3 tabs 0 to 2 select. TabChanged is not raised here, unlike for a press
// or a key.
void uTab::SetSelected(std::int32_t v) {
  if (v < 0) {
    m_selected = -1;
    Repaint(true);
    return;
  }
  if (v > m_items.Count() - 1) return;
  m_selected = v;
  FitSelectedPage();
  Repaint(true);
}

void uTab::RefreshPage() {
  // A selection outside the list gives no item here, so it ends in the same error as a tab without
  // a page.
  const std::shared_ptr<CTabItem> item = m_items.Item(m_selected);
  if (!item || !item->Form())
    throw TabError(TabError::kNoObject, "Object variable or With block variable not set");
  item->Form()->RefreshPage();
}

void uTab::ReadProperties(const plat::PropertyBag& bag) {
  // The current value serves both as the bag's default and as the fallback, so an unusable entry
  // leaves the setting unchanged.
  m_style = AsInt32(bag.ReadProperty("TabStyle", m_style), m_style);
  m_leftSize = AsInt32(bag.ReadProperty("TabLeftSize", m_leftSize), m_leftSize);
  m_rightSize = AsInt32(bag.ReadProperty("TabRightSize", m_rightSize), m_rightSize);
  if (m_host.RunMode()) m_host.WatchOwnWindow();
}

void uTab::WriteProperties(plat::PropertyBag& bag) const {
  // Written always: a default of another type never equals the value.
  const plat::PropertyValue noDefault{std::string()};
  bag.WriteProperty("TabStyle", m_style, noDefault);
  bag.WriteProperty("TabLeftSize", m_leftSize, noDefault);
  bag.WriteProperty("TabRightSize", m_rightSize, noDefault);
}

void uTab::OnResize() {
  // Each step runs even when an earlier one failed.
  GoOn("uTab.Resize: height", [&] { m_host.SetStripHeight(StripHeight()); });
  GoOn("uTab.Resize: buffers", [&] { CreateBuffers(); });
  // Has to precede the layout, which reads the stored width.
  GoOn("uTab.Resize: standard width", [&] { ComputeStandardWidth(); });
  GoOn("uTab.Resize: layout", [&] { LayoutItems(); });
  GoOn("uTab.Resize: paint", [&] { Repaint(true); });
}

TabLayoutInput uTab::LayoutInput() const {
  return TabLayoutInput{m_style, StripWidth(), m_leftSize, m_rightSize};
}

std::int32_t uTab::StripWidth() const {
  return RoundHalfEven(m_host.ScaleWidth());
}

HitResult uTab::HitTest(std::int32_t x, std::int32_t y) const {
  // The qualifier is needed: inside the class the plain name finds the member, not the free
  // function. The same holds for the two methods below.
  return brek::HitTest(LayoutInput(), m_items.Items(), x, y);
}

void uTab::ComputeStandardWidth() {
  if (m_redraw) m_standardWidth = brek::ComputeStandardWidth(LayoutInput(), m_items.Items());
}

void uTab::LayoutItems() {
  if (m_redraw) brek::LayoutItems(LayoutInput(), m_standardWidth, m_items.Items());
}

void uTab::Raise(const MouseEvent& event, std::int32_t index, std::int16_t button, std::int16_t shift,
                 float x, float y) {
  if (event) event(index, button, shift, x, y);
}

// Only the left button is hit-tested; for the others OnMouseDown reports index 0 wherever the
// pointer is. A press on a close button neither selects nor closes the tab: it only sets the
// pressed state, and HandleMouseUp does the closing.
void uTab::PressHandling(std::int16_t button, std::int16_t shift, float x, float y, std::int32_t& hitIndex) {
  hitIndex = 0;
  if (button == kLeftButton) {
    const HitResult hit = HitTest(RoundHalfEven(x), RoundHalfEven(y));
    hitIndex = hit.index;
    if (hit.index >= 0 && hit.index < m_items.Count()) {
      if (hit.index != m_selected && !hit.overClose) {
        if (hit.index < m_items.Count()) {
          m_selected = hit.index;
          FitSelectedPage();
        }
        DrawItems(true);
      } else if (hit.overClose && m_mouseState != kMouseClosePressed) {
        m_mouseState = kMouseClosePressed;
        DrawItems(true);
      }
      // Raised for every left press on a tab, including the one already selected and a press on a
      // close button.
      if (TabChanged) TabChanged();
    }
  }
  Raise(OnMouseDown, hitIndex, button, shift, x, y);
}

void uTab::HandleMouseDown(std::int16_t button, std::int16_t shift, float x, float y) {
  // Every press is recorded, so that a double click replays the press it
  // completes.
  m_lastPress = PressRecord{button, shift, x, y};
  std::int32_t hit = 0;
  PressHandling(button, shift, x, y, hit);
}

void uTab::HandleDblClick() {
  // The record is copied and the hit taken before the replay, because handlers called by
  // PressHandling may change the tabs. OnDblClick thus reports the tab that was under the pointer
  // beforehand.
  const PressRecord press = m_lastPress;
  const HitResult hit = HitTest(RoundHalfEven(press.x), RoundHalfEven(press.y));
  std::int32_t ignored = 0;
  PressHandling(press.button, press.shift, press.x, press.y, ignored);
  Raise(OnDblClick, hit.index, press.button, press.shift, press.x, press.y);
}

bool uTab::HandleKey(unsigned modifiers, int virtualKey) {
  if (!IsTabKey(modifiers, virtualKey)) return false;
  // A tab key without a target, such as Ctrl+5 with three tabs, changes nothing but still returns
  // true, so the caller can tell it from an ordinary key.
  const std::optional<std::int32_t> to = TabSelectedByKey(modifiers, virtualKey, m_selected, m_items.Count());
  if (to) SelectAsPressed(*to);
  return true;
}

void uTab::SelectAsPressed(std::int32_t index) {
  // As a press on the tab: the page comes to the front, then TabChanged.
  if (index != m_selected) {
    m_selected = index;
    FitSelectedPage();
    DrawItems(true);
  }
  if (TabChanged) TabChanged();
}

bool uTab::SelectByAction(std::int32_t index) {
  if (index < 0 || index >= m_items.Count()) return false;
  SelectAsPressed(index);
  return true;
}

// False means there is no such tab or it hides its close button. True does not promise that the
// tab has gone, since Remove's own result is not passed on.
bool uTab::CloseByAction(std::int32_t index) {
  if (index < 0 || index >= m_items.Count() || m_items.Items()[static_cast<std::size_t>(index)]->HideButton())
    return false;
  m_items.Remove(index, true);
  Repaint(true);
  return true;
}

Rect uTab::TabBounds(std::int32_t index) const {
  if (index < 0 || index >= m_items.Count()) return {};
  const CTabItem& item = *m_items.Items()[static_cast<std::size_t>(index)];
  // Left counts from the tab area, so the area's offset is added: with an offset of 40, a flat
  // first tab (Left 14, width 108) spans 54 to 162.
  const int left = m_leftSize + item.Left();
  return {left, 0, left + item.Width(), StripHeight()};
}

void uTab::HandleMouseMove(std::int16_t button, std::int16_t shift, float x, float y) {
  if (button != 0) {
    // While a button is held the hover and the pressed glyph stay as they were.
    Raise(OnMouseMove, 0, button, shift, x, y);
    return;
  }
  m_host.TrackMouseLeave();
  const HitResult hit = HitTest(RoundHalfEven(x), RoundHalfEven(y));
  const std::int32_t state = hit.overClose ? kMouseOverClose : kMouseNone;
  // Drawing happens only when the tab or the close button state changes. Moving from a tab's
  // caption to its close button redraws but raises no OnMouseHover, as the index is the same.
  if (hit.index != m_hover || state != m_mouseState) {
    if (hit.index != m_hover) Raise(OnMouseHover, hit.index, button, shift, x, y);
    m_hover = hit.index;
    m_mouseState = state;
    DrawItems(true);
  }
  Raise(OnMouseMove, hit.index, button, shift, x, y);
}

void uTab::HandleMouseUp(std::int16_t button, std::int16_t shift, float x, float y) {
  if (button != kLeftButton) {
    Raise(OnMouseUp, 0, button, shift, x, y);
    return;
  }
  // Taken before any removal, so after a close OnMouseUp still reports the position the closed tab
  // had.
  const HitResult hit = HitTest(RoundHalfEven(x), RoundHalfEven(y));
  m_mouseState = kMouseNone;
  // A tab closes when the release is on the close button of the tab over
  // which the button went down (the hover is frozen while it is held).
  if (hit.index >= 0 && hit.index < m_items.Count() && hit.index == m_hover && hit.overClose &&
      !m_items.Items()[static_cast<std::size_t>(hit.index)]->HideButton())
    m_items.Remove(hit.index, true);
  Repaint(true);
  Raise(OnMouseUp, hit.index, button, shift, x, y);
}

void uTab::HandleMouseLeave() {
  if (m_hover != -1) {
    m_hover = -1;
    DrawItems(true);
  }
  if (OnMouseLeave) OnMouseLeave();
}

// ---- Page hosting and the IuTab face ---------------------------------------

void uTab::AttachPage(WindowHandle page) {
  // Without a container the page is adopted with an empty size.
  const Size client = m_container ? m_host.ClientSize(m_container) : Size{};
  m_host.Adopt(page, m_container, client);
}

// Does nothing without a valid selection, a container or a page on the selected tab. Otherwise it
// sizes that page to the container, puts it on top and tells each page whether it is in front.
void uTab::FitSelectedPage() {
  if (m_selected < 0 || m_selected >= m_items.Count() || !m_container) return;
  const auto& item = m_items.Items()[static_cast<std::size_t>(m_selected)];
  if (!item->Form()) return;
  m_host.ShowOnTop(item->Form()->hWnd(), m_host.ClientSize(m_container));
  // The pages underneath stay where they are but are covered: they rest.
  const auto& items = m_items.Items();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (const auto& form = items[i]->Form()) form->SetInFront(static_cast<std::int32_t>(i) == m_selected);
}

void uTab::Add(const std::string&, ITabForm& form, const std::optional<std::string>&,
               const std::optional<TabArg>&) {
  AttachPage(form.hWnd());
  // A valid selection stays, so adding does not switch to the new tab. After -1 the selection
  // becomes 0.
  if (m_selected > m_items.Count() || m_selected < 0) m_selected = 0;
  ComputeStandardWidth();
  LayoutItems();
  DrawItems(true);
}

// The handler vetoes by setting cancel; with no handler the removal goes ahead.
bool uTab::BeforeRemove(std::int32_t index) {
  bool cancel = false;
  if (OnItemColose) OnItemColose(index, cancel);
  return !cancel;
}

void uTab::Remove(std::int32_t index) {
  // The closed tab's caption is drawn no more.
  if (m_itemBuffer) m_itemBuffer->ForgetTexts();
  ComputeStandardWidth();
  LayoutItems();
  // Keeps the selection on the same tab when one before it goes: with 3 selected, removing 1 gives
  // 2 and removing 4 leaves 3. Removing the selected tab itself falls back to 0, whose page
  // FitSelectedPage then brings to the front.
  if (index == m_selected)
    m_selected = 0;
  else if (m_selected > index)
    --m_selected;
  FitSelectedPage();
  DrawItems(true);
}

void uTab::Clear() {
  if (m_itemBuffer) m_itemBuffer->ForgetTexts();
  ComputeStandardWidth();
  // In an empty list 0 names no tab, and the range checks in FitSelectedPage and the key handling
  // treat it so.
  m_selected = 0;
  DrawItems(true);
}

void uTab::Redraw(bool) {
  Repaint(true);
}

void uTab::ChangeForm(CTabItem&, ITabForm& form) {
  // Each step runs even when the other fails (a page without a window is
  // simply not adopted).
  GoOn("uTab.ChangeForm: attach", [&] { AttachPage(form.hWnd()); });
  // Fits the selected tab's page, whichever item changed, so a new page on a background tab does
  // not come to the front.
  GoOn("uTab.ChangeForm: fit", [&] { FitSelectedPage(); });
}

WindowHandle uTab::hParent() const {
  // A failure in the host gives 0 instead of reaching the caller.
  return GoOn("uTab.hParent", WindowHandle{0}, [&] { return m_host.ParentForm(); });
}

void uTab::SetItemCaption(const TabArg& index, const std::string& caption) {
  // A missing key already throws inside Item; a number out of range comes back as nothing and
  // raises the error below.
  const std::shared_ptr<CTabItem> item = m_items.Item(index);
  if (!item) throw TabError(TabError::kNoObject, "Object variable or With block variable not set");
  item->SetCaption(caption);
}

}  // namespace brek
