// The main window on Windows under Wine, without page content: its frame
// (style, rounded region, maximise and restore, sizing by the corner with
// the smallest size), its layout, its tabs (one per address) and the exit
// dialog's answers, driven with injected input.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/public_data.h"
#include "backend/win32/browser_ole.h"
#include "backend/win32/button_host.h"
#include "backend/win32/canvas_gdi.h"
#include "backend/win32/main_window_parts.h"
#include "backend/win32/png_gdiplus.h"
#include "backend/win32/text.h"
#include "backend/win32/win_file_service.h"
#include "fakes/fake_signatures.h"
#include "fakes/scripted_http.h"
#include "mainwindow/web_main_frm.h"
#include "platform/services.h"
#include "win32/dde_client_runner.h"
#include "win32/win_test_env.h"

namespace brek {
namespace {

// Each test drives a real window on the test's own thread: it calls handlers or injects input,
// pumps messages until posted work has run, then compares screen rectangles, tab counts and flags
// with values worked out beforehand. Env supplies services shared by the whole process, while the
// fixture builds and destroys a window for each test. The exit dialog is answered from a second
// thread, started before the call that raises it, so the answer comes whether or not that call
// returns first. Tests that change process or system state, such as held keys or the work area,
// put it back at their end.
constexpr int kDesignW = 1036, kDesignH = 639;

// Members are initialised in the order they are declared. services is built from app, http, files
// and signatures, and controls from graphics, so each must stay below what it uses.
struct Env {
  win32::WinApp& app = test::WinTestApp();
  win32::GdiGraphics graphics{GetModuleHandleA(nullptr)};
  win32::WinControlFactory controls{graphics};
  win32::OleBrowserFactory browsers;
  win32::WinFileService files;
  test::ScriptedHttp http;  // no update check reaches the network
  test::FakeSignatures signatures;
  const plat::Services services{app, app, http, files, signatures, plat::SteadyClock()};
};

// Built on the first call, so after main has started, and handed to every test after that:
// anything the services remember carries over from one test to the next.
Env& TheEnv() {
  static Env* env = new Env;  // lives as long as the process, as in the program
  return *env;
}

// Screen coordinates in device pixels, with right and bottom lying one past the last pixel, so
// right - left is the width.
RECT WindowRectOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

// The dialog is recognised by being visible and exactly 242 x 140 device pixels, not by class or
// title. If its size changes, these numbers, the centring test and the button points below must
// change with it.
struct DialogFinder {
  HWND found = nullptr;
  static BOOL CALLBACK Visit(HWND h, LPARAM self) {
    RECT r = WindowRectOf(h);
    if (IsWindowVisible(h) && r.right - r.left == 242 && r.bottom - r.top == 140) {
      // FALSE ends the enumeration, so the first match is the one kept.
      reinterpret_cast<DialogFinder*>(self)->found = h;
      return FALSE;
    }
    return TRUE;
  }
};

// Looks only at the top-level windows of the given thread, so it can be called from a helper
// thread, and a window of another program with the same size is not taken for the dialog. Gives
// null when none is up.
HWND FindDialog(DWORD thread) {
  DialogFinder f;
  EnumThreadWindows(thread, DialogFinder::Visit, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

// Plays the player at the exit dialog from another thread: waits for it and
// clicks the button at (x, y) of the dialog.
class DialogAnswer {
 public:
  // The thread id is passed in because GetCurrentThreadId inside the lambda would name the helper
  // thread, which owns no dialog.
  DialogAnswer(DWORD uiThread, POINT button) {
    m_thread = std::thread([this, uiThread, button] {
      // 400 rounds of 25 ms are about 10 seconds, longer than the 8 seconds for which the tests
      // pump while waiting for an answer.
      for (int i = 0; i < 400 && !m_stop; ++i) {
        if (HWND d = FindDialog(uiThread)) {
          // Counted before the click, so Seen() == 1 means found, not yet answered. A caller that
          // needs the dialog closed must also wait until FindDialog gives null.
          ++m_seen;
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          // Read after the pause, so the click goes to where the dialog stands by then.
          const RECT r = WindowRectOf(d);
          test::ClickAt(r.left + button.x, r.top + button.y);
          // One answer per object: a second dialog would stay on the screen, where the test's own
          // FindDialog can still find it.
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
    });
  }
  ~DialogAnswer() {
    // The flag must be set before the join, or a helper that never sees a dialog would keep the
    // test waiting for all its rounds.
    m_stop = true;
    m_thread.join();
  }
  // The running thread holds this object's address, so the object may be neither copied nor moved.
  DialogAnswer(const DialogAnswer&) = delete;
  DialogAnswer& operator=(const DialogAnswer&) = delete;
  int Seen() const { return m_seen; }

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_seen{0};
  std::thread m_thread;
};

// Offsets from the dialog's top left corner: (88, 100) confirms and (168, 100) cancels, both well
// inside the 242 x 140.
constexpr POINT kConfirm{56 + 32, 88 + 12};
constexpr POINT kCancel{136 + 32, 88 + 12};

// window owns the main form; main and hwnd only point into it and are stale once TearDown has
// reset it.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<win32::WinMainWindow>(TheEnv().services, TheEnv().browsers, TheEnv().graphics,
                                                    TheEnv().controls);
    main = &window->MainWindow();
    main->Show();
    // The window finishes its posted start-up work before its handle is taken and a test begins.
    test::PumpUntilPostedRuns();
    hwnd = reinterpret_cast<HWND>(main->hWnd());
  }
  void TearDown() override {
    // A test that has closed the window itself arrives here unloaded and skips this. Otherwise the
    // exit flag is set first, the state ConfirmClosesTheWindow finds after a confirmed exit, since
    // no helper is there to answer a dialog.
    if (main->IsLoaded()) {
      main->m_bExit = true;
      main->Unload();
    }
    window.reset();
    // Runs what the closing has posted, so that it doesn't spill into the next test's window.
    test::PumpUntilPostedRuns();
  }
  // Worked out anew on each call from the current screen and work area. It uses the program's own
  // MaximisedRect, so it shows that the window obeys that function; the work area test checks
  // against literal rectangles instead.
  Rect Maximised() {
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return MaximisedRect({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                         {work.left, work.top, work.right, work.bottom});
  }
  Rect Bounds() {
    const RECT r = WindowRectOf(hwnd);
    return {r.left, r.top, r.right, r.bottom};
  }
  // Calls the handler directly instead of injecting a click, so the button's value is set by hand
  // first. It expects a maximised window, as SetUp leaves it.
  void Restore() {
    main->Button(MainControl::web_minmax)->Value(false);
    main->web_minmax_Click();
    test::PumpUntilPostedRuns();
  }

  std::unique_ptr<win32::WinMainWindow> window;
  WebMainFrm* main = nullptr;
  HWND hwnd = nullptr;
};

TEST_F(MainWindowTest, StartsBorderlessRoundedAndFillingTheWorkArea) {
  // The system adds clip-siblings to every overlapped window.
  EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE) & ~(WS_VISIBLE | WS_CLIPSIBLINGS), WS_SYSMENU | WS_MINIMIZEBOX);
  EXPECT_EQ(Bounds(), Maximised());
  EXPECT_TRUE(main->Button(MainControl::web_minmax)->Value());
  // GetWindowRgn copies into a region that already exists, hence the empty one made here. Region
  // coordinates count from the window's own corner, so the box's right and bottom equal its width
  // and height.
  UniqueHandle<win32::GdiTraits<HRGN>> rgn(CreateRectRgn(0, 0, 0, 0));
  ASSERT_NE(GetWindowRgn(hwnd, rgn.Get()), ERROR);
  RECT box{};
  GetRgnBox(rgn.Get(), &box);
  EXPECT_EQ(box.right, Maximised().Width());
  EXPECT_EQ(box.bottom, Maximised().Height());
  // The rounded corner is outside the region.
  EXPECT_FALSE(PtInRegion(rgn.Get(), 0, 0));
  EXPECT_TRUE(PtInRegion(rgn.Get(), 3, 3));
  char caption[64] = {};
  GetWindowTextA(hwnd, caption, sizeof caption);
  EXPECT_EQ(win32::AnsiToUtf8(caption), std::string(ClientCaption));
}

// The same window at the screen's scale (the suite also runs in prefixes at
// 144 and 192 dots per inch): its design sizes in device pixels, the
// skins' sizes with them.
using WinDpiMainWindow = MainWindowTest;

TEST_F(WinDpiMainWindow, RestoresToTheDesignSizeInDevicePixels) {
  Restore();
  // Each edge is rounded on its own: a length in device pixels depends on
  // where it starts.
  auto span = [](int logicalStart, int logicalLength) {
    // Neighbouring lengths can differ by a pixel: at 150 percent two adjoining lengths of 1 share
    // 3 device pixels, so one gets 2 and the other 1. Scaling the length alone would miss that.
    return test::Device(logicalStart + logicalLength) - test::Device(logicalStart);
  };
  const RECT r = WindowRectOf(hwnd);
  const win32::DpiScale scale{test::ExpectedDpi()};
  // The window's place is known only in device pixels, so it is turned back into a logical start
  // before the expected span is taken.
  EXPECT_EQ(r.right - r.left, span(scale.ToLogical(r.left), kDesignW));
  EXPECT_EQ(r.bottom - r.top, span(scale.ToLogical(r.top), kDesignH));
  // 1036 * 15 - 730 = 14810 twips, about 987.3 logical pixels at 15 twips each.
  const int closeLeft = twips::ToPixels(kDesignW * 15 - 730, 15);
  const RECT close = WindowRectOf(reinterpret_cast<HWND>(main->Button(MainControl::web_close)->hWnd()));
  EXPECT_EQ(close.left - r.left, test::Device(closeLeft));
  EXPECT_EQ(close.right - close.left, span(closeLeft, 43));
  const RECT strip = WindowRectOf(reinterpret_cast<HWND>(main->WebuTabSite()->Handle()));
  EXPECT_EQ(strip.left - r.left, test::Device(153));
  const RECT page = WindowRectOf(reinterpret_cast<HWND>(main->pCnt()->Handle()));
  EXPECT_EQ(page.left - r.left, test::Device(4));
  EXPECT_EQ(page.top - r.top, test::Device(32)) << "the page starts below the strip's 32 pixels";
  // Children sit at their logical place in the client area's device pixels.
  EXPECT_EQ(page.bottom - r.top, test::Device(kDesignH - 4));
  // Two different addresses give the screenshot two tabs; the loopback address keeps them off the
  // network.
  main->SetURL("http://127.0.0.1:1/game/?account=aldric");
  main->SetURL("http://127.0.0.1:1/game/?account=brenna");
  test::PumpUntilPostedRuns();
  // For the documentation's screenshot: the window stays up this long (a
  // hold asked for by the one who takes it, not a wait of the test's).
  if (const char* hold = std::getenv("BREKMOOR_HOLD_MS")) test::PumpFor(std::atoi(hold));
}

TEST_F(WinDpiMainWindow, TheCloseButtonShowsTheArtworkSetOfTheScalePixelForPixel) {
  Restore();
  SetCursorPos(0, GetSystemMetrics(SM_CYSCREEN) - 1);  // nothing hovered
  test::PumpUntilPostedRuns();
  const int dpi = test::ExpectedDpi();
  // The smallest set that covers the scale, up to 200: 96 gives 100, 120 and 144 give 150, and 192
  // gives 200.
  const int set = dpi <= 96 ? 100 : dpi <= 144 ? 150 : 200;
  win32::MemoryDc art;
  // The 100 set is an ordinary bitmap resource, while the larger ones are PNGs of type BITMAP_150
  // or BITMAP_200 under the same number 103, so they are decoded before they can be compared.
  if (set == 100) {
    art = win32::CreateDCForBitmap(
        win32::UniqueBitmap(LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(103))));
  } else {
    win32::UniquePng png = win32::LoadPngResourceOfType("BITMAP_" + std::to_string(set), 103);
    ASSERT_TRUE(png);
    art = win32::CreateDCForBitmap(win32::PremultipliedBitmap(*png.Get()));
  }
  const RECT close = WindowRectOf(reinterpret_cast<HWND>(main->Button(MainControl::web_close)->hWnd()));
  HDC screen = GetDC(nullptr);
  int compared = 0, equal = 0;
  // The resting face is the strip's first third.
  for (int y = 1; y < test::Device(17); y += 2) {
    // A sparse grid is enough: at 96 dots per inch it takes 8 rows of 14 columns, 112 points less
    // those in the key colour.
    for (int x = 1; x < test::Device(42); x += 3) {
      const COLORREF want = GetPixel(art.Get(), x, y);
      if (want == RGB(255, 0, 255)) continue;  // the key colour shows what lies below
      ++compared;
      equal += GetPixel(screen, close.left + x, close.top + y) == want ? 1 : 0;
    }
  }
  ReleaseDC(nullptr, screen);
  // Without a minimum, a face read as nothing but key colour would pass with 0 equal of 0
  // compared.
  ASSERT_GT(compared, 20);
  EXPECT_EQ(equal, compared) << "pixels of the face that differ from the set's own";
}

TEST_F(MainWindowTest, LaysOutTheCaptionRowForTheWindowWidth) {
  const int w = Bounds().Width();
  const RECT close = WindowRectOf(reinterpret_cast<HWND>(main->Button(MainControl::web_close)->hWnd()));
  // The button keeps its distance from the right edge: for a width of 1024 it starts at (15360 -
  // 730) / 15, about 975.3.
  EXPECT_EQ(close.left - Bounds().left, twips::ToPixels(w * 15 - 730, 15));
  EXPECT_EQ(close.right - close.left, 43);
  const RECT strip = WindowRectOf(reinterpret_cast<HWND>(main->WebuTabSite()->Handle()));
  EXPECT_EQ(strip.left - Bounds().left, 153);
  // 6900 twips are 460 pixels, so a window 1024 wide has a strip of 564.
  EXPECT_EQ(strip.right - strip.left, twips::ToPixels(w * 15 - 6900, 15));
  const RECT page = WindowRectOf(reinterpret_cast<HWND>(main->pCnt()->Handle()));
  EXPECT_EQ(page.left - Bounds().left, 4);
  EXPECT_EQ(Bounds().right - page.right, 4);
  EXPECT_EQ(Bounds().bottom - page.bottom, 4);
}

TEST_F(MainWindowTest, RestoresToTheCentredDesignRectangleAndBack) {
  Restore();
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Centred on the whole screen, not on the work area. On a screen 1280 wide: (19200 - 15540) / 2
  // = 1830 twips, so left is 122.
  const int left = twips::ToPixels((sw * 15 - kDesignW * 15) / 2, 15);
  const int top = twips::ToPixels((sh * 15 - kDesignH * 15) / 2, 15);
  EXPECT_EQ(Bounds(), (Rect{left, top, left + kDesignW, top + kDesignH}));
  // The form object holds the window's handle while the window is restored and zero once it is
  // maximised, as the end of this test checks.
  EXPECT_EQ(main->WebBForm()->frmHwnd(), main->hWnd());
  main->web_minmax_Click();
  EXPECT_TRUE(test::PumpUntil([&] { return Bounds() == Maximised(); }, 3000));
  // Repeats the awaited condition because a failure here prints both rectangles, where the line
  // above prints only false.
  EXPECT_EQ(Bounds(), Maximised());
  EXPECT_EQ(main->WebBForm()->frmHwnd(), 0u);
}

TEST_F(MainWindowTest, AMaximisedWindowFollowsAChangedWorkArea) {
  RECT original{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &original, 0);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    RECT work;
    Rect expected;
  } cases[] = {
      {{0, 0, sw, sh - 40}, {0, 0, sw, sh - 40}},  // a taskbar at the bottom stays uncovered
      {{0, 30, sw, sh}, {0, 30, sw, sh}},          // and so does one at the top
  };
  for (const Case& c : cases) {
    RECT work = c.work;
    // The final 0 changes the work area without announcing it, so the test has to send the message
    // itself.
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &work, 0));
    // What the system announces to every window when the taskbar changes.
    SendMessageA(hwnd, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    EXPECT_TRUE(test::PumpUntil([&] { return Bounds() == c.expected; }, 3000));
    EXPECT_EQ(Bounds(), c.expected);
  }
  // The work area belongs to the whole desktop, and Maximised() reads it in the tests that follow.
  SystemParametersInfoA(SPI_SETWORKAREA, 0, &original, 0);
  SendMessageA(hwnd, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  test::PumpUntilPostedRuns();
}

