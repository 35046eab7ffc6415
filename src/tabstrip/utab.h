#pragma once
// uTab: the custom-drawn, skinned tab strip. It keeps one tab per page,
// hosts the pages as children of a container window, draws itself from the
// skin bitmaps 106 (flat) and 107 (rounded) with three off-screen buffers,
// and raises events for its user.
//
// How a host embeds it
// --------------------
// A backend creates the strip's native child window and an implementation
// of TabHost for it (src/backend/gtk/tabstrip_host.h, win32/tabstrip_host.h
// do this), then:
//   1. constructs uTab(host)                       (loads skins, makes the list);
//   2. calls ReadProperties(bag)                   (style and margins; starts
//                                                   watching the strip window);
//   3. forwards native events: size changes -> OnResize(); press, release,
//      move, double click -> HandleMouseDown/Up/Move/HandleDblClick (pixels,
//      button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt); of
//      the watched window: erase -> nothing, paint -> PaintWindow(canvas),
//      mouse leave -> HandleMouseLeave(); the container's size changes ->
//      OnContainerSized();
//   4. implements TabHost::Present() by calling PaintWindow with a canvas
//      on the window.
// The strip's user then sets hContainerWnd, calls LockReDraw(false) (the
// strip lays out and draws nothing before), and works through TabItems().
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/property_bag.h"
#include "platform/canvas.h"
#include "platform/tab_host.h"
#include "tabstrip/itab.h"
#include "tabstrip/tab_items.h"
#include "tabstrip/tab_layout.h"

namespace brek {

class uTab final : public IuTab {
 public:
  // Mouse state: nothing, over the hovered tab's close button, that close
  // button pressed.
  static constexpr std::int32_t kMouseNone = 0;
  static constexpr std::int32_t kMouseOverClose = 1;
  static constexpr std::int32_t kMouseClosePressed = 2;

  explicit uTab(TabHost& host);
  ~uTab() override;
  uTab(const uTab&) = delete;
  uTab& operator=(const uTab&) = delete;

  // ---- Public members ---------------------------------------------------
  void refresh() { Repaint(true); }
  // Redrawing is locked from creation; unlocking lays out and draws at once.
  void LockReDraw(bool bLock);
  WindowHandle hWnd() const override { return m_host.Handle(); }
  WindowHandle hContainerWnd() const { return m_container; }
  // Watches the container for size changes (a previous one stays watched).
  void SethContainerWnd(WindowHandle container);
  CTabItems& TabItems() override { return m_items; }
  std::int32_t Selected() const { return m_selected; }
  // Negative clears the selection, beyond the last tab is ignored.
  void SetSelected(std::int32_t v) override;
  std::int32_t TabLeftSize() const { return m_leftSize; }
  void SetTabLeftSize(std::int32_t v) { m_leftSize = v; }
  std::int32_t TabRightSize() const { return m_rightSize; }
  void SetTabRight(std::int32_t v) { m_rightSize = v; }
  std::int32_t TabStyle() const { return m_style; }
  void SetTabStyle(std::int32_t v) { m_style = v; }
  // Reloads the selected page; TabError 91 when nothing is selected.
  void RefreshPage();

  // ---- Events, raised synchronously in this order of declaration --------
  using MouseEvent = std::function<void(std::int32_t itemIndex, std::int16_t& button, std::int16_t& shift,
                                        float& x, float& y)>;
  std::function<void()> TabChanged;
  MouseEvent OnDblClick;
  MouseEvent OnMouseDown;
  MouseEvent OnMouseHover;
  MouseEvent OnMouseMove;
  MouseEvent OnMouseUp;
  std::function<void()> OnMouseLeave;
  std::function<void(std::int32_t itemIndex, bool& cancel)> OnItemColose;
  std::function<void(plat::Canvas& hdc, std::int32_t cx, std::int32_t cy, bool& bSkipDefault)>
      OnDrawBackground;

  // ---- Persisted properties ---------------------------------------------
  // Reads "TabStyle", "TabLeftSize", "TabRightSize"; in run mode starts
  // watching the strip's own window.
  void ReadProperties(const plat::PropertyBag& bag);
  void WriteProperties(plat::PropertyBag& bag) const;

