// Around the game on Windows under Wine: the notification icon's record and
// Shell_NotifyIconA, F10 registered and WM_HOTKEY toggling through the
// ModMsg hook, the hook removed before the frame object's with both working
// until each goes, F5 as a window key, the link topic served to a second
// process over DDE, and the URL cache sweep over entries made here.
#include <gtest/gtest.h>

#include "backend/win32/win.h"

#include <wininet.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/public_data.h"
#include "backend/win32/form_subclass.h"
#include "backend/win32/hot_keys.h"
#include "backend/win32/link_topic_dde.h"
#include "backend/win32/message_hooks.h"
#include "backend/win32/notify_area.h"
#include "backend/win32/text.h"
#include "backend/win32/url_cache_wininet.h"
#include "backend/win32/win_file_service.h"
#include "mainwindow/cache_main.h"
#include "mainwindow/mod_msg.h"
#include "mainwindow/trx_notify_icon.h"
#include "win32/dde_client_runner.h"
#include "win32/win_test_env.h"

namespace brek::win32 {
namespace {

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The caller destroys the window.
HWND PlainWindow() {
  // The static runs the registration once per process, however many windows are made.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BrekAroundTest";
    return RegisterClassA(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  HWND w = CreateWindowExA(0, "BrekAroundTest", "around", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
  ShowWindow(w, SW_SHOW);
  return w;
}

std::string TempFile(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  // GetTempPathA ends its answer with a backslash, so the name is simply appended.
  return std::string(dir) + name;
}

TEST(WinNotifyIcon, TheRecordCarriesTheProgramsValuesInTheAnsiCodePage) {
  plat::NotifyIconData d;
  // Any number will do as a window here: the record is only built and read back, never given to
  // the shell.
  d.window = 0x1234;
  d.id = TrxNotifyIcon::kIconId;
  d.flags = TrxNotifyIcon::kFlags;
  d.callbackMessage = TrxNotifyIcon::kCallbackMessage;
  d.tip = std::string(ClientCaption);
  d.info = "内容";
  d.infoTitle = "标题";
  d.infoFlags = 2;
  const NOTIFYICONDATAA nid = NotifyIconRecord(d, nullptr);
  EXPECT_EQ(nid.cbSize, 488u);
  EXPECT_EQ(nid.hWnd, reinterpret_cast<HWND>(0x1234));
  // Literal numbers instead of the class's constants, so that changing a constant shows up. The
  // hook tests below send the same 1000 and 6242 by hand.
  EXPECT_EQ(nid.uID, 1000u);
  EXPECT_EQ(nid.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO));
  EXPECT_EQ(nid.uCallbackMessage, 6242u);
  EXPECT_EQ(AnsiToUtf8(nid.szTip), std::string(ClientCaption));
  EXPECT_EQ(AnsiToUtf8(nid.szInfo), "内容");
  EXPECT_EQ(AnsiToUtf8(nid.szInfoTitle), "标题");
  EXPECT_EQ(nid.dwInfoFlags, 2u);
}

TEST(WinNotifyIcon, LongTextsAreCutAtTheirFieldWithoutSplittingACharacter) {
  // The byte counts below hold only in code page 936, where the Chinese character takes two bytes.
  ASSERT_EQ(GetACP(), 936u) << "the suite runs in the Chinese code page";
  char field[8];
  // Filled with a visible character so that a missing terminator would show in the comparison.
  std::memset(field, '#', sizeof field);
  CopyAnsiField(field, sizeof field, Utf8ToAnsi("abcde客"));  // 5 + 2 bytes: 7 fit
  EXPECT_EQ(AnsiToUtf8(field), "abcde客");
  CopyAnsiField(field, sizeof field, Utf8ToAnsi("abcdef客"));  // the character would need bytes 7 and 8
  // The text is 8 bytes and the field holds 7 besides its terminator. Cutting at 7 would leave
  // half a character, so the cut falls after 6.
  EXPECT_EQ(AnsiToUtf8(field), "abcdef");
  CopyAnsiField(field, sizeof field, std::string(20, 'z'));
  // With single-byte characters the field is used in full: 7 of the 20, then the terminator.
  EXPECT_EQ(std::string(field), std::string(7, 'z'));
}

// The program's icon saved as a file, as the main window hands it over;
// empty when it could not be saved.
std::string ProgramIconFile(const char* name) {
  const std::string ico = TempFile(name);
  win32::WinFileService files;
  return SaveResourceToFile(test::WinTestApp(), files, 101, "ICON", ico) ? ico : std::string();
}

TEST(WinNotifyIcon, TheIconIsAddedChangedAndDeleted) {
  const std::string ico = ProgramIconFile("brek-around.ico");
  ASSERT_FALSE(ico.empty());
  HWND w = PlainWindow();
  WinNotifyArea area;
  {
    // The inner scope ends the icon's life before the last check, while `area` goes on to be asked
    // about it.
    TrxNotifyIcon icon(area);
    icon.AddNotifyIcon(reinterpret_cast<WindowHandle>(w), ico, ClientCaption);
    // Modifying fails for an icon the shell does not have, so a successful change proves that it
    // is there.
    plat::NotifyIconData probe = icon.Record();
    EXPECT_TRUE(area.NotifyIcon(plat::NotifyIconOp::Modify, probe)) << "the icon is there";
    icon.ShowBubble("标题", "内容", eInfoFlags::Info);
    icon.HideBubble();
  }
  // Released with its object: changing it fails now.
  plat::NotifyIconData gone;
  // Window and id together identify an icon to the shell, so these two are enough to ask for the
  // old one.
  gone.window = reinterpret_cast<WindowHandle>(w);
  gone.id = 1000;
  EXPECT_FALSE(area.NotifyIcon(plat::NotifyIconOp::Modify, gone));
  DestroyWindow(w);
}

// What the shell does when it starts again: the registered message to every
// top-level window, answered before the send returns.
void AnnounceNewTaskbar() {
  // The system gives the same number to everyone who registers this string, so the sender and the
  // receiving side agree without sharing a constant.
  const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
  ASSERT_NE(taskbarCreated, 0u);
  DWORD_PTR answer = 0;
  // The time limit applies to each window in turn, and windows that hang are passed over. The
  // test's own window is top-level and so among the receivers.
  SendMessageTimeoutA(HWND_BROADCAST, taskbarCreated, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer);
}

TEST(WinNotifyIcon, TheIconComesBackWhenTheShellStartsAgainAndADeletedOneDoesNot) {
  const std::string ico = ProgramIconFile("brek-around-again.ico");
  ASSERT_FALSE(ico.empty());
  HWND w = PlainWindow();
  WinNotifyArea area;
  {
    TrxNotifyIcon icon(area);
    icon.AddNotifyIcon(reinterpret_cast<WindowHandle>(w), ico, ClientCaption);
    icon.ModifyNotifyIcon(reinterpret_cast<WindowHandle>(w), ico, "改过的提示");
    plat::NotifyIconData probe = icon.Record();
    ASSERT_TRUE(area.NotifyIcon(plat::NotifyIconOp::Modify, probe)) << "the icon is there";

    // The shell loses its icons as it goes down.
    NOTIFYICONDATAA lost = NotifyIconRecord(probe, nullptr);
    // Deleted directly through the shell, past `area` and `icon`, which therefore are not told of
    // the loss.
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &lost));
    NOTIFYICONDATAA check = NotifyIconRecord(probe, nullptr);
    // With no flags set the call changes nothing and only tells whether the icon exists.
    check.uFlags = 0;
    ASSERT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &check)) << "the shell has no icon now";

