#include "backend/win32/browser_ole.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <mshtml.h>
#include <ole2.h>
#include <shobjidl.h>

#include <optional>
#include <string>

#include "backend/win32/audio_session.h"
#include "backend/win32/dpi.h"
#include "backend/win32/handles.h"
#include "backend/win32/text.h"
#include "backend/win32/win_app.h"
#include "backend/win32/window_base.h"

namespace brek::win32 {
namespace {

constexpr UINT kCloseLater = WM_APP + 0x42;
constexpr DWORD kHostUiFlags = DOCHOSTUIFLAG_DPI_AWARE;
// Navigating from inside the control's own events can hang it: the blank
// document for markup is asked for from the host's queue.
constexpr UINT kShowLater = WM_APP + 0x43;

struct BstrTraits {
  using Handle = BSTR;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { SysFreeString(h); }
};
using UniqueBstr = UniqueHandle<BstrTraits>;

UniqueBstr ToBstr(std::string_view utf8) {
  const std::wstring wide = Utf8ToWide(utf8);
  return UniqueBstr(SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())));
}

std::string FromBstr(BSTR b) {
  return b ? WideToUtf8(std::wstring_view(b, SysStringLen(b))) : std::string();
}

// Event arguments come by value or by reference.
const VARIANT& Deref(const VARIANT& v) {
  return (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) ? *v.pvarVal : v;
}

std::string TextOf(const VARIANT& arg) {
  const VARIANT& v = Deref(arg);
  if (v.vt == VT_BSTR) return FromBstr(v.bstrVal);
  if (v.vt == (VT_BYREF | VT_BSTR) && v.pbstrVal) return FromBstr(*v.pbstrVal);
  return {};
}

void SetBoolRef(VARIANT& arg, bool value) {
  if (arg.vt == (VT_BYREF | VT_BOOL) && arg.pboolVal) *arg.pboolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

bool BoolRef(const VARIANT& arg) {
  return arg.vt == (VT_BYREF | VT_BOOL) && arg.pboolVal && *arg.pboolVal != VARIANT_FALSE;
}

template <typename T>
ComPtr<T> Query(IUnknown* from, REFIID iid) {
  ComPtr<T> out;
  if (from && FAILED(from->QueryInterface(iid, out.PutVoid()))) out.Forget();  // nothing to release
  return out;
}

bool SameObject(IUnknown* a, IUnknown* b) {
  auto ua = Query<IUnknown>(a, IID_IUnknown);
  auto ub = Query<IUnknown>(b, IID_IUnknown);
  return ua && ub && ua.Get() == ub.Get();
}

std::int32_t LongOf(const VARIANT& arg) {
  const VARIANT& v = Deref(arg);
  if (v.vt == VT_I4) return v.lVal;
  if (v.vt == (VT_BYREF | VT_I4) && v.plVal) return *v.plVal;
  return 0;
}

struct SafeArrayTraits {
  using Handle = SAFEARRAY*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { SafeArrayDestroy(h); }
};
using UniqueSafeArray = UniqueHandle<SafeArrayTraits>;

// Replaces the control's current document with the markup.
bool WriteDocument(IWebBrowser2* browser, std::string_view html) {
  IDispatch* raw = nullptr;
  if (!browser || FAILED(browser->get_Document(&raw)) || !raw) return false;
  ComPtr<IDispatch> disp(raw);
  ComPtr<IHTMLDocument2> doc = Query<IHTMLDocument2>(disp.Get(), IID_IHTMLDocument2);
  if (!doc) return false;
  UniqueSafeArray lines(SafeArrayCreateVector(VT_VARIANT, 0, 1));
  if (!lines) return false;
  VARIANT* item = nullptr;
  if (FAILED(SafeArrayAccessData(lines.Get(), reinterpret_cast<void**>(&item)))) return false;
  // The array owns the string from here and frees it with itself.
  item->vt = VT_BSTR;
  item->bstrVal = ToBstr(html).Release();
  SafeArrayUnaccessData(lines.Get());
  if (!item->bstrVal) return false;
  const bool written = SUCCEEDED(doc.Get()->write(lines.Get()));
  doc.Get()->close();
  return written;
}

}  // namespace

