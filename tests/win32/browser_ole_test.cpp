// The WebBrowser control host and the login windows under Wine. Wine has no
// HTML engine here: navigations are reported, pages do not render.
#include "backend/win32/browser_ole.h"

#include <gtest/gtest.h>

#include "backend/win32/win.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_window.h"
#include "app/login_frm.h"
#include "app/public_data.h"
#include "backend/win32/login_bg_hook.h"
#include "backend/win32/text.h"
#include "backend/win32/win_file_service.h"
#include "fakes/fake_signatures.h"
#include "fakes/scripted_http.h"
#include "win32/win_test_env.h"

namespace brek {
namespace {

// Drives a real WebBrowser control inside a panel, and the login's two windows around another one,
// and checks what comes back through events, window handles and COM answers. A recorder keeps the
// events the control's sink passes on, and the tests pump the message loop until an expected one
// has arrived, because navigations are reported from posted work. Events that Wine's control does
// not raise by itself are invoked on the sink by hand, either directly or through the control's
// connection point. The factory is shared by both fixtures, while windows, browsers and recorders
// are made anew for each test. Teardown destroys the browser or login first and then pumps, so
// that work still posted runs before the next test.
class Recorder : public plat::BrowserEvents {
 public:
  std::vector<std::string> navigations;
  int completions = 0;
  std::function<void(std::string_view, bool&)> onNavigate;
  std::vector<std::pair<std::string, bool>> newWindows;  // address, from the player's gesture
  bool processNewWindows = false;
  void NewWindow(std::string_view url, bool userGesture, bool& processed) override {
    newWindows.emplace_back(url, userGesture);
    processed = processNewWindows;
  }
  std::vector<std::string> NewWindowAddresses() const {
    std::vector<std::string> urls;
    for (const auto& [url, gesture] : newWindows) urls.push_back(url);
    return urls;
  }
  void BeforeNavigate2(std::string_view url, bool& cancel) override {
    navigations.emplace_back(url);
    // The address is recorded before the callback runs, so it is kept even when the callback
    // destroys the browser. The recorder belongs to the fixture and outlives that browser.
    if (onNavigate) onNavigate(url, cancel);
  }
  void DocumentComplete(std::string_view, bool) override { ++completions; }
  std::vector<std::pair<std::string, plat::NavigateFailure>> errors;
  void NavigateError(std::string_view url, const plat::NavigateFailure& failure) override {
    errors.emplace_back(std::string(url), failure);
  }
};

// Made on first use and never deleted, so no destructor of the factory runs at process exit, after
// the things it may rely on are gone.
win32::OleBrowserFactory& Browsers() {
  static win32::OleBrowserFactory* factory = new win32::OleBrowserFactory;
  return *factory;
}

Rect ChildRect(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // GetWindowRect answers in screen pixels. A null source window means the screen, and the count
  // of 2 maps the rectangle's two corners as points, which gives the position within the parent's
  // client area.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right, r.bottom};
}

// The child of the window that lies exactly at these client pixels.
HWND ChildWithRect(HWND parent, const Rect& r) {
  // Walks the direct children from the top of the Z order and takes the first exact match; a
  // window one pixel off or nested deeper is not found, and the result is then null.
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (ChildRect(child) == r) return child;
  return nullptr;
}

class OleBrowserTest : public ::testing::Test {
 protected:
  // The panel must exist before the browser, which takes the panel's window handle as its holder.
  // No test form is shown here; a test that needs visible windows shows it itself.
  void SetUp() override {
    plat::FormOptions options;
    options.clientSize = {800, 420};
    form = test::WinTestApp().CreateForm(options, nullptr);
    panel = form->AddPanel({20, 20, 20 + 731, 20 + 369}, Rgb(255, 255, 255), {});
    holder = reinterpret_cast<HWND>(panel->Handle());
    browser = Browsers().CreateBrowser(reinterpret_cast<WindowHandle>(holder), &events);
    // The holder is 731 by 369 pixels. This rectangle starts one pixel outside it at the left and
    // top and ends 19 pixels beyond it at the right and bottom (750 - 731 and 388 - 369), so the
    // holder clips the control's border.
    browser->Move({-1, -1, 750, 388});
  }
  void TearDown() override {
    // The browser goes before the panel that holds its host window, and the panel before its form.
    // The pump comes last because a host window is closed from the message loop, not within the
    // reset.
    browser.reset();
    panel.reset();
    form.reset();
    test::PumpUntilPostedRuns();
  }
  // The cast holds because every browser of this fixture comes from the OLE factory; it opens the
  // way to the control, the host window and the event sink.
  win32::OleBrowser& Ole() { return static_cast<win32::OleBrowser&>(*browser); }