    AnnounceNewTaskbar();
    // The same record that failed before the announcement must now succeed.
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &check)) << "added again when the shell came back";
  }
  // Deleted with its object: a later new shell does not bring it back.
  AnnounceNewTaskbar();
  plat::NotifyIconData gone;
  gone.window = reinterpret_cast<WindowHandle>(w);
  gone.id = 1000;
  NOTIFYICONDATAA check = NotifyIconRecord(gone, nullptr);
  // The window still exists and received the second announcement, so a remembered icon would have
  // been added again here.
  EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &check));
  DestroyWindow(w);
}

// Takes the calls ModMsg makes. It keeps their order in `log` and really shows or hides the
// window, which gives the tests something to wait for.
struct Recorder : ModMsgTarget {
  HWND window = nullptr;
  std::vector<std::string> log;
  void ToggleWindow() override {
    log.push_back("toggle");
    ShowWindow(window, IsWindowVisible(window) ? SW_HIDE : SW_SHOW);
  }
  void ShowProgramMenu(std::optional<Point>) override { log.push_back("menu"); }
};

// Every test gets its own window and log. The tests build ModMsg themselves, since the moments of
// hooking and unhooking are what they examine.
class ModMsgWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WinTestApp();
    target.window = w = PlainWindow();
  }
  void TearDown() override { DestroyWindow(w); }
  WindowHandle H() const { return reinterpret_cast<WindowHandle>(w); }
  bool F10IsFree() {
    HWND other = PlainWindow();
    // The system refuses a key combination that another window holds, so trying it from a second
    // window shows whether F10 is taken. A successful try is undone at once to leave the state as
    // it was.
    const bool free = RegisterHotKey(other, 77, 0, VK_F10) != FALSE;
    if (free) UnregisterHotKey(other, 77);
    DestroyWindow(other);
    return free;
  }

  HWND w = nullptr;
  Recorder target;
  WinHotKeys keys;
  WinMessageHooks hooks;
};

