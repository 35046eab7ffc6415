// Page zoom and silence on Windows under Wine: the zoom keys and Ctrl + wheel
// seen in the message queue, the control's optical zoom command, the
// process's audio session mute (Core Audio), and the settings file in the
// roaming application data folder.
#include <gtest/gtest.h>

#include "backend/win32/win.h"

#include <shlobj.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/zoom_settings.h"
#include "backend/win32/audio_session.h"
#include "backend/win32/browser_ole.h"
#include "backend/win32/hot_keys.h"
#include "backend/win32/text.h"
#include "backend/win32/win_file_service.h"
#include "win32/win_test_env.h"

namespace brek {
namespace {

// Checks zoom and muting against real Windows objects: posted key and wheel messages, a recorder
// and a live browser control for the zoom command, the process's audio session, and a settings
// file on disk. SetControlDown fakes a held Control by writing the thread's keyboard state, where
// 0x80 is the down bit; it lasts until cleared, which the fixture's TearDown does. The key tests
// post a message and then drain the queue, since the watches act as the loop takes messages. Where
// Core Audio cannot mute, the audio test still checks the request counts and leaves out the mute
// state.
void SetControlDown(bool down) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_CONTROL] = down ? 0x80 : 0;
  SetKeyboardState(state);
}

class ZoomKeysWin : public ::testing::Test {
 protected:
  void SetUp() override {
    // STATIC is a system class, so the watches are tried on a window that the backend did not
    // create.
    w = CreateWindowExA(0, "STATIC", "zoom keys", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                        GetModuleHandleA(nullptr), nullptr);
    child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 50, 50, w, nullptr, GetModuleHandleA(nullptr),
                            nullptr);
  }
  void TearDown() override {
    // The keyboard state belongs to the thread, not to the window, so a Control left down would
    // carry over into the next test.
    SetControlDown(false);
    // Takes the child window with it.
    DestroyWindow(w);
  }
  WindowHandle H() const { return reinterpret_cast<WindowHandle>(w); }
  HWND w = nullptr, child = nullptr;
  // The watches are locals of the test bodies, so they go before this object does.
  win32::WinHotKeys keys;
};

TEST_F(ZoomKeysWin, KeyChordsActOnlyWithControlHeldInTheWindowOrItsChildren) {
  int plus = 0, refresh = 0;
  auto chord = keys.WatchKeyChord(H(), plat::kModControl, plat::kVkOemPlus, [&] { ++plus; });
  auto f5 = keys.WatchKey(H(), plat::kVkF5, [&] { ++refresh; });
  PostMessageA(child, WM_KEYDOWN, plat::kVkOemPlus, 0);
  ASSERT_TRUE(test::PumpUntilPostedRuns());
  EXPECT_EQ(plus, 0) << "without Control the key is the page's";
  SetControlDown(true);
  // Three posts but two calls: the plus key counts from the child and from the window itself, and
  // nobody watches the minus key.
  PostMessageA(child, WM_KEYDOWN, plat::kVkOemPlus, 0);
  PostMessageA(w, WM_KEYDOWN, plat::kVkOemPlus, 0);
  PostMessageA(w, WM_KEYDOWN, plat::kVkOemMinus, 0);
  ASSERT_TRUE(test::PumpUntilPostedRuns());
  EXPECT_EQ(plus, 2);
  // Control is still held here, and a key watched without modifiers fires all the same.
  PostMessageA(w, WM_KEYDOWN, VK_F5, 0);
  ASSERT_TRUE(test::PumpUntilPostedRuns());
  EXPECT_EQ(refresh, 1) << "F5 beside the chords works as before";
  // Control stays down, so the count can stand still only because the watch has ended.
  chord.Reset();
  PostMessageA(w, WM_KEYDOWN, plat::kVkOemPlus, 0);
  ASSERT_TRUE(test::PumpUntilPostedRuns());
  EXPECT_EQ(plus, 2);
}