  Recorder events;
  std::unique_ptr<plat::Form> form;
  std::unique_ptr<plat::ChildWindow> panel;
  HWND holder = nullptr;
  std::unique_ptr<plat::Browser> browser;
};

TEST_F(OleBrowserTest, TheControlLiesInItsHostBeyondTheHoldersEdges) {
  ASSERT_TRUE(Ole().HasControl());
  HWND host = Ole().HostWindow();
  EXPECT_EQ(GetParent(host), holder);
  EXPECT_EQ(ChildRect(host), (Rect{-1, -1, 750, 388}));
  EXPECT_NE(GetWindow(host, GW_CHILD), nullptr) << "the control's own window";
}

TEST_F(OleBrowserTest, NavigateReturnsBeforeTheLoadIsReportedAndBeforeNavigate2Follows) {
  browser->Navigate("http://127.0.0.1:9/brekmoor-nothing-here");
  // Checked before any message is pumped: Navigate has to return without having delivered a
  // completion.
  EXPECT_EQ(events.completions, 0);
  ASSERT_TRUE(test::PumpUntil([&] { return !events.navigations.empty(); }));
  EXPECT_EQ(events.navigations[0], "http://127.0.0.1:9/brekmoor-nothing-here");
}

// NewWindow3 as the control raises it (Wine's control renders no page, so
// no page can ask): the user flags tell the player's click or key from a
// script's own request, and the control is told not to open a window.
TEST_F(OleBrowserTest, NewWindow3TellsThePlayersRequestsByItsUserFlags) {
  struct Case {
    DWORD flags;
    bool gesture;
  } cases[] = {{0, false},
               {NWMF_FIRST, false},
               {NWMF_USERREQUESTED, true},
               {NWMF_USERINITED, true},
               {NWMF_USERINITED | NWMF_USERREQUESTED | NWMF_FIRST, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // All cases share one recorder, so the list is emptied to let the size check below mean this
    // call alone.
    events.newWindows.clear();
    IDispatch* window = nullptr;
    // Starts as false, so the true expected below can only have been written by the sink.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    BSTR url = SysAllocString(L"http://127.0.0.1:18732/news.html");
    BSTR context = SysAllocString(L"http://127.0.0.1:18732/game/");
    // Invoke takes its arguments in reverse: the event's order is window, Cancel, flags, context
    // address, address, so the address sits in args[0] and the window pointer in args[4].
    VARIANT args[5];  // last to first
    for (VARIANT& a : args) VariantInit(&a);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = url;
    args[1].vt = VT_BSTR;
    args[1].bstrVal = context;
    args[2].vt = VT_I4;
    args[2].lVal = static_cast<LONG>(c.flags);
    args[3].vt = VT_BYREF | VT_BOOL;
    args[3].pboolVal = &cancel;
    args[4].vt = VT_BYREF | VT_DISPATCH;
    args[4].ppdispVal = &window;
    DISPPARAMS params{args, nullptr, 5, 0};
    const HRESULT hr = Ole().EventSink()->Invoke(DISPID_NEWWINDOW3, IID_NULL, LOCALE_USER_DEFAULT,
                                                 DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    // Freed before the assertions, since a failing ASSERT leaves the function at once. The
    // recorder has its own copy of the address by then.
    SysFreeString(url);
    SysFreeString(context);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(events.newWindows.size(), 1u);
    EXPECT_EQ(events.newWindows[0].first, "http://127.0.0.1:18732/news.html");
    EXPECT_EQ(events.newWindows[0].second, c.gesture);
    EXPECT_EQ(cancel, VARIANT_TRUE) << "the control opens no window of its own";
  }
}

// Nothing listens on port 9 of the test's own loopback. (Markup written
// into a blank document cannot be shown here: Wine's control has no HTML
// engine, and a blank document waits for one.)
TEST_F(OleBrowserTest, AnAddressThatCannotBeReachedIsReportedAsANavigateError) {
  browser->Navigate("http://127.0.0.1:9/unreachable");
  // The failure comes from a real connection attempt, so this wait is given ten seconds
  // explicitly.
  ASSERT_TRUE(test::PumpUntil([&] { return !events.errors.empty(); }, 10000));
  EXPECT_EQ(events.errors[0].first, "http://127.0.0.1:9/unreachable");
  EXPECT_EQ(events.errors[0].second.domain, "inet");
  EXPECT_LT(events.errors[0].second.code, 0) << "a status code of the control, not an HTTP answer";
}

// The control reports a server's error answer in NavigateError with its
// HTTP status, before the answer's document is there. The report waits for
// the document, which tells whether a body came; meanwhile the control is
// told not to put its own error page in the server's place. (The events are
// raised here as the control raises them: Wine's control loads no page.)
TEST_F(OleBrowserTest, AServersErrorAnswerIsReportedWithItsStatusOnceItsDocumentIsThere) {
  win32::ComPtr<IUnknown> control = Ole().Control();
  ASSERT_TRUE(control);
  IDispatch* self = nullptr;
  // QueryInterface adds a reference to self, which the Release at the end of the test gives back.
  ASSERT_EQ(control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&self)), S_OK);
  // Calls the sink directly with a list already in reverse order. The vector is the lambda's own
  // copy and lives until Invoke has returned.
  const auto raise = [&](DISPID id, std::vector<VARIANT> args) {
    DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    return Ole().EventSink()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                                     nullptr, nullptr);
  };
  // Wraps the string without copying it. The variant is never cleared, so the caller stays the
  // owner, can pass the same string to several events and frees it once at the end.
  const auto text = [](BSTR b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = b;
    return v;
  };
  const auto number = [](LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
  };
  VARIANT frame;
  VariantInit(&frame);
  frame.vt = VT_DISPATCH;
  // The control itself is passed as the event's source, which is how the control marks an event of
  // the top-level page and not of a frame inside it.
  frame.pdispVal = self;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT cancelArg;
  VariantInit(&cancelArg);
  cancelArg.vt = VT_BYREF | VT_BOOL;
  cancelArg.pboolVal = &cancel;
  BSTR url = SysAllocString(L"http://127.0.0.1:18732/game/");
  BSTR none = SysAllocString(L"");
  // pDisp, URL, Frame, StatusCode, Cancel: last to first.
  ASSERT_EQ(raise(DISPID_NAVIGATEERROR, {cancelArg, number(500), text(none), text(url), frame}), S_OK);
  EXPECT_EQ(cancel, VARIANT_TRUE) << "the server's page, not the control's own";
  EXPECT_TRUE(events.errors.empty()) << "reported with its document";
  // The same source and address as in the error event let the held report go out: status 500 is
  // delivered now, once, and the completion count becomes 1.
  ASSERT_EQ(raise(DISPID_DOCUMENTCOMPLETE, {text(url), frame}), S_OK);
  ASSERT_EQ(events.errors.size(), 1u);
  EXPECT_EQ(events.errors[0].first, "http://127.0.0.1:18732/game/");
  EXPECT_EQ(events.errors[0].second.domain, "http");
  EXPECT_EQ(events.errors[0].second.code, 500);
  // Wine's control holds no document with a body: nothing of the server's.
  EXPECT_TRUE(events.errors[0].second.emptyBody);
  EXPECT_EQ(events.completions, 1) << "nobody showed markup: the document's completion follows";
  // A further completion is no answer's.
  ASSERT_EQ(raise(DISPID_DOCUMENTCOMPLETE, {text(url), frame}), S_OK);
  // The held error was used up by the first completion, so the error count stays at 1 while
  // completions rise to 2.
  EXPECT_EQ(events.errors.size(), 1u);
  EXPECT_EQ(events.completions, 2);
  SysFreeString(url);
  SysFreeString(none);
  self->Release();
}

// The control has no call that tells its page it is out of sight: its
// window is hidden, and shown again as it was.
TEST_F(OleBrowserTest, APageOutOfSightHasItsWindowHiddenAndTheKeysGoToThePageInFront) {
  // IsWindowVisible also looks at the parents, so without a shown form the host would count as
  // hidden from the start and the checks would prove nothing.
  form->Show();
  HWND host = Ole().HostWindow();
  ASSERT_TRUE(IsWindowVisible(host));
  browser->SetPageHidden(true);
  EXPECT_FALSE(IsWindowVisible(host));
  EXPECT_TRUE(IsWindow(host));
  browser->SetPageHidden(false);
  EXPECT_TRUE(IsWindowVisible(host));
  EXPECT_EQ(ChildRect(host), (Rect{-1, -1, 750, 388})) << "in its place, as before";

  // The focus is first put on the form, so that finding it in the browser afterwards is the work
  // of Focus and not left over from before.
  SetFocus(reinterpret_cast<HWND>(form->Handle()));
  browser->Focus();
  const HWND focus = GetFocus();
  // The host may hand the focus on to the control's own window, so a descendant of the host counts
  // as well.
  EXPECT_TRUE(focus == host || IsChild(host, focus)) << focus;
}

// Wine's control cannot even make a blank document, so the markup has
// nowhere to go: that is not reported as a page's failure (the client would
// show its page again, without end). A later navigation's failure, reported
// after it, shows the first had its chance.
TEST_F(OleBrowserTest, MarkupWithoutABlankDocumentIsNoNavigateError) {
  browser->ShowHtml("<p>the client's page</p>", "");
  // ShowHtml shows itself in the events as a navigation to about:blank. Waiting for it makes sure
  // the markup attempt has started before the next navigation replaces it.
  ASSERT_TRUE(test::PumpUntil([&] {
    return std::find(events.navigations.begin(), events.navigations.end(), "about:blank") !=
           events.navigations.end();
  }));
  browser->Navigate("http://127.0.0.1:9/brekmoor-nothing-here");
  ASSERT_TRUE(test::PumpUntil([&] {
    for (const auto& [url, failure] : events.errors)
      if (url == "http://127.0.0.1:9/brekmoor-nothing-here") return true;
    return false;
  }));
  for (const auto& [url, failure] : events.errors) EXPECT_NE(url, "about:blank");
}

TEST_F(OleBrowserTest, SilentIsTheControlsOwnProperty) {
  browser->SetSilent(true);
  EXPECT_TRUE(browser->Silent());
  browser->SetSilent(false);
  EXPECT_FALSE(browser->Silent());
}

// What the control asks of its host, asked the way the control asks it:
// through the site's interfaces.
template <typename T>
win32::ComPtr<T> SiteInterface(win32::OleBrowser& browser, REFIID iid) {
  // The query starts at the event sink, so the sink and the site interfaces have to be answered by
  // one COM object. When the query fails the pointer is left empty, which the tests check before
  // they use it.
  win32::ComPtr<T> out;
  if (FAILED(browser.EventSink()->QueryInterface(iid, out.PutVoid()))) out.Forget();
  return out;
}

TEST_F(OleBrowserTest, TheHostTellsTheControlToLayPagesOutAtTheDisplaysScale) {
  auto handler = SiteInterface<IDocHostUIHandler>(Ole(), IID_IDocHostUIHandler);
  ASSERT_TRUE(handler);
  DOCHOSTUIINFO info{};
  // The caller states the structure's size before the call, as COM structures with a cbSize field
  // require.
  info.cbSize = sizeof info;
  ASSERT_EQ(handler->GetHostInfo(&info), S_OK);
  EXPECT_EQ(info.dwFlags & DOCHOSTUIFLAG_DPI_AWARE, static_cast<DWORD>(DOCHOSTUIFLAG_DPI_AWARE));
  // The control keeps its own border (the holder cuts it off) and its scroll bars.
  EXPECT_EQ(info.dwFlags & (DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO), 0u);
  EXPECT_EQ(info.dwDoubleClick, static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT));
}