TEST_F(ModMsgWinTest, F10IsRegisteredAndWmHotkeyAndTheIconsReleasesActThroughTheHook) {
  ModMsg mod(keys, hooks, target, test::WinTestApp());
  mod.HookMainWindow(H());
  EXPECT_FALSE(F10IsFree()) << "while hooked, F10 is this program's";
  ASSERT_TRUE(IsWindowVisible(w));
  // WM_HOTKEY carries the hot key's id in wParam, and the modifiers (none) and the key in the low
  // and high words of lParam.
  PostMessageA(w, WM_HOTKEY, 1000, MAKELPARAM(0, VK_F10));
  // The message was posted, so it takes effect only when the loop runs.
  ASSERT_TRUE(test::PumpUntil([&] { return !IsWindowVisible(w); }));
  // The key itself, as the system delivers it.
  INPUT key[2] = {};
  key[0].type = key[1].type = INPUT_KEYBOARD;
  key[0].ki.wVk = key[1].ki.wVk = VK_F10;
  key[1].ki.dwFlags = KEYEVENTF_KEYUP;
  // A simulated press and release goes through the system's own hot-key handling, so this step
  // also needs the registration and not just the hook. It makes the window visible again.
  SendInput(2, key, sizeof(INPUT));
  EXPECT_TRUE(test::PumpUntil([&] { return IsWindowVisible(w) != FALSE; }));
  // The icon's callback message has the icon id in wParam and the mouse message in lParam. Sent
  // messages are handled before the call returns, so no pumping is needed.
  SendMessageA(w, 6242, 1000, WM_LBUTTONDOWN);
  EXPECT_TRUE(IsWindowVisible(w)) << "pressing alone does nothing";
  SendMessageA(w, 6242, 1000, WM_LBUTTONUP);
  EXPECT_FALSE(IsWindowVisible(w));
  SendMessageA(w, 6242, 1000, WM_RBUTTONUP);
  // In order: the posted hot key hid the window, the real key showed it, the left release hid it
  // and the right release asked for the menu. The left press left no entry.
  EXPECT_EQ(target.log, (std::vector<std::string>{"toggle", "toggle", "toggle", "menu"}));
  // The window's own procedure still answers.
  SetWindowTextA(w, "still");
  char text[16] = {};
  // Setting and reading the title are themselves window messages, so they pass through the hook to
  // the window's own procedure.
  GetWindowTextA(w, text, sizeof text);
  EXPECT_STREQ(text, "still");

  mod.UnhookMainWindow(H());
  EXPECT_TRUE(F10IsFree()) << "released at unload";
  SendMessageA(w, WM_HOTKEY, 1000, MAKELPARAM(0, VK_F10));
  // Still the four entries from before: the message sent after unhooking adds none.
  EXPECT_EQ(target.log.size(), 4u);
}

TEST_F(ModMsgWinTest, AHotKeyHeldByAnotherWindowIsLoggedAndTheIconStillWorks) {
  HWND other = PlainWindow();
  // Taken before ModMsg hooks the window, so its own registration of F10 is refused.
  ASSERT_TRUE(RegisterHotKey(other, 5, 0, VK_F10));
  ModMsg mod(keys, hooks, target, test::WinTestApp());
  mod.HookMainWindow(H());
  // The icon's messages come through the window hook and do not depend on the hot key.
  SendMessageA(w, 6242, 1000, WM_LBUTTONUP);
  EXPECT_EQ(target.log, (std::vector<std::string>{"toggle"}));
  mod.UnhookMainWindow(H());
  UnregisterHotKey(other, 5);
  DestroyWindow(other);
}