TEST_F(ZoomKeysWin, CtrlWheelIsCountedInNotchesAndTakenFromTheWindow) {
  std::vector<int> turns;
  auto watch = keys.WatchControlWheel(H(), [&](int n) { turns.push_back(n); });
  // The parameter keys holds the message's modifier flags and hides the fixture's member of that
  // name. Control comes from these flags alone, as this test never calls SetControlDown. The cast
  // keeps a negative turn's bits: -240 travels as 0xFF10 in the high word.
  const auto wheel = [&](WORD keys, short delta) {
    PostMessageA(child, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(delta)), 0);
    test::PumpUntilPostedRuns();
  };
  wheel(MK_CONTROL, WHEEL_DELTA);
  wheel(MK_CONTROL, -2 * WHEEL_DELTA);
  wheel(0, WHEEL_DELTA);               // no Control: the page scrolls
  wheel(MK_CONTROL, WHEEL_DELTA / 2);  // half a notch (a fine wheel)
  wheel(MK_CONTROL, WHEEL_DELTA / 2);
  // A notch is 120: 120 gives 1, -240 gives -2, and the first 60 gives nothing until the second
  // completes a notch. The turn without Control adds nothing to the sum.
  EXPECT_EQ(turns, (std::vector<int>{1, -2, 1}));
}

// Stands in for IWebBrowser2 to see the command's arguments.
struct ExecRecorder {
  OLECMDID id{};
  OLECMDEXECOPT option{};
  VARIANT in{};
  // Starts true, so a recorder that was never called fails the check for a null result pointer.
  bool out = true;
  // Reads through pvaIn, so it must not be null. A plain copy of the VARIANT is enough for a
  // number, which owns no memory.
  HRESULT ExecWB(OLECMDID cmd, OLECMDEXECOPT opt, VARIANT* pvaIn, VARIANT* pvaOut) {
    id = cmd;
    option = opt;
    in = *pvaIn;
    out = pvaOut != nullptr;
    return S_OK;
  }
};

TEST(OpticalZoomWin, TheCommandCarriesThePercentAsA32BitNumberWithoutPrompting) {
  ExecRecorder r;
  EXPECT_EQ(win32::ExecOpticalZoom(r, 175), S_OK);
  EXPECT_EQ(r.id, OLECMDID_OPTICAL_ZOOM);
  // Pins the number that goes out with the command, whatever header defined the name.
  EXPECT_EQ(static_cast<int>(r.id), 63);
  EXPECT_EQ(r.option, OLECMDEXECOPT_DONTPROMPTUSER);
  EXPECT_EQ(r.in.vt, VT_I4);
  EXPECT_EQ(r.in.lVal, 175);
  EXPECT_FALSE(r.out);
}

TEST(OpticalZoomWin, TheRealControlIsAskedAndAnswers) {
  plat::FormOptions options;
  options.clientSize = {400, 300};
  auto form = test::WinTestApp().CreateForm(options, nullptr);
  auto panel = form->AddPanel({0, 0, 400, 300}, Rgb(255, 255, 255), {});
  win32::OleBrowserFactory factory;
  auto browser = factory.CreateBrowser(panel->Handle(), nullptr);
  // The cast is unchecked and holds only while this factory makes OleBrowser objects.
  auto* ole = static_cast<win32::OleBrowser*>(browser.get());
  ASSERT_TRUE(ole->HasControl());
  // Empty before the first zoom, so the answer seen below must come from this SetZoom.
  EXPECT_FALSE(ole->LastZoomResult().has_value());
  ole->SetZoom(150);
  // Wine's control has no document to zoom (it answers E_UNEXPECTED); the
  // command still reaches it and its answer is kept.
  ASSERT_TRUE(ole->LastZoomResult().has_value());
  // Printed, not compared, since the answer depends on the control installed.
  std::printf("the control answered the optical zoom with 0x%08lX\n",
              static_cast<unsigned long>(*ole->LastZoomResult()));
}