TEST_F(OleBrowserTest, APagesScriptErrorIsAnsweredWithoutADialogAndItsScriptsGoOn) {
  auto target = SiteInterface<IOleCommandTarget>(Ole(), IID_IOleCommandTarget);
  ASSERT_TRUE(target);
  // Starts as VT_EMPTY, so both the type and the value checked below must have been filled in by
  // the host.
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(target->Exec(&win32::kDocHostCommandGroup, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), S_OK)
      << "S_OK: the host has dealt with it, the control shows no dialog";
  EXPECT_EQ(out.vt, VT_BOOL);
  EXPECT_EQ(out.boolVal, VARIANT_TRUE) << "the page's scripts go on running";
  // The flags start at 0, so the supported bit seen afterwards comes from QueryStatus.
  OLECMD status{OLECMDID_SHOWSCRIPTERROR, 0};
  EXPECT_EQ(target->QueryStatus(&win32::kDocHostCommandGroup, 1, &status, nullptr), S_OK);
  EXPECT_NE(status.cmdf & OLECMDF_SUPPORTED, 0u);
  // Other commands stay the control's own.
  EXPECT_EQ(target->Exec(&win32::kDocHostCommandGroup, OLECMDID_SHOWMESSAGE, 0, nullptr, nullptr),
            OLECMDERR_E_NOTSUPPORTED);
  // The command number is the one accepted above, but without its group it means something else.
  // The two refusals differ: a known group with another command is not supported, a missing group
  // is unknown.
  EXPECT_EQ(target->Exec(nullptr, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, nullptr), OLECMDERR_E_UNKNOWNGROUP);
}