// The control's site (client, in-place site and frame, UI handler, the
// host of its message boxes and commands), the sink of its DWebBrowserEvents2 and the window it lies in, as
// one COM object.
class BrowserSite final : public IOleClientSite,
                          public IOleInPlaceSite,
                          public IOleInPlaceFrame,
                          public IDocHostUIHandler,
                          public IDocHostShowUI,
                          public IOleCommandTarget,
                          public IDispatch,
                          public WindowBase<BrowserSite> {
 public:
  static constexpr char kWindowClass[] = "BrekmoorBrowserHost";
  static void DescribeClass(WNDCLASSEXA& wc) { wc.hCursor = nullptr; }

  BrowserSite(HWND holder, plat::BrowserEvents* events);
  BrowserSite(const BrowserSite&) = delete;
  BrowserSite& operator=(const BrowserSite&) = delete;

  bool Create();
  void Close();     // from the browser's destructor
  void Teardown();  // releases the control and destroys the host window
  void NavigateTo(std::string_view url);

  plat::BrowserEvents* events = nullptr;
  ComPtr<IOleObject> oleObject;
  ComPtr<IWebBrowser2> webBrowser;
  ComPtr<IConnectionPoint> connection;
  DWORD cookie = 0;
  bool closed = false;
  bool suppressContextMenu = false;
  bool scriptErrorLogged = false;
  int depth = 0;  // events being delivered
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // Markup waiting for the blank document it is written into, and whether
  // the handler of the current NavigateError showed some.
  std::string pendingHtml;
  bool htmlShown = false;
  // An answer of the server with an error status, reported once its
  // document shows whether a body came.
  struct PendingAnswer {
    std::string url;
    std::int32_t status;
  };
  std::optional<PendingAnswer> pendingAnswer;
  bool BodyEmpty() const;
  HWND ControlWindow() const;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG n = InterlockedDecrement(&m_refs);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** m) override { return Null(m, E_NOTIMPL); }
  STDMETHODIMP GetContainer(IOleContainer** c) override { return Null(c, E_NOINTERFACE); }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (of the in-place site and the frame)
  STDMETHODIMP GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = Hwnd();
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                                LPOLEINPLACEFRAMEINFO info) override;
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT rect) override;

  // IOleInPlaceUIWindow, IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }  // also IDocHostUIHandler's
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDocHostUIHandler
  STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
    // S_OK: the host has handled it, so the control shows no menu.
    return suppressContextMenu ? S_OK : S_FALSE;
  }
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
    if (!info || info->cbSize < sizeof(DOCHOSTUIINFO)) return E_INVALIDARG;
    // The control's own border stays (the holder cuts it off); pages are laid
    // out at the window's DPI, as the program is DPI aware.
    info->dwFlags = kHostUiFlags;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override {
    return S_FALSE;
  }
  STDMETHODIMP HideUI() override { return S_OK; }
  STDMETHODIMP UpdateUI() override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override { return Null(key, E_NOTIMPL); }
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** out) override { return Null(out, E_NOTIMPL); }
  STDMETHODIMP GetExternal(IDispatch** out) override { return Null(out, E_NOTIMPL); }
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override { return Null(out, S_FALSE); }
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override { return Null(out, S_FALSE); }

  // IDocHostShowUI: a silent control's page shows no message box of its
  // own (alert, confirm): it is answered as if dismissed.
  STDMETHODIMP ShowMessage(HWND, LPOLESTR, LPOLESTR, DWORD type, LPOLESTR, DWORD, LRESULT* result) override;
  STDMETHODIMP ShowHelp(HWND, LPOLESTR, UINT, DWORD, POINT, IDispatch*) override {
    return SilentNow() ? S_OK : S_FALSE;
  }

  // IOleCommandTarget: the control asks its host before it shows a page's
  // script error; the host answers it.
  STDMETHODIMP QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT*) override;
  STDMETHODIMP Exec(const GUID* group, DWORD id, DWORD, VARIANT*, VARIANT* out) override;

  // IDispatch: DWebBrowserEvents2
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override { return Null(out, E_NOTIMPL); }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override;

 private:
  ~BrowserSite() = default;
  template <typename T>
  static HRESULT Null(T** out, HRESULT hr) {
    if (out) *out = nullptr;
    return hr;
  }
  void Dispatch(DISPID id, DISPPARAMS& p);
  bool SilentNow() const;
  static void CancelNewWindow(DISPID id, DISPPARAMS* params);

  LONG m_refs = 1;
};