  // ---- Notifications from the host --------------------------------------
  void OnResize();
  void HandleMouseDown(std::int16_t button, std::int16_t shift, float x, float y);
  void HandleMouseMove(std::int16_t button, std::int16_t shift, float x, float y);
  void HandleMouseUp(std::int16_t button, std::int16_t shift, float x, float y);
  void HandleDblClick();
  // A key the strip's window (or its page) was offered: a tab key (see
  // tab_keys.h) selects as a press on the tab does and is taken (true),
  // even when there is no tab for it to go to.
  bool HandleKey(unsigned modifiers, int virtualKey);
  // An assistive technology's actions on tab `index`: selecting it as a
  // press on it does, closing it as a release on its close glyph does.
  // False when there is no such tab (or, to close, it has no close glyph).
  bool SelectByAction(std::int32_t index);
  bool CloseByAction(std::int32_t index);
  // Where tab `index` is drawn, in logical pixels of the strip window (an
  // empty rectangle when there is no such tab).
  Rect TabBounds(std::int32_t index) const;
  // The strip window's messages: nothing is erased; paint copies the
  // composite buffer; mouse leave clears the hover.
  void PaintWindow(plat::Canvas& window) const;
  void HandleMouseLeave();
  void OnContainerSized() { FitSelectedPage(); }

  // ---- IuTab --------------------------------------------------------------
  void Add(const std::string& caption, ITabForm& form, const std::optional<std::string>& key,
           const std::optional<TabArg>& index) override;
  bool BeforeRemove(std::int32_t index) override;
  void Remove(std::int32_t index) override;
  void Clear() override;
  void Redraw(bool bUpdate) override;
  void ChangeForm(CTabItem& item, ITabForm& form) override;
  std::int32_t GetSelected() const override { return m_selected; }
  WindowHandle hParent() const override;
  uTab& Control() override { return *this; }
  PageWindows& Windows() override { return m_host; }

  // ---- Internal, also for tests and benchmarks --------------------------
  void SetItemCaption(const TabArg& index, const std::string& caption);
  std::int32_t HoverIndex() const { return m_hover; }
  std::int32_t MouseState() const { return m_mouseState; }
  std::int32_t StandardWidth() const { return m_standardWidth; }
  bool RedrawEnabled() const { return m_redraw; }
  HitResult HitTest(std::int32_t x, std::int32_t y) const;
  void Repaint(bool bUpdate);
  void DrawBackground();
  void DrawItems(bool bUpdate);
  void ComputeStandardWidth();
  void LayoutItems();
  void CreateBuffers();
  void FreeBuffers();
  const plat::Canvas* CompositeBuffer() const { return m_composite.get(); }
  const plat::Canvas* ItemBuffer() const { return m_itemBuffer.get(); }

 private:
  struct PressRecord {
    std::int16_t button = 0;
    std::int16_t shift = 0;
    float x = 0;
    float y = 0;
  };

  TabLayoutInput LayoutInput() const;
  std::int32_t StripWidth() const;
  int StripHeight() const { return MetricsOf(m_style).stripHeight; }
  const plat::Image* Skin() const { return m_style == 0 ? m_skinFlat.get() : m_skinRounded.get(); }
  void AttachPage(WindowHandle page);
  void FitSelectedPage();
  void SelectAsPressed(std::int32_t index);
  void PressHandling(std::int16_t button, std::int16_t shift, float x, float y, std::int32_t& hitIndex);
  void DrawTab(std::int32_t index, const CTabItem& item, bool selected);
  void Raise(const MouseEvent& event, std::int32_t index, std::int16_t button, std::int16_t shift, float x,
             float y);

  TabHost& m_host;
  std::unique_ptr<plat::Image> m_skinFlat;
  std::unique_ptr<plat::Image> m_skinRounded;
  CTabItems m_items;
  std::int32_t m_standardWidth = 108;
  std::int32_t m_leftSize = 40;
  std::int32_t m_rightSize = 0;
  std::int32_t m_style = 0;
  plat::FontSpec m_normalFont;
  plat::FontSpec m_boldFont;
  std::int32_t m_selected = -1;
  std::int32_t m_hover = -1;
  std::int32_t m_mouseState = kMouseNone;
  bool m_redraw = false;
  WindowHandle m_container = 0;
  PressRecord m_lastPress;
  std::unique_ptr<plat::Canvas> m_composite;
  std::unique_ptr<plat::Canvas> m_background;
  std::unique_ptr<plat::Canvas> m_itemBuffer;
};

}  // namespace brek