TEST_F(MainWindowTest, DraggingTheCornerResizesOnReleaseAndNeverBelowTheSmallestSize) {
  Restore();
  const Rect start = Bounds();
  test::PumpUntilPostedRuns();
  auto input = [](DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
  };
  auto moveTo = [&](int x, int y) {
    SetCursorPos(x, y);
    // The cursor is already in place; the injected move has no distance and only makes the system
    // produce mouse input at that point.
    input(MOUSEEVENTF_MOVE);
    test::PumpUntilPostedRuns();
  };
  // Two pixels inside the corner, since right and bottom themselves lie outside the window.
  moveTo(start.right - 2, start.bottom - 2);
  input(MOUSEEVENTF_LEFTDOWN);
  test::PumpUntilPostedRuns();
  EXPECT_TRUE(main->objStyle()->IsSizing());
  // The edge goes to the pointer, not by the pointer's travel: the pointer moves 42 pixels, from
  // right - 2 to right + 40, and the window grows by 40.
  moveTo(start.right + 40, start.bottom + 30);
  EXPECT_EQ(Bounds(), start) << "the outline moves, the window waits";
  input(MOUSEEVENTF_LEFTUP);
  test::PumpUntil([&] {
    return Bounds() == Rect{start.left, start.top, start.right + 40, start.bottom + 30};
  });
  EXPECT_EQ(Bounds(), (Rect{start.left, start.top, start.right + 40, start.bottom + 30}));

  const Rect grown = Bounds();
  moveTo(grown.right - 2, grown.bottom - 2);
  input(MOUSEEVENTF_LEFTDOWN);
  test::PumpUntilPostedRuns();
  moveTo(grown.left + 300, grown.top + 200);
  input(MOUSEEVENTF_LEFTUP);
  // Waits for any change, as the size the window settles on is not the 300 x 200 that the pointer
  // asks for.
  test::PumpUntil([&] { return Bounds() != grown; });
  EXPECT_GT(Bounds().Width(), kSmallestWidth);
  EXPECT_GT(Bounds().Height(), kSmallestHeight);
  EXPECT_EQ(Bounds().left, grown.left);
}