namespace {

// Holds one reference to the site for as long as it lives.
using SitePtr = ComPtr<BrowserSite>;

SitePtr AddRefed(BrowserSite* site) {
  site->AddRef();
  return SitePtr(site);
}

// The top-level document as the control holds it; reads go to the live
// document object.
class OleDocument final : public plat::HtmlDocument {
 public:
  OleDocument(ComPtr<IHTMLDocument2> doc, BrowserSite* site)
      : m_doc(std::move(doc)), m_site(AddRefed(site)) {}

  std::string URL() const override {
    UniqueBstr url;
    if (FAILED(m_doc->get_URL(url.Put()))) return {};
    return FromBstr(url.Get());
  }
  bool RootMarkupEmpty() const override {
    ComPtr<IHTMLElement> root = Root();
    UniqueBstr markup;
    if (!root || FAILED(root->get_innerHTML(markup.Put()))) return true;
    return !markup || SysStringLen(markup.Get()) == 0;
  }
  void SetRootOverflow(std::string_view value) override {
    ComPtr<IHTMLElement> root = Root();
    ComPtr<IHTMLStyle> style;
    if (!root || FAILED(root->get_style(style.Put())) || !style) return;
    UniqueBstr v = ToBstr(value);
    style->put_overflow(v.Get());
  }
  void SuppressContextMenu() override { m_site->suppressContextMenu = true; }

 private:
  ComPtr<IHTMLElement> Root() const {
    ComPtr<IHTMLElement> root;
    if (auto doc3 = m_doc.As<IHTMLDocument3>(IID_IHTMLDocument3)) doc3->get_documentElement(root.Put());
    return root;
  }
  ComPtr<IHTMLDocument2> m_doc;
  SitePtr m_site;
};

}  // namespace

BrowserSite::BrowserSite(HWND holder, plat::BrowserEvents* ev) : events(ev) {
  CreateOwnWindow(0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1, 1, holder);
}

bool BrowserSite::Create() {
  const HWND host = Hwnd();
  if (!host) return false;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              oleObject.PutVoid()))) {
    oleObject.Forget();  // nothing to release
    TheApp().LogEvent("Browser: the WebBrowser control cannot be created");
    return false;
  }
  oleObject->SetClientSite(static_cast<IOleClientSite*>(this));
  OleSetContainedObject(oleObject.Get(), TRUE);
  RECT rc{};
  GetClientRect(host, &rc);
  oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0, host, &rc);
  webBrowser = oleObject.As<IWebBrowser2>(IID_IWebBrowser2);
  if (auto container = oleObject.As<IConnectionPointContainer>(IID_IConnectionPointContainer)) {
    if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, connection.Put())) && connection &&
        FAILED(connection->Advise(static_cast<IDispatch*>(this), &cookie)))
      cookie = 0;
  }
  return static_cast<bool>(webBrowser);
}

void BrowserSite::Close() {
  if (closed) return;
  closed = true;
  events = nullptr;
  if (depth > 0 && Hwnd()) {
    // Inside one of the control's own events: closing it there would pull
    // it from under itself, so that waits for the message loop. The host
    // leaves the holder now, since the holder's window may go next, and
    // counts as a window so that the loop runs until then.
    ShowWindow(Hwnd(), SW_HIDE);
    SetParent(Hwnd(), HWND_MESSAGE);
    TheApp().FormCreated();
    AddRef();
    PostMessageA(Hwnd(), kCloseLater, 0, 0);
    return;
  }
  Teardown();
}