TEST_F(OleBrowserTest, ASilentControlsPageShowsNoMessageBoxAndItIsAnsweredAsDismissed) {
  auto showUi = SiteInterface<IDocHostShowUI>(Ole(), win32::kIidDocHostShowUI);
  ASSERT_TRUE(showUi);
  wchar_t text[] = L"from the page";
  // A silent control answers S_OK with a button: IDOK where OK is the sole button, IDCANCEL where
  // there is a Cancel. A control that is not silent answers S_FALSE, which leaves the box to the
  // control, and the result stays at -1.
  struct Case {
    bool silent;
    DWORD type;
    HRESULT answer;
    LRESULT result;
  } cases[] = {{true, MB_OK | MB_ICONWARNING, S_OK, IDOK},
               {true, MB_OKCANCEL | MB_ICONQUESTION, S_OK, IDCANCEL},
               {false, MB_OK, S_FALSE, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    browser->SetSilent(c.silent);
    // No button has the id -1, so a result the host did not write can be told from an answer.
    LRESULT result = -1;
    EXPECT_EQ(showUi->ShowMessage(Ole().HostWindow(), text, nullptr, c.type, nullptr, 0, &result), c.answer);
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(OleBrowserTest, TheBrowserMayBeDestroyedFromItsOwnBeforeNavigate2) {
  // The handle is taken now because the browser that knows it is gone by the time the window is
  // checked.
  HWND host = Ole().HostWindow();
  events.onNavigate = [&](std::string_view, bool& cancel) {
    cancel = true;
    // Destroys the browser while its own event call is still on the stack, so the sink must be
    // able to return without touching it. The cancel flag is set before, while the event is
    // certainly still intact.
    browser.reset();
  };
  browser->Navigate("http://127.0.0.1:9/x");
  ASSERT_TRUE(test::PumpUntil([&] { return !browser; }));
  EXPECT_FALSE(IsChild(holder, host)) << "the host left the holder at once";
  EXPECT_TRUE(test::PumpUntil([&] { return !IsWindow(host); })) << "and is closed from the message loop";
}

// Fires NewWindow3 at every sink connected to the control's
// DWebBrowserEvents2, as the control does when a page opens a window.
// Returns the Cancel the sinks left, or nothing when no sink is connected.
std::optional<bool> FireNewWindow3(IUnknown* control, const std::string& url) {
  using win32::ComPtr;
  ComPtr<IUnknown> object(control);
  // The smart pointer above takes over a reference without adding one, and the caller keeps its
  // own, so one is added here for the smart pointer to release.
  control->AddRef();
  ComPtr<IConnectionPoint> point;
  auto container = object.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
  if (!container || FAILED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put()))) return {};
  ComPtr<IEnumConnections> sinks;
  if (FAILED(point->EnumConnections(sinks.Put())) || !sinks) return {};
  // One flag serves all sinks, as with the real event: what one sink sets is what the next one
  // finds.
  VARIANT_BOOL cancel = VARIANT_FALSE;
  int fired = 0;
  CONNECTDATA data{};
  ULONG got = 0;
  // Takes one connection at a time; at the end of the list Next answers S_FALSE and the loop
  // stops.
  while (sinks->Next(1, &data, &got) == S_OK && got == 1) {
    // Wine's enumerator hands the sink out without a reference of its own
    // (measured: the count drops by one per release), so none is released
    // here.
    IUnknown* sink = data.pUnk;
    ComPtr<IDispatch> dispatch;
    if (FAILED(sink->QueryInterface(IID_IDispatch, dispatch.PutVoid()))) dispatch.Forget();
    // A sink that cannot be called through IDispatch is passed over and not counted as fired.
    if (!dispatch) continue;
    const std::wstring wide = win32::Utf8ToWide(url);
    BSTR address = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    BSTR context = SysAllocString(L"http://127.0.0.1:18732/game/");
    IDispatch* newWindow = nullptr;
    VARIANT args[5];  // last to first
    for (VARIANT& v : args) VariantInit(&v);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = address;
    args[1].vt = VT_BSTR;
    args[1].bstrVal = context;
    // The flags travel as an unsigned value here and as a signed one in the test that calls the
    // sink directly, so both forms reach the sink. Zero stands for a request without a user
    // gesture.
    args[2].vt = VT_UI4;
    args[2].ulVal = 0;
    args[3].vt = VT_BYREF | VT_BOOL;
    args[3].pboolVal = &cancel;
    args[4].vt = VT_BYREF | VT_DISPATCH;
    args[4].ppdispVal = &newWindow;
    DISPPARAMS params{args, nullptr, 5, 0};
    dispatch->Invoke(DISPID_NEWWINDOW3, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                     nullptr, nullptr);
    SysFreeString(address);
    SysFreeString(context);
    ++fired;
  }
  // Keeps "nobody was listening" apart from "nobody cancelled": the first gives no value, the
  // second gives false.
  if (fired == 0) return {};
  return cancel != VARIANT_FALSE;
}

// A file that does not exist reads as no lines, which is how a case without a log entry is
// recognised.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(OleBrowserTest, ANewWindowIsAlwaysCancelledAndItsAddressGoesToTheHandler) {
  char dir[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  const std::string log = std::string(dir) + "brekmoor_new_window_events.log";
  std::remove(log.c_str());
  // Set after SetUp has made the browser, so the second case passes only if the variable is still
  // looked up after that point.
  SetEnvironmentVariableA("BREKMOOR_EVENT_LOG", log.c_str());
  struct Case {
    const char* name;
    bool withHandler;
    bool processed;
    bool logged;
  };
  // A line is logged in one case: there is a handler and it left the request unprocessed. Without
  // a handler nothing is logged, though the window is cancelled all the same.
  const Case cases[] = {
      {"the handler took it", true, true, false},
      {"the handler left it", true, false, true},
      {"no handler", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(log.c_str());
    events.newWindows.clear();
    events.processNewWindows = c.processed;
    // Replaces the fixture's browser by one without a listener. The new one is made before the old
    // one is destroyed, and it stays for the rest of the loop, so this case has to come last.
    if (!c.withHandler) browser = Browsers().CreateBrowser(reinterpret_cast<WindowHandle>(holder), nullptr);
    ASSERT_TRUE(Ole().HasControl());
    const std::string url = "http://127.0.0.1:18732/news?id=7";
    const auto cancelled = FireNewWindow3(Ole().Control().Get(), url);
    ASSERT_TRUE(cancelled.has_value()) << "the browser's sink is connected to the control";
    EXPECT_TRUE(*cancelled) << "the control never opens a window of its own";
    EXPECT_EQ(events.NewWindowAddresses(),
              c.withHandler ? std::vector<std::string>{url} : std::vector<std::string>{});
    EXPECT_EQ(ReadLines(log), c.logged ? std::vector<std::string>{"Browser.NewWindow: not opened: " + url}
                                       : std::vector<std::string>{});
  }
  // A null value removes the variable, so later tests in this process do not write to the log.
  SetEnvironmentVariableA("BREKMOOR_EVENT_LOG", nullptr);
  std::remove(log.c_str());
}

class RecordingGameWindow : public IGameWindow {
 public:
  std::vector<std::string> urls;
  int shows = 0;
  void SetURL(std::string_view url) override { urls.emplace_back(url); }
  void Show() override { ++shows; }
};

class LoginWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game window is handed over as a function that returns the fixture's recorder by
    // reference; the recorder therefore has to outlive the login.
    login = std::make_unique<LoginFrm>(services, Browsers(),
                                       LoginFrm::Links{nullptr, [this]() -> IGameWindow& { return game; }});
    login->Load();
    // The raw handles are valid for this load alone. After an unload and a new Load they must be
    // fetched again.
    bg = reinterpret_cast<HWND>(login->Background().PlatformForm()->Handle());
    frm = reinterpret_cast<HWND>(login->PlatformForm()->Handle());
  }
  void TearDown() override {
    login.reset();
    test::PumpUntilPostedRuns();
  }
  // Navigates the login browser and lets its events run: until `arrived`
  // holds (what the navigation is to do), then until a mark posted after it
  // has run (the control hands a navigation to its window as posted work,
  // so what the navigation did by then is all it does).
  void NavigateTo(const std::string& url, const std::function<bool()>& arrived) {
    login->WebBrowser1()->Navigate(url);
    // The outcome is not checked here: on a timeout the calling test's own expectations fail and
    // say what is missing.
    test::PumpUntil(arrived);
    test::PumpUntilPostedRuns();
  }

  win32::WinFileService files;
  test::ScriptedHttp http;  // the login reaches for no download
  test::FakeSignatures signatures;
  // Built from the members above it, so it must stay below them: members are initialised in the
  // order of declaration. The login, declared later still, uses these services.
  const plat::Services services{test::WinTestApp(), test::WinTestApp(), http, files,
                                signatures,         plat::SteadyClock()};
  RecordingGameWindow game;
  std::unique_ptr<LoginFrm> login;
  HWND bg = nullptr;
  HWND frm = nullptr;
};