TEST(ProcessSilenceWin, TheSessionIsMutedWhileAnyBrowserAsksAndCoreAudioIsCalledOnChange) {
  plat::FormOptions options;
  options.clientSize = {200, 200};
  auto form = test::WinTestApp().CreateForm(options, nullptr);
  win32::OleBrowserFactory factory;
  auto left = form->AddPanel({0, 0, 100, 100}, Rgb(255, 255, 255), {});
  auto right = form->AddPanel({100, 0, 200, 100}, Rgb(255, 255, 255), {});
  auto a = factory.CreateBrowser(left->Handle(), nullptr);
  auto b = factory.CreateBrowser(right->Handle(), nullptr);
  // The count is shared by the process, so a request left by another test would shift every number
  // below.
  ASSERT_EQ(win32::SilenceRequests::Count(), 0);
  a->SetMuted(true);
  b->SetMuted(true);
  b->SetMuted(true);  // once is enough
  // Three calls but two requests: the count is of browsers asking, not of calls.
  EXPECT_EQ(win32::SilenceRequests::Count(), 2);
  // Copied now, because the later calls bring results of their own; the last check compares the
  // two.
  const HRESULT muted = win32::SilenceRequests::LastResult();
  bool state = false;
  if (SUCCEEDED(muted)) {
    ASSERT_TRUE(SUCCEEDED(win32::GetProcessAudioMuted(state)));
    EXPECT_TRUE(state) << "the session is muted";
  } else {
    std::printf("Core Audio cannot mute here: 0x%08lX\n", static_cast<unsigned long>(muted));
  }
  a->SetMuted(false);
  EXPECT_EQ(win32::SilenceRequests::Count(), 1);
  if (SUCCEEDED(muted)) {
    ASSERT_TRUE(SUCCEEDED(win32::GetProcessAudioMuted(state)));
    EXPECT_TRUE(state) << "still muted while the other asks";
  }
  b.reset();  // a browser that goes lets go of its request
  EXPECT_EQ(win32::SilenceRequests::Count(), 0);
  if (SUCCEEDED(muted)) {
    ASSERT_TRUE(SUCCEEDED(win32::GetProcessAudioMuted(state)));
    EXPECT_FALSE(state) << "the sound is back";
  }
  // Compares success or failure only, not the exact codes.
  EXPECT_EQ(SUCCEEDED(win32::SilenceRequests::LastResult()), SUCCEEDED(muted));
}

TEST(SettingsFileWin, TheFileLivesInTheRoamingFolderAndDamageIsWrittenOverWhole) {
  auto& app = test::WinTestApp();
  wchar_t base[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base)));
  const std::string path = win32::SettingsFile(app);
  // Joined as wide text and converted afterwards, so a profile folder with letters outside the
  // ANSI code page still compares equal.
  EXPECT_EQ(path, win32::WideToUtf8(std::wstring(base) + L"\\Brekmoor\\settings.ini"));
  EXPECT_EQ(GetFileAttributesW((std::wstring(base) + L"\\Brekmoor").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  const std::wstring wide = win32::Utf8ToWide(path);
  // Starts without a file; failing because there is none does no harm.
  DeleteFileW(wide.c_str());
  win32::WinFileService files;
  {
    ZoomSettings s(files, app, path);
    s.Remember("http://127.0.0.1:18732/game/", 125);
  }
  {
    std::ifstream in(std::filesystem::path(wide), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The level is stored under host and port; the scheme and the /game/ path are dropped.
    EXPECT_EQ(text.str(), FormatZoomFile({{"127.0.0.1:18732", 125}}));
  }
  { std::ofstream(std::filesystem::path(wide), std::ios::binary) << "\x01garbage"; }
  // The temporary stream above closes at the end of its statement, so the damaged bytes are on
  // disk before this object reads them.
  ZoomSettings again(files, app, path);
  EXPECT_EQ(again.LevelFor("http://127.0.0.1:18732/game/"), kZoomDefault);
  std::ifstream in(std::filesystem::path(wide), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The text of an empty list: the 125 stored earlier does not come back.
  EXPECT_EQ(text.str(), FormatZoomFile({})) << "written again whole";
  // An open stream can keep Windows from deleting the file.
  in.close();
  DeleteFileW(wide.c_str());
}

}  // namespace
}  // namespace brek