void BrowserSite::Teardown() {
  if (connection) {
    if (cookie) connection->Unadvise(cookie);
    connection.Reset();
  }
  if (webBrowser) webBrowser->Stop();
  webBrowser.Reset();
  if (oleObject) {
    if (auto inPlace = oleObject.As<IOleInPlaceObject>(IID_IOleInPlaceObject)) inPlace->InPlaceDeactivate();
    oleObject->Close(OLECLOSE_NOSAVE);
    oleObject->SetClientSite(nullptr);
    oleObject.Reset();
  }
  DestroyOwnWindow();
}

LRESULT BrowserSite::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      if (auto inPlace = oleObject.As<IOleInPlaceObject>(IID_IOleInPlaceObject)) {
        RECT rc{};
        GetClientRect(Hwnd(), &rc);
        inPlace->SetObjectRects(&rc, &rc);
      }
      return 0;
    case kShowLater:
      // Nothing when another navigation came first and took the markup's place.
      if (!closed && !pendingHtml.empty()) NavigateTo("about:blank");
      return 0;
    case kCloseLater: {
      // The reference Close took goes last, after the window.
      SitePtr self(this);
      Teardown();
      TheApp().FormDestroyed();
      return 0;
    }
    default:
      return DefaultHandling(msg, wParam, lParam);
  }
}

HRESULT BrowserSite::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
    *out = static_cast<IOleClientSite*>(this);
  else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite))
    *out = static_cast<IOleInPlaceSite*>(this);
  else if (IsEqualIID(iid, IID_IOleInPlaceFrame) || IsEqualIID(iid, IID_IOleInPlaceUIWindow))
    *out = static_cast<IOleInPlaceFrame*>(this);
  else if (IsEqualIID(iid, IID_IDocHostUIHandler))
    *out = static_cast<IDocHostUIHandler*>(this);
  else if (IsEqualIID(iid, kIidDocHostShowUI))
    *out = static_cast<IDocHostShowUI*>(this);
  else if (IsEqualIID(iid, IID_IOleCommandTarget))
    *out = static_cast<IOleCommandTarget*>(this);
  else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, DIID_DWebBrowserEvents2))
    *out = static_cast<IDispatch*>(this);
  if (!*out) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

HRESULT BrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                      LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (frame) {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
  }
  if (doc) *doc = nullptr;
  RECT rc{};
  GetClientRect(Hwnd(), &rc);
  if (pos) *pos = rc;
  if (clip) *clip = rc;
  if (info) {
    info->fMDIApp = FALSE;
    info->hwndFrame = Hwnd();
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}

bool BrowserSite::SilentNow() const {
  VARIANT_BOOL silent = VARIANT_FALSE;
  return webBrowser && SUCCEEDED(webBrowser->get_Silent(&silent)) && silent != VARIANT_FALSE;
}

HRESULT BrowserSite::ShowMessage(HWND, LPOLESTR, LPOLESTR, DWORD type, LPOLESTR, DWORD, LRESULT* result) {
  // S_FALSE lets the control show its own box.
  if (!SilentNow()) return S_FALSE;
  if (result) *result = (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
  return S_OK;
}

HRESULT BrowserSite::QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT*) {
  if (!group || !IsEqualGUID(*group, kDocHostCommandGroup)) return OLECMDERR_E_UNKNOWNGROUP;
  if (!commands) return E_POINTER;
  for (ULONG i = 0; i < count; ++i)
    commands[i].cmdf =
        commands[i].cmdID == OLECMDID_SHOWSCRIPTERROR ? OLECMDF_SUPPORTED | OLECMDF_ENABLED : 0;
  return S_OK;
}

