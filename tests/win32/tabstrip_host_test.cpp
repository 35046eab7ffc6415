// The tab strip on the Windows backend, under Wine: windows as pages, GDI
// drawing, injected input, watched through CSubclass. The cases are the
// shared ones.
#include "backend/win32/tabstrip_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/win32/canvas_gdi.h"
#include "common/tabstrip_host_suite.h"
#include "win_test_env.h"

namespace brek::test {
namespace {

COLORREF ToColorRef(unsigned rgb) {
  return RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
}
unsigned ToRgb(COLORREF c) {
  return (unsigned(GetRValue(c)) << 16) | (unsigned(GetGValue(c)) << 8) | GetBValue(c);
}

LRESULT CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == WM_ERASEBKGND) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
    FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
    DeleteObject(brush);
    return 1;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void RegisterTestClasses() {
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
  explicit ColourPage(unsigned rgb) {
    m_hwnd = CreateWindowExA(0, "BrekTestPage", "page", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    m_created = m_hwnd;
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(ToColorRef(rgb)));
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
    if (!m_hwnd) return;
    DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    ++unloads;
    item.reset();
  }
  // The window as it was created, to ask the system about after Unload.
  HWND Created() const { return m_created; }
  int unloads = 0;
  std::shared_ptr<CTabItem> item;

 private:
  HWND m_hwnd;
  HWND m_created;
};

class WinStripHarness final : public StripHarness {
 public:
  explicit WinStripHarness(std::int32_t style) : m_graphics(GetModuleHandleA(nullptr)) {
    RegisterTestClasses();
    SetCursorPos(1200, 1000);  // the pointer starts away from the strip
    m_form = CreateWindowExA(0, "BrekTestPlain", "form", WS_POPUP | WS_VISIBLE, 0, 0, 640, 300, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    m_container = CreateWindowExA(0, "BrekTestPlain", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 40, 600,
                                  200, m_form, nullptr, GetModuleHandleA(nullptr), nullptr);
    m_host = std::make_unique<win32::WinTabStripHost>(m_form, m_graphics);
    plat::PropertyBag bag;
    bag.WriteProperty("TabStyle", style, std::int32_t{0});
    Strip().ReadProperties(bag);
    m_host->SetBounds(0, 0, 600);
    Strip().SethContainerWnd(reinterpret_cast<WindowHandle>(m_container));
    Strip().LockReDraw(false);
    for (unsigned colour : kPageColours) {
      m_pages.push_back(std::make_shared<ColourPage>(colour));
      const std::string number = std::to_string(m_pages.size());
      Strip().TabItems().Add(std::string("Tab").append(number), m_pages.back(),
                             std::string("k").append(number));
    }
    UpdateWindow(m_form);
    test::PumpFor(150);
  }
  ~WinStripHarness() override {
    for (auto& page : m_pages) page->item.reset();
    m_host.reset();
    DestroyWindow(m_form);
    test::PumpFor(150);
  }
  WinStripHarness(const WinStripHarness&) = delete;
  WinStripHarness& operator=(const WinStripHarness&) = delete;

  uTab& Strip() override { return m_host->Strip(); }
  Size StripSize() override {
    RECT rc;
    GetClientRect(m_host->Hwnd(), &rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
  }
  unsigned StripPixel(int x, int y) override {
    test::PumpFor(30);
    HDC dc = GetDC(nullptr);
    const POINT p = Screen(x, y);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(nullptr, dc);
    return ToRgb(c);
  }
  void MoveTo(int x, int y) override {
    const POINT p = Screen(x, y);
    SetCursorPos(p.x, p.y);
    test::PumpFor(150);
  }
  void Click(int x, int y) override {
    MoveTo(x, y);
    const POINT p = Screen(x, y);
    ClickAt(p.x, p.y);
    test::PumpFor(200);
  }
  void DoubleClick(int x, int y) override {
    const POINT p = Screen(x, y);
    ClickAt(p.x, p.y);
    ClickAt(p.x, p.y);
  }
  void Pump(int ms) override { test::PumpFor(ms); }
  bool PumpUntil(const std::function<bool()>& done, int ms) override { return test::PumpUntil(done, ms); }
  void ResizeContainer(int width, int height) override {
    SetWindowPos(m_container, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  }

  int Unloads(int page) override { return m_pages[page]->unloads; }
  bool PageDestroyed(int page) override { return !IsWindow(m_pages[page]->Created()); }
  bool PageHosted(int page) override {
    const HWND hwnd = m_pages[page]->Created();
    return GetParent(hwnd) == m_container && !(GetWindowLongA(hwnd, GWL_STYLE) & WS_CAPTION);
  }
  bool PageOnItsOwn(int page) override {
    const HWND hwnd = m_pages[page]->Created();
    return IsWindow(hwnd) && GetParent(hwnd) == nullptr && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CAPTION);
  }
  bool PageVisible(int page) override { return IsWindowVisible(m_pages[page]->Created()); }
  Size PageSize(int page) override {
    RECT rc;
    if (!GetWindowRect(m_pages[page]->Created(), &rc)) return {};
    return {rc.right - rc.left, rc.bottom - rc.top};
  }

 private:
  POINT Screen(int x, int y) const {
    POINT p{x, y};
    ClientToScreen(m_host->Hwnd(), &p);
    return p;
  }

  win32::GdiGraphics m_graphics;
  std::unique_ptr<win32::WinTabStripHost> m_host;
  HWND m_form;
  HWND m_container;
  std::vector<std::shared_ptr<ColourPage>> m_pages;
};

}  // namespace

std::unique_ptr<StripHarness> MakeStripHarness(std::int32_t tabStyle) {
  return std::make_unique<WinStripHarness>(tabStyle);
}

std::function<unsigned(int, int)> LoadSkin(int bitmapId) {
  std::shared_ptr<plat::Image> image =
      win32::GdiGraphics(GetModuleHandleA(nullptr)).LoadBitmapResource(bitmapId);
  if (!image) return {};
  return [image](int x, int y) {
    return ToRgb(GetPixel(dynamic_cast<const win32::GdiImage&>(*image).SourceDc(), x, y));
  };
}

// GDI's stretch takes the source row under each target row's top edge, and
// its rows may come from either neighbour.
int StretchedBackgroundRow(int y) {
  return y * 28 / 32;
}
int StretchTolerance() {
  return 6;
}

}  // namespace brek::test
