/*
 * Puts a real tab strip on screen over coloured page windows, so that a test can tell which page
 * shows by reading one screen pixel. The fixture's constructor registers the window classes,
 * creates the form and its container, passes the style in through a property bag and adds the tabs
 * last. Its mouse and pixel helpers take coordinates relative to the strip, turn them into screen
 * positions and pump messages so that input and painting have been handled. Pages go to the strip
 * as shared pointers and keep one to their tab item, which the destructor clears before the host
 * goes.
 */
#pragma once
// A form with a tab strip of three coloured pages, for the tab strip's tests
// under Wine, and the skin bitmaps as the program carries them.
#include "backend/win32/win.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "backend/win32/canvas_gdi.h"
#include "backend/win32/tabstrip_host.h"
#include "tabstrip/tab_item.h"
#include "win_test_env.h"

namespace brek::test {

constexpr COLORREF kPageColours[] = {RGB(192, 48, 32), RGB(32, 160, 64), RGB(32, 64, 192)};

inline LRESULT CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == WM_ERASEBKGND) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The colour travels in the window's user data, which is zero until the ColourPage constructor
    // has stored it, so an erase before that would paint black.
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
    FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
    DeleteObject(brush);
    // Nonzero tells Windows that the background is done; the class has no brush to fall back on.
    return 1;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

inline LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

inline void RegisterTestClasses() {
  // The static initializer runs once per process however many forms are built, because registering
  // a class name a second time fails.
  static const bool done = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PageProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "BrekTestPage";
    RegisterClassA(&wc);
    wc.lpfnWndProc = PlainProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "BrekTestPlain";
    RegisterClassA(&wc);
    return true;
  }();
  (void)done;
}

// A page: a top-level window painted in one colour.
class ColourPage final : public ITabForm {
 public:
  explicit ColourPage(COLORREF colour) {
    m_hwnd = CreateWindowExA(0, "BrekTestPage", "page", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
  }
  ~ColourPage() override {
    if (m_hwnd) DestroyWindow(m_hwnd);
  }
  ColourPage(const ColourPage&) = delete;
  ColourPage& operator=(const ColourPage&) = delete;
  WindowHandle hWnd() const override { return reinterpret_cast<WindowHandle>(m_hwnd); }
  void Initialize(IuTab&, const std::shared_ptr<CTabItem>& it) override { item = it; }
  void RefreshPage() override {}
  void Unload() override {
    // A second call stops here, so unloads counts windows really destroyed and does not pass 1.
    // The null handle also keeps the destructor from destroying the window again.
    if (!m_hwnd) return;
    DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    ++unloads;
    item.reset();
  }
  HWND Hwnd() const { return m_hwnd; }
  int unloads = 0;
  std::shared_ptr<CTabItem> item;

 private:
  HWND m_hwnd;
};

// The skin bitmap as the program carries it.
class Skin {
 public:
  explicit Skin(int id) { m_image = win32::GdiGraphics(GetModuleHandleA(nullptr)).LoadBitmapResource(id); }
  bool Ok() const { return m_image != nullptr; }
  COLORREF Pixel(int x, int y) const {
    // Needs Ok() to be true, since the image is dereferenced unchecked. The cast throws
    // std::bad_cast for an image that is not a GdiSource.
    return GetPixel(dynamic_cast<const win32::GdiSource&>(*m_image).PixelsFor(win32::SystemDpi()).dc, x, y);
  }

 private:
  std::unique_ptr<plat::Image> m_image;
};

constexpr COLORREF kKey = RGB(255, 0, 255);

inline bool Near(COLORREF a, COLORREF b, int tolerance = 2) {
  // Compares channel by channel: with tolerance 2, RGB(192, 48, 32) is near RGB(194, 46, 32) but
  // not RGB(195, 48, 32).
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// A form with the strip at the top (600 wide) and a 600 x 200 container below.
class StripForm {
 public:
  explicit StripForm(std::int32_t style) : m_graphics(GetModuleHandleA(nullptr)) {
    RegisterTestClasses();
    SetCursorPos(1200, 1000);
    m_form = CreateWindowExA(0, "BrekTestPlain", "form", WS_POPUP | WS_VISIBLE, 0, 0, 640, 300, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    m_container = CreateWindowExA(0, "BrekTestPlain", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 40, 600,
                                  200, m_form, nullptr, GetModuleHandleA(nullptr), nullptr);
    host = std::make_unique<win32::WinTabStripHost>(m_form, m_graphics);
    plat::PropertyBag bag;
    bag.WriteProperty("TabStyle", style, std::int32_t{0});
    Strip().ReadProperties(bag);
    host->SetBounds(0, 0, 600);
    Strip().SethContainerWnd(reinterpret_cast<WindowHandle>(m_container));
    Strip().LockReDraw(false);
    for (COLORREF colour : kPageColours) {
      pages.push_back(std::make_shared<ColourPage>(colour));
      // The page is already in the vector, so numbering starts at 1: "Tab1" with key "k1", up to
      // "Tab3" with "k3".
      const std::string number = std::to_string(pages.size());
      Strip().TabItems().Add(std::string("Tab").append(number), pages.back(),
                             std::string("k").append(number));
    }
    UpdateWindow(m_form);
    PumpUntilPostedRuns();
  }
  // The host is reset by hand because it is declared before m_graphics: left to member
  // destruction, it would outlive the graphics object it was built with. It also goes before the
  // form that is its parent.
  ~StripForm() {
    for (auto& page : pages) page->item.reset();
    host.reset();
    DestroyWindow(m_form);
    PumpUntilPostedRuns();
  }
  StripForm(const StripForm&) = delete;
  StripForm& operator=(const StripForm&) = delete;
  uTab& Strip() { return host->Strip(); }
  POINT Screen(int x, int y) const {
    POINT p{x, y};
    ClientToScreen(host->Hwnd(), &p);
    return p;
  }
  // What the screen shows once every window has painted what it had to.
  COLORREF StripPixel(int x, int y) const {
    PumpUntilPostedRuns();
    HDC dc = GetDC(nullptr);
    const POINT p = Screen(x, y);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(nullptr, dc);
    return c;
  }
  // The container starts at y = 40 in the form and the strip at 0, so container point (10, 5) is
  // strip point (10, 45).
  COLORREF ContainerPixel(int x, int y) const { return StripPixel(x, 40 + y); }
  void MoveTo(int x, int y) {
    const POINT p = Screen(x, y);
    SetCursorPos(p.x, p.y);
    PumpUntilPostedRuns();
  }
  void Click(int x, int y) {
    MoveTo(x, y);
    const POINT p = Screen(x, y);
    ClickAt(p.x, p.y);
    PumpUntilPostedRuns();
  }
  std::unique_ptr<win32::WinTabStripHost> host;
  std::vector<std::shared_ptr<ColourPage>> pages;
  HWND Container() const { return m_container; }

 private:
  win32::GdiGraphics m_graphics;
  HWND m_form;
  HWND m_container;
};

}  // namespace brek::test