// A game page's script error shows no dialog, silent or not: the answer is
// "handled, go on running the page's scripts". The first is logged.
HRESULT BrowserSite::Exec(const GUID* group, DWORD id, DWORD, VARIANT*, VARIANT* out) {
  if (!group || !IsEqualGUID(*group, kDocHostCommandGroup)) return OLECMDERR_E_UNKNOWNGROUP;
  if (id != OLECMDID_SHOWSCRIPTERROR) return OLECMDERR_E_NOTSUPPORTED;
  if (out) {
    VariantClear(out);
    out->vt = VT_BOOL;
    out->boolVal = VARIANT_TRUE;
  }
  if (!scriptErrorLogged) TheApp().LogEvent("Browser: a page's script errors are not shown");
  scriptErrorLogged = true;
  return S_OK;
}

HRESULT BrowserSite::OnPosRectChange(LPCRECT rect) {
  if (auto inPlace = oleObject.As<IOleInPlaceObject>(IID_IOleInPlaceObject))
    inPlace->SetObjectRects(rect, rect);
  return S_OK;
}

// The control never opens a window of its own: whatever the handler does,
// and also when no handler is left. NewWindow3 (ppDisp, Cancel, dwFlags,
// bstrUrlContext, bstrUrl) is the request that carries the address; the
// older NewWindow2 is left alone so that it cannot hide it.
void BrowserSite::CancelNewWindow(DISPID id, DISPPARAMS* params) {
  if (id == DISPID_NEWWINDOW3 && params && params->cArgs >= 5) SetBoolRef(params->rgvarg[3], true);
}

HRESULT BrowserSite::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  CancelNewWindow(id, params);
  if (closed || !events || !params) return S_OK;
  SitePtr hold = AddRefed(this);  // the handler may close the browser
  ++depth;
  Guarded("Browser.Invoke", [&] { Dispatch(id, *params); });
  --depth;
  return S_OK;
}

bool BrowserSite::BodyEmpty() const {
  // No document at all holds nothing of the server's either.
  ComPtr<IDispatch> disp;
  if (!webBrowser || FAILED(webBrowser->get_Document(disp.Put())) || !disp) return true;
  ComPtr<IHTMLDocument2> doc = disp.As<IHTMLDocument2>(IID_IHTMLDocument2);
  ComPtr<IHTMLElement> body;
  if (!doc || FAILED(doc->get_body(body.Put())) || !body) return true;
  UniqueBstr markup;
  if (FAILED(body->get_innerHTML(markup.Put()))) return true;
  return !markup || SysStringLen(markup.Get()) == 0;
}

HWND BrowserSite::ControlWindow() const {
  HWND window = nullptr;
  if (auto inPlace = oleObject.As<IOleInPlaceObject>(IID_IOleInPlaceObject)) inPlace->GetWindow(&window);
  return window;
}