TEST_F(LoginWindowsTest, WindowsAreStyledOwnedAndKeyedAsDesigned) {
  const LONG_PTR bgStyle = GetWindowLongPtrA(bg, GWL_STYLE);
  EXPECT_EQ(bgStyle & (WS_CAPTION | WS_THICKFRAME), 0) << std::hex << bgStyle;
  const LONG_PTR bgEx = GetWindowLongPtrA(bg, GWL_EXSTYLE);
  EXPECT_TRUE(bgEx & WS_EX_LAYERED) << "the layered picture";
  EXPECT_TRUE(bgEx & WS_EX_APPWINDOW) << "the taskbar button";
  RECT r{};
  GetWindowRect(bg, &r);
  EXPECT_EQ(r.right - r.left, 1191);
  EXPECT_EQ(r.bottom - r.top, 700);
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.top, 37);

  wchar_t caption[64] = {};
  GetWindowTextW(bg, caption, 64);
  EXPECT_EQ(win32::WideToUtf8(caption), std::string(ClientCaption));
  EXPECT_NE(SendMessageA(bg, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_NE(SendMessageA(bg, WM_GETICON, ICON_BIG, 0), 0);
  // The folder and the name are joined without a separator, so the folder's path must end in one.
  // Loading the login is expected to have put the icon file there.
  const std::string iconFile = *TempFolder(test::WinTestApp()) + "brek2.ico";
  EXPECT_NE(GetFileAttributesA(win32::Utf8ToAnsi(iconFile).c_str()), INVALID_FILE_ATTRIBUTES);

  EXPECT_TRUE(GetWindowLongPtrA(frm, GWL_EXSTYLE) & WS_EX_LAYERED);
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(frm, &key, &alpha, &flags));
  // Pixels of exactly this colour are not drawn, so the background picture shows through the login
  // window. The flags are checked too, since the key has no effect without LWA_COLORKEY.
  EXPECT_EQ(key, RGB(254, 254, 254));
  EXPECT_EQ(flags & LWA_COLORKEY, static_cast<DWORD>(LWA_COLORKEY));
  // An owned window stays above its owner and disappears when the owner is minimised, so the two
  // act as one window.
  EXPECT_EQ(GetWindow(frm, GW_OWNER), bg);
  RECT client{};
  GetClientRect(frm, &client);
  EXPECT_EQ(client.right, 1237);
  EXPECT_EQ(client.bottom, 696);

  HWND mini = ChildWithRect(frm, LoginFrm::kMiniBtnBounds);
  HWND close = ChildWithRect(frm, LoginFrm::kCloseBtnBounds);
  HWND holder = ChildWithRect(frm, LoginFrm::kPicture1Bounds);
  ASSERT_TRUE(mini && close && holder);
  EXPECT_EQ(ChildRect(mini), LoginFrm::kMiniBtnBounds);
  EXPECT_EQ(ChildRect(close), LoginFrm::kCloseBtnBounds);
  EXPECT_EQ(ChildRect(holder), LoginFrm::kPicture1Bounds);
  HWND host = GetWindow(holder, GW_CHILD);
  ASSERT_TRUE(host);
  EXPECT_EQ(ChildRect(host), LoginFrm::kWebBrowser1Bounds);

  EXPECT_FALSE(IsWindowVisible(bg)) << "both wait for the page";
  EXPECT_FALSE(IsWindowVisible(frm));
}