struct FrameSink : IFormSubclassEvents {
  int seen = 0;
  // Only calls with bBefore set are counted. The reference parameters are left as they are, so the
  // sink does not alter the message.
  void MsgCome(bool bBefore, bool&, LRESULT&, HWND&, UINT& uMsg, WPARAM&, LPARAM&) override {
    if (bBefore && uMsg == WM_HOTKEY) ++seen;
  }
};

// The main window removes this hook first although the frame object's was
// installed later, on top: each keeps working until it is removed.
TEST_F(ModMsgWinTest, TheHookComesOffBeforeTheFrameObjectsAndBothWorkUntilEachIsRemoved) {
  // Kept for comparison at the end, when both hooks are gone and the window must have its first
  // procedure back.
  const auto own = GetWindowLongPtrA(w, GWLP_WNDPROC);
  ModMsg mod(keys, hooks, target, test::WinTestApp());
  mod.HookMainWindow(H());
  FrameSink sink;
  // Held by pointer so that it can be destroyed in the middle of the test.
  auto frame = std::make_unique<cFormSubclass>(&sink);
  ASSERT_TRUE(frame->AddWindowMsgs(w));
  SendMessageA(w, WM_HOTKEY, 1000, MAKELPARAM(0, VK_F10));
  EXPECT_EQ(sink.seen, 1);
  EXPECT_EQ(target.log.size(), 1u);
  // This hook lies beneath the frame object's, so it has to come out without cutting off the one
  // above. The sink's count goes from 1 to 2 with the next message while the log stays at 1.
  mod.UnhookMainWindow(H());
  SendMessageA(w, WM_HOTKEY, 1000, MAKELPARAM(0, VK_F10));
  EXPECT_EQ(sink.seen, 2) << "the frame object's hook stays";
  EXPECT_EQ(target.log.size(), 1u) << "the removed hook sees nothing";
  frame.reset();
  test::PumpUntilPostedRuns();
  // Checked only after posted work has run, not straight after the frame object is destroyed.
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), own);
  SendMessageA(w, WM_HOTKEY, 1000, MAKELPARAM(0, VK_F10));
  EXPECT_EQ(sink.seen, 2);
}

TEST_F(ModMsgWinTest, F5IsAKeyOfTheWindowAndItsChildren) {
  // Uses the class PlainWindow registers, which the fixture has already called by now.
  HWND child = CreateWindowExA(0, "BrekAroundTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, w, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  int pressed = 0;
  auto watch = keys.WatchKey(H(), plat::kVkF5, [&] { ++pressed; });
  for (HWND target : {w, child}) {
    PostMessageA(target, WM_KEYDOWN, VK_F5, 0);
    // F6 is sent along as a counter-check: four keys are posted, and only the two F5 presses may
    // count.
    PostMessageA(target, WM_KEYDOWN, VK_F6, 0);
  }
  test::PumpUntilPostedRuns();
  EXPECT_EQ(pressed, 2);
  HWND other = PlainWindow();
  PostMessageA(other, WM_KEYDOWN, VK_F5, 0);
  test::PumpUntilPostedRuns();  // the key, posted before the mark, has been handled
  EXPECT_EQ(pressed, 2) << "another window's F5 is its own";
  // Resetting the returned object ends the watch, so the F5 that follows leaves the count at 2.
  watch.Reset();
  PostMessageA(w, WM_KEYDOWN, VK_F5, 0);
  test::PumpUntilPostedRuns();
  EXPECT_EQ(pressed, 2);
  DestroyWindow(other);
}

// ---- the link topic, with a second process ------------------------------------------

TEST(WinLinkTopic, AnotherProcessExecutesCommandsAndHearsWhichWereTaken) {
  auto& app = test::WinTestApp();
  WinLinkTopics topics(app);
  std::vector<std::string> got;
  auto served = topics.ServeLinkTopic("VornithDDE", [&](std::string_view text) {
    got.emplace_back(text);
    // A test for the prefix alone. The answer travels back to the client process, whose result is
    // 0 for a command taken and 1 for one refused.
    return text.rfind("http://", 0) == 0;
  });
  ASSERT_TRUE(served);
  const std::string service = app.ExeName();
  EXPECT_EQ(test::RunDdeClient(service, "VornithDDE", "http://127.0.0.1/game"), 0);
  EXPECT_EQ(test::RunDdeClient(service, "VornithDDE", "file:///c:/windows/win.ini"), 1);
  // This argument reaches the handler as a text of 20000 characters, as the size check below
  // confirms, so it exercises a long command.
  EXPECT_EQ(test::RunDdeClient(service, "VornithDDE", "@20000"), 1);
  // A topic that is not served gives 2, distinct from a refusal. The handler is not called, so
  // `got` holds three texts after four runs.
  EXPECT_EQ(test::RunDdeClient(service, "OtherTopic", "http://127.0.0.1/game"), 2);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "http://127.0.0.1/game");
  EXPECT_EQ(got[2].size(), 20000u);
  // Ends the service, after which the topic answers like one that was never served.
  served.Reset();
  EXPECT_EQ(test::RunDdeClient(service, "VornithDDE", "http://127.0.0.1/game"), 2)
      << "not served after unload";
}