// Arguments arrive last to first in rgvarg.
void BrowserSite::Dispatch(DISPID id, DISPPARAMS& p) {
  VARIANT* a = p.rgvarg;
  const UINT n = p.cArgs;
  switch (id) {
    case DISPID_BEFORENAVIGATE2:  // pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel
      if (n >= 7) {
        bool cancel = BoolRef(a[0]);
        events->BeforeNavigate2(TextOf(a[5]), cancel);
        // A browser closed by the handler goes nowhere.
        SetBoolRef(a[0], cancel || closed);
      }
      break;
    case DISPID_DOWNLOADBEGIN:
      events->DownloadBegin();
      break;
    case DISPID_DOCUMENTCOMPLETE:  // pDisp, URL
      if (n >= 2) {
        const VARIANT& frame = Deref(a[1]);
        const bool topLevel = frame.vt == VT_DISPATCH && SameObject(frame.pdispVal, webBrowser.Get());
        if (topLevel && pendingAnswer) {
          const PendingAnswer answer = std::move(*pendingAnswer);
          pendingAnswer.reset();
          htmlShown = false;
          events->NavigateError(answer.url, plat::NavigateFailure{"http", answer.status, BodyEmpty()});
          // Markup of the client's own comes instead of this document.
          if (htmlShown || closed) break;
        }
        if (topLevel && !pendingHtml.empty() && TextOf(a[0]) == "about:blank") {
          const std::string html = std::move(pendingHtml);
          pendingHtml.clear();
          if (!WriteDocument(webBrowser.Get(), html))
            TheApp().LogEvent("Browser.ShowHtml: cannot write the page");
        }
        events->DocumentComplete(TextOf(a[0]), topLevel);
      }
      break;
    case DISPID_NAVIGATEERROR:  // pDisp, URL, Frame, StatusCode, Cancel
      if (n >= 5) {
        const VARIANT& frame = Deref(a[4]);
        if (frame.vt != VT_DISPATCH || !SameObject(frame.pdispVal, webBrowser.Get())) break;
        if (const std::int32_t status = LongOf(a[1]); status > 0) {
          // The server answered: its own page shows, not the control's
          // error page in its place, and whether it had a body is known
          // once its document completes.
          pendingAnswer = PendingAnswer{TextOf(a[3]), status};
          SetBoolRef(a[0], true);
          break;
        }
        if (!pendingHtml.empty() && TextOf(a[3]) == "about:blank") {
          // The blank document that the markup goes into cannot be had: no
          // page failed, and reporting it would have the client ask for
          // its markup again and again.
          pendingHtml.clear();
          TheApp().LogEvent("Browser.ShowHtml: no blank document to write the page into");
          break;
        }
        htmlShown = false;
        events->NavigateError(TextOf(a[3]), plat::NavigateFailure{"inet", LongOf(a[1])});
        // Markup of the client's own replaces the control's error page.
        if (htmlShown) SetBoolRef(a[0], true);
      }
      break;
    case DISPID_TITLECHANGE:  // Text
      if (n >= 1) events->TitleChange(TextOf(a[0]));
      break;
    case DISPID_NEWWINDOW3:  // already cancelled; the page's handler decides where the address goes
      if (n >= 5) {
        const std::string url = TextOf(a[0]);
        // Opened by the player's click or key, not by a script on its own.
        const VARIANT& flags = Deref(a[2]);
        const DWORD dwFlags = flags.vt == VT_I4 || flags.vt == VT_UI4 ? static_cast<DWORD>(flags.lVal) : 0;
        const bool gesture = (dwFlags & (NWMF_USERREQUESTED | NWMF_USERINITED)) != 0;
        bool processed = false;
        events->NewWindow(url, gesture, processed);
        if (!processed) TheApp().LogEvent("Browser.NewWindow: not opened: " + url);
      }
      break;
    default:
      break;
  }
}

OleBrowser::OleBrowser(HWND holder, plat::BrowserEvents* events) : m_site(new BrowserSite(holder, events)) {
  RECT rc{};
  GetClientRect(holder, &rc);
  if (m_site->Hwnd()) MoveWindow(m_site->Hwnd(), 0, 0, rc.right, rc.bottom, FALSE);
  m_site->Create();
}

OleBrowser::~OleBrowser() {
  SilenceRequests::Ask(m_silence, false);
  m_site->Close();
}

void OleBrowser::Navigate(std::string_view url) {
  m_site->pendingHtml.clear();
  m_site->NavigateTo(url);
}

void BrowserSite::NavigateTo(std::string_view url) {
  if (!webBrowser) return;
  UniqueBstr address = ToBstr(url);
  VARIANT empty;
  VariantInit(&empty);
  webBrowser->Navigate(address.Get(), &empty, &empty, &empty, &empty);
}

// The markup goes into a blank document once that has arrived; the base
// address is not needed, since the page's only link is the client's own.
void OleBrowser::ShowHtml(std::string_view html, std::string_view) {
  if (!m_site->webBrowser) return;
  m_site->pendingHtml = html;
  m_site->htmlShown = true;
  const HWND host = m_site->Hwnd();
  if (!host || !PostMessageA(host, kShowLater, 0, 0)) m_site->NavigateTo("about:blank");
}

void OleBrowser::Refresh() {
  if (m_site->webBrowser) m_site->webBrowser->Refresh();
}