TEST_F(MainWindowTest, TheTabsLieAboveTheTitleFrameWhereThePlayerPointsAtThem) {
  main->SetURL("http://127.0.0.1:1/game/?account=aldric");
  test::PumpUntilPostedRuns();
  // The strip must be a direct child of the main window, because FindWindowExA does not search
  // deeper.
  HWND strip = FindWindowExA(hwnd, nullptr, "BrekmoorTabStrip", nullptr);
  ASSERT_TRUE(strip);
  // The first tab's middle (the strip starts with its left margin).
  const RECT r = WindowRectOf(strip);
  const POINT tab{r.left + test::Device(10 + 100), r.top + test::Device(12)};
  // WindowFromPoint gives the topmost window at the point, so a sibling lying over the strip would
  // be returned in its place.
  EXPECT_EQ(WindowFromPoint(tab), strip) << "the title frame covers the tabs";
}

TEST_F(MainWindowTest, SetURLTwiceWithOneAddressLeavesOneTab) {
  main->SetURL("http://127.0.0.1:1/game/?account=aldric");
  main->SetURL("http://127.0.0.1:1/game/?account=aldric");
  // Whatever the second address would have posted has run.
  EXPECT_TRUE(test::PumpUntilPostedRuns());
  EXPECT_EQ(main->WebuTab()->TabItems().Count(), 1);
  EXPECT_EQ(main->WebuTab()->Selected(), 0);
  EXPECT_FALSE(main->Picture1()->IsVisible());
  // Addresses are compared without regard to case, so this one is still the first tab.
  main->SetURL("http://127.0.0.1:1/GAME/?ACCOUNT=ALDRIC");
  EXPECT_EQ(main->WebuTab()->TabItems().Count(), 1);
  main->SetURL("http://127.0.0.1:1/game/?account=brenna");
  EXPECT_EQ(main->WebuTab()->TabItems().Count(), 2);
  EXPECT_EQ(main->WebuTab()->Selected(), 1);
}