// ---- the URL cache ----------------------------------------------------------------

bool AddEntry(const std::string& url, DWORD type) {
  char file[MAX_PATH] = {};
  // An entry is made in three steps: the cache hands out a local file name, the file is written
  // under it, and the commit ties the URL to the file. Before the commit there is no entry to
  // find.
  if (!CreateUrlCacheEntryA(url.c_str(), 0, "txt", file, 0)) return false;
  HANDLE h = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(h, "cached", 6, &written, nullptr);
  // Closed before the commit, so the cache finds a finished file that nobody holds open.
  CloseHandle(h);
  FILETIME none{};
  return CommitUrlCacheEntryA(url.c_str(), file, none, none, type, nullptr, 0, "txt", nullptr) != FALSE;
}

bool InCache(const std::string& url) {
  DWORD size = 0;
  if (GetUrlCacheEntryInfoA(url.c_str(), nullptr, &size)) return true;
  // No buffer was given, so an entry that exists fails with this error because its data does not
  // fit. Another error counts as not cached.
  return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

TEST(WinUrlCache, TheSweepTakesContentKeepsCookiesAndHistoryAndPassesAnOversizedEntry) {
  const std::string host = "http://127.0.0.1:18999/";
  // 23 + 5 + 2500 + 3 = 2531 characters, which makes this entry's record far larger than the
  // others. The ordinary entries around it show whether the sweep carries on past it.
  const std::string longUrl = host + "long/" + std::string(2500, 'q') + ".js";
  const std::vector<std::string> content = {host + "a.js", longUrl, host + "b.png", host + "c.css"};
  for (const std::string& url : content) ASSERT_TRUE(AddEntry(url, NORMAL_CACHE_ENTRY)) << url.substr(0, 60);
  const std::string cookie = "Cookie:player@127.0.0.1/";
  const std::string visited = "Visited: player@" + host + "game";
  ASSERT_TRUE(AddEntry(cookie, COOKIE_CACHE_ENTRY));
  ASSERT_TRUE(AddEntry(visited, URLHISTORY_CACHE_ENTRY));
  // Without this check, entries that were never stored would look like swept ones below.
  for (const std::string& url : content) ASSERT_TRUE(InCache(url));

  WinUrlCache cache;
  std::string pattern = "*.*";
  std::int32_t kept = kKeepCookiesAndHistory;
  ClearUrlCache(cache, pattern, kept);

  for (const std::string& url : content) EXPECT_FALSE(InCache(url)) << url.substr(0, 60);
  EXPECT_TRUE(InCache(cookie));
  EXPECT_TRUE(InCache(visited));
}

TEST(WinUrlCache, TheSystemsGroupEnumerationAnswersAsTheSweepExpects) {
  WinUrlCache cache;
  if (!cache.HasGroups()) GTEST_SKIP() << "no group operations";
  std::int64_t group = 0;
  const auto find = cache.FindFirstGroup(group);
  // A handle is closed only if one was given. The last error is consulted only when there was
  // none, so this call cannot disturb the check.
  if (find) cache.FindClose(find);
  // Wine answers without a handle and without an error: groups not available.
  EXPECT_TRUE(find || cache.LastError() == 0 || cache.LastError() == ERROR_FILE_NOT_FOUND)
      << cache.LastError();
}

}  // namespace
}  // namespace brek::win32