void OleBrowser::SetSilent(bool silent) {
  if (m_site->webBrowser) m_site->webBrowser->put_Silent(silent ? VARIANT_TRUE : VARIANT_FALSE);
}

bool OleBrowser::Silent() const {
  VARIANT_BOOL silent = VARIANT_FALSE;
  if (m_site->webBrowser) m_site->webBrowser->get_Silent(&silent);
  return silent != VARIANT_FALSE;
}

void OleBrowser::Move(Rect bounds) {
  if (HWND host = m_site->Hwnd()) {
    const Rect d = ScaleOf(host).ToDevice(bounds);
    MoveWindow(host, d.left, d.top, d.Width(), d.Height(), TRUE);
  }
}

std::shared_ptr<plat::HtmlDocument> OleBrowser::Document() {
  if (!m_site->webBrowser) return nullptr;
  ComPtr<IDispatch> disp;
  if (FAILED(m_site->webBrowser->get_Document(disp.Put())) || !disp) return nullptr;
  ComPtr<IHTMLDocument2> doc = disp.As<IHTMLDocument2>(IID_IHTMLDocument2);
  if (!doc) return nullptr;
  return std::make_shared<OleDocument>(std::move(doc), m_site.Get());
}

void OleBrowser::SetZoom(int percent) {
  // The control's own zoom scales the page's layout and pictures alike.
  if (m_site->webBrowser) m_zoomResult = ExecOpticalZoom(*m_site->webBrowser.Get(), percent);
}

void OleBrowser::SetMuted(bool muted) {
  const HRESULT before = SilenceRequests::LastResult();
  SilenceRequests::Ask(m_silence, muted);
  const HRESULT after = SilenceRequests::LastResult();
  // Said once per change from working to failing (no output device, no audio service).
  if (FAILED(after) && after != before) {
    char line[96];
    wsprintfA(line, "Browser: the process's sound cannot be muted (Core Audio 0x%08lX)",
              static_cast<unsigned long>(after));
    TheApp().LogEvent(line);
  }
}

void OleBrowser::Focus() {
  const HWND host = m_site->Hwnd();
  if (!host) return;
  // The control takes the keyboard when it becomes UI-active; where it is
  // active already or refuses, its own window is given the focus.
  if (m_site->oleObject) {
    RECT rc{};
    GetClientRect(host, &rc);
    m_site->oleObject->DoVerb(OLEIVERB_UIACTIVATE, nullptr, static_cast<IOleClientSite*>(m_site.Get()), 0,
                              host, &rc);
  }
  const HWND focus = GetFocus();
  if (focus == host || IsChild(host, focus)) return;
  const HWND control = m_site->ControlWindow();
  SetFocus(control ? control : host);
}

// The control has no call that tells its page it is out of sight: a hidden
// window is what it allows. Its page is then not drawn (nor are its
// animation frames), while its script timers and downloads go on.
void OleBrowser::SetPageHidden(bool hidden) {
  if (HWND host = m_site->Hwnd()) ShowWindow(host, hidden ? SW_HIDE : SW_SHOWNA);
}

HWND OleBrowser::HostWindow() const {
  return m_site->Hwnd();
}
IDispatch* OleBrowser::EventSink() const {
  return static_cast<IDispatch*>(m_site.Get());
}

bool OleBrowser::HasControl() const {
  return static_cast<bool>(m_site->webBrowser);
}
ComPtr<IUnknown> OleBrowser::Control() const {
  return m_site->webBrowser.As<IUnknown>(IID_IUnknown);
}

OleBrowserFactory::OleBrowserFactory() {
  m_oleStarted = SUCCEEDED(OleInitialize(nullptr));
}

OleBrowserFactory::~OleBrowserFactory() {
  if (m_oleStarted) OleUninitialize();
}

std::unique_ptr<plat::Browser> OleBrowserFactory::CreateBrowser(WindowHandle holder,
                                                                plat::BrowserEvents* events) {
  return std::make_unique<OleBrowser>(reinterpret_cast<HWND>(holder), events);
}

}  // namespace brek::win32