TEST_F(LoginWindowsTest, TheBackgroundWindowProcedureMovesTheLoginWindowAlong) {
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(bg, GWLP_WNDPROC)), win32::LoginBgWindowProc);
  RECT r{};
  GetWindowRect(frm, &r);
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.top, 37);
  // The zero size is ignored because of SWP_NOSIZE. SetWindowPos sends its messages before it
  // returns, so the login window's new place can be read without pumping.
  SetWindowPos(bg, nullptr, 140, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(frm, &r);
  EXPECT_EQ(r.left, 140);
  EXPECT_EQ(r.top, 90);
  EXPECT_EQ(r.right - r.left, 1237) << "the size is not touched";

  WNDPROC classProc = nullptr;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  char name[64] = {};
  GetClassNameA(bg, name, 64);
  GetClassInfoExA(test::WinTestApp().Instance(), name, &wc);
  classProc = wc.lpfnWndProc;
  // The class name and procedure are read before this call because the window handle is dead after
  // it.
  login->Background().Unload();
  EXPECT_FALSE(IsWindow(bg));
  EXPECT_NE(classProc, nullptr);
}

struct CommandCase {
  const char* url;
  bool closed;
  bool minimised;
  const char* gameUrl;  // nullptr: SetURL not called
};

TEST_F(LoginWindowsTest, EveryNavigationReachesTheCommandRouting) {
  const CommandCase cases[] = {
      {"app://minimize", false, true, nullptr},
      {"APP://MINIMIZE", false, false, nullptr},
      {"app://loadgame", false, false, nullptr},
      {"app://loadgame|http://127.0.0.1:18732/game/?account=aldric|extra", true, false,
       "http://127.0.0.1:18732/game/?account=aldric"},
      {"app://exitgame", true, false, nullptr},
      {"http://127.0.0.1:9/x?next=app://exitgame", true, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // A case that closed the windows leaves the login unloaded, so the next one loads it again and
    // takes the new handles.
    if (!login->IsLoaded()) {
      login->Load();
      bg = reinterpret_cast<HWND>(login->Background().PlatformForm()->Handle());
      frm = reinterpret_cast<HWND>(login->PlatformForm()->Handle());
    }
    game.urls.clear();
    // Holds when the windows, the minimised state and the game address are all as the case
    // expects. For a case in which nothing happens it is true at once, and the posted mark in
    // NavigateTo then does the waiting.
    NavigateTo(c.url, [&] {
      const bool closed = !IsWindow(bg) && !IsWindow(frm);
      return closed == c.closed && (closed || (IsIconic(bg) != FALSE) == c.minimised) &&
             game.urls.empty() == !c.gameUrl;
    });
    EXPECT_EQ(!IsWindow(bg) && !IsWindow(frm), c.closed);
    EXPECT_EQ(login->IsLoaded(), !c.closed);
    if (!c.closed) {
      EXPECT_EQ(IsIconic(bg) != FALSE, c.minimised);
      // Undoes a minimise, so that the next case does not start with its result already there, and
      // hides the window again as it was after loading.
      ShowWindow(bg, SW_RESTORE);
      ShowWindow(bg, SW_HIDE);
    }
    if (c.gameUrl) {
      EXPECT_EQ(game.urls, (std::vector<std::string>{c.gameUrl}));
    } else {
      EXPECT_TRUE(game.urls.empty());
    }
  }
}

TEST_F(LoginWindowsTest, TheLoginBrowserIsMadeSilentWhenADownloadBegins) {
  // Cleared first, so the true seen after the navigation must have been set in the course of it.
  login->WebBrowser1()->SetSilent(false);
  NavigateTo("http://127.0.0.1:9/brekmoor-download", [&] { return login->WebBrowser1()->Silent(); });
  EXPECT_TRUE(login->WebBrowser1()->Silent());
}

TEST_F(LoginWindowsTest, ClickingTheClosePictureUnloadsBothWindows) {
  HWND close = ChildWithRect(frm, LoginFrm::kCloseBtnBounds);
  ASSERT_TRUE(close);
  // The picture acts on a press and release within its bounds; the position in the message is
  // relative to the picture itself.
  SendMessageA(close, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageA(close, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  test::PumpUntil([&] { return !IsWindow(bg) && !IsWindow(frm); });
  EXPECT_FALSE(IsWindow(bg));
  EXPECT_FALSE(IsWindow(frm));
  EXPECT_FALSE(login->IsLoaded());
}

TEST_F(LoginWindowsTest, ClickingTheMinimisePictureMinimisesTheBackground) {
  HWND mini = ChildWithRect(frm, LoginFrm::kMiniBtnBounds);
  ASSERT_TRUE(mini);
  SendMessageA(mini, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(mini, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  test::PumpUntil([&] { return IsIconic(bg) != FALSE; });
  EXPECT_TRUE(IsIconic(bg));
  // Minimising must leave the login loaded, unlike the close picture, which unloads it.
  EXPECT_TRUE(login->IsLoaded());
}

}  // namespace
}  // namespace brek