TEST_F(MainWindowTest, CancelKeepsTheWindowAndTheSystemCloseAsksOnce) {
  {
    // The inner block joins the helper before the last checks, so no late click can disturb them.
    DialogAnswer player(GetCurrentThreadId(), kCancel);
    // Alt+F4 or the taskbar's close: the frame object reports it.
    PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Both conditions are needed: the helper counts the dialog about 200 ms before it clicks.
    test::PumpUntil([&] { return player.Seen() == 1 && !FindDialog(GetCurrentThreadId()); }, 8000);
    EXPECT_TRUE(test::PumpUntilPostedRuns());
    EXPECT_EQ(player.Seen(), 1);
  }
  EXPECT_FALSE(FindDialog(GetCurrentThreadId())) << "not asked a second time";
  EXPECT_TRUE(main->IsLoaded());
  EXPECT_FALSE(main->m_bExit);
  EXPECT_TRUE(IsWindowEnabled(hwnd)) << "the window takes input again";
}

TEST_F(MainWindowTest, ConfirmClosesTheWindow) {
  DialogAnswer player(GetCurrentThreadId(), kConfirm);
  main->web_close_Click();
  EXPECT_TRUE(test::PumpUntil([&] { return !main->IsLoaded(); }, 8000));
  EXPECT_TRUE(main->m_bExit);
  // The system window must be destroyed, not merely hidden. The form object outlives it until
  // TearDown, which is why main may still be asked.
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(MainWindowTest, TheDialogIsCentredOnTheScreenAndTheWindowTakesNoInputMeanwhile) {
  std::atomic<bool> checked{false};
  RECT at{};
  BOOL enabled = TRUE;
  // DialogAnswer would click without looking. This helper first records the dialog's place and
  // whether the main window is enabled, which can only be seen while the dialog is up.
  std::thread look([&] {
    for (int i = 0; i < 300; ++i) {
      if (HWND d = FindDialog(GetWindowThreadProcessId(hwnd, nullptr))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        at = WindowRectOf(d);
        enabled = IsWindowEnabled(hwnd);
        checked = true;
        test::ClickAt(at.left + kCancel.x, at.top + kCancel.y);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  });
  main->web_close_Click();
  test::PumpUntil([&] { return checked && !FindDialog(GetCurrentThreadId()); }, 8000);
  // at and enabled are plain variables written by the helper, so they may be read only after the
  // join.
  look.join();
  ASSERT_TRUE(checked);
  EXPECT_EQ(at.left, (GetSystemMetrics(SM_CXSCREEN) - 242) / 2);
  EXPECT_EQ(at.top, (GetSystemMetrics(SM_CYSCREEN) - 140) / 2);
  EXPECT_FALSE(enabled);
}

TEST_F(MainWindowTest, TheButtonsWindowTextsNameWhatTheyDo) {
  // Read as wide text and turned into UTF-8, so the Chinese captions do not depend on the system's
  // code page.
  const auto text = [](const iButton* b) {
    wchar_t buffer[64] = {};
    GetWindowTextW(reinterpret_cast<HWND>(b->hWnd()), buffer, 64);
    return win32::WideToUtf8(buffer);
  };
  EXPECT_EQ(text(main->Button(MainControl::web_min)), "最小化");
  EXPECT_EQ(text(main->Button(MainControl::web_minmax)), "还原");
  EXPECT_EQ(text(main->Button(MainControl::web_close)), "关闭");
  EXPECT_EQ(text(main->Button(MainControl::web_tool)), "菜单");
  EXPECT_EQ(text(main->Button(MainControl::OtherUserBtn)), "登录其他帐号");
  EXPECT_EQ(text(main->Button(MainControl::GameSpaceBtn)), "游戏官网");
  Restore();
  EXPECT_EQ(text(main->Button(MainControl::web_minmax)), "最大化");
}

// The keys held while the next posted key is taken from the queue.
void HoldKeys(bool control, bool shift) {
  // SetKeyboardState changes the calling thread's key table, so this must run on the thread that
  // pumps. The rest of the table is kept, and 0x80 is the bit that marks a key as down.
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_CONTROL] = control ? 0x80 : 0;
  state[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(state);
}

TEST_F(MainWindowTest, TheTabKeysSentToTheWindowOrAChildSelectTabs) {
  for (const char* account : {"aldric", "brenna", "corwin"})
    main->SetURL(std::string("http://127.0.0.1:1/game/?account=") + account);
  ASSERT_TRUE(test::PumpUntilPostedRuns());
  ASSERT_EQ(main->WebuTab()->Selected(), 2);
  HWND strip = FindWindowExA(hwnd, nullptr, "BrekmoorTabStrip", nullptr);
  ASSERT_TRUE(strip);
  // Each row starts from the tab the row before it left, so their order matters. From tab 2,
  // Ctrl+Tab wraps to 0, Ctrl+PageDown goes to 1, Ctrl+Shift+Tab back to 0, and Ctrl+PageUp wraps
  // to 2. Ctrl+1 picks 0, Ctrl+9 the last tab, Tab alone changes nothing, and Ctrl+2 picks 1.
  struct Press {
    HWND to;
    bool control, shift;
    WPARAM key;
    int selected;
  } presses[] = {
      {hwnd, true, false, VK_TAB, 0},    {strip, true, false, VK_NEXT, 1}, {hwnd, true, true, VK_TAB, 0},
      {strip, true, false, VK_PRIOR, 2}, {hwnd, true, false, '1', 0},      {hwnd, true, false, '9', 2},
      {hwnd, false, false, VK_TAB, 2},   {hwnd, true, false, '2', 1},
  };
  for (const Press& p : presses) {
    HoldKeys(p.control, p.shift);
    PostMessageA(p.to, WM_KEYDOWN, p.key, 0);
    ASSERT_TRUE(test::PumpUntilPostedRuns());
    EXPECT_EQ(main->WebuTab()->Selected(), p.selected) << p.key << (p.shift ? " with Shift" : "");
  }
  // The key table outlives the test, and a Control left down would change later keys.
  HoldKeys(false, false);
}

TEST_F(MainWindowTest, F10TheIconAndTheMenuCommandToggleTheSameVisibility) {
  ASSERT_TRUE(IsWindowVisible(hwnd));
  PostMessageA(hwnd, WM_HOTKEY, 1000, MAKELPARAM(0, VK_F10));
  ASSERT_TRUE(test::PumpUntil([&] { return !IsWindowVisible(hwnd); }));
  // A sent message is handled before the call returns, so unlike the posted hot key it needs no
  // pumping.
  SendMessageA(hwnd, 6242, 1000, WM_LBUTTONUP);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  main->appmenu_Click(kMenuHideRestore);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  SendMessageA(hwnd, WM_HOTKEY, 1000, MAKELPARAM(0, VK_F10));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  // The frame object's hook, on top, still works: the window stays as it was laid out.
  EXPECT_EQ(Bounds(), Maximised());
}

TEST_F(MainWindowTest, ALinkCommandFromAnotherProcessOpensATabAndAnythingElseIsRefused) {
  main->SetURL("http://127.0.0.1:1/game/?account=aldric");
  // Minimised first, so that the link has a window to bring back.
  main->web_min_Click();
  ASSERT_TRUE(test::PumpUntil([&] { return IsIconic(hwnd) != FALSE; }, 3000));
  const std::string service = TheEnv().app.ExeName();
  // The client's result is 0 for an address that opened a tab, 1 for a refused one, and 2 once the
  // window and its topic are gone.
  EXPECT_EQ(test::RunDdeClient(service, "VornithDDE", "http://127.0.0.1:1/game/?account=linked"), 0);
  EXPECT_FALSE(IsIconic(hwnd)) << "the window returns to its normal state";
  EXPECT_EQ(main->WebuTab()->TabItems().Count(), 2);
  EXPECT_EQ(main->WebuTab()->Selected(), 1);
  for (const char* refused :
       {"file:///c:/windows/win.ini", "javascript:alert(1)", "c:\\windows\\notepad.exe", "@102400"})
    EXPECT_EQ(test::RunDdeClient(service, "VornithDDE", refused), 1) << refused;
  EXPECT_EQ(main->WebuTab()->TabItems().Count(), 2);
  main->m_bExit = true;
  main->Unload();
  EXPECT_EQ(test::RunDdeClient(service, "VornithDDE", "http://127.0.0.1:1/game/?account=late"), 2)
      << "the topic goes with the window";
}

TEST_F(MainWindowTest, ALinkCommandShowsAWindowHiddenByF10AndOneTooLongIsRefused) {
  main->SetURL("http://127.0.0.1:1/game/?account=aldric");
  main->ToggleVisible();  // as F10 does
  test::PumpUntil([&] { return !IsWindowVisible(hwnd); });
  ASSERT_FALSE(IsWindowVisible(hwnd));
  const std::string service = TheEnv().app.ExeName();
  // A valid address, but longer than a game address may be: refused unread.
  std::string longAddress = "http://127.0.0.1:1/game/?account=long&q=";
  // One character over the limit, the shortest length that has to be refused.
  longAddress.resize(WebMainFrm::kMaxLinkAddress + 1, 'a');
  EXPECT_EQ(test::RunDdeClient(service, "VornithDDE", longAddress), 1);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(main->WebuTab()->TabItems().Count(), 1);

  EXPECT_EQ(test::RunDdeClient(service, "VornithDDE", "http://127.0.0.1:1/game/?account=linked"), 0);
  EXPECT_TRUE(IsWindowVisible(hwnd)) << "the window is shown again";
  // Showing the window for a link must also leave its pages audible, not only visible.
  EXPECT_FALSE(main->PagesMuted());
  EXPECT_EQ(main->WebuTab()->TabItems().Count(), 2);
  EXPECT_EQ(main->WebuTab()->Selected(), 1);
}

}  // namespace
}  // namespace brek
