#include "backend/win32/browser_ole.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <mshtml.h>
#include <ole2.h>
#include <shobjidl.h>

#include <string>

#include "backend/win32/audio_session.h"
#include "backend/win32/handles.h"
#include "backend/win32/text.h"
#include "backend/win32/win_app.h"

namespace brek::win32 {
namespace {

constexpr char kHostClass[] = "BrekmoorBrowserHost";
constexpr UINT kCloseLater = WM_APP + 0x42;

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
  void* out = nullptr;
  if (!from || FAILED(from->QueryInterface(iid, &out))) return {};
  return ComPtr<T>(static_cast<T*>(out));
}

bool SameObject(IUnknown* a, IUnknown* b) {
  auto ua = Query<IUnknown>(a, IID_IUnknown);
  auto ub = Query<IUnknown>(b, IID_IUnknown);
  return ua && ub && ua.Get() == ub.Get();
}

}  // namespace

// The control's site (client, in-place site and frame, UI handler) and the
// sink of its DWebBrowserEvents2, as one COM object.
class BrowserSite final : public IOleClientSite,
                          public IOleInPlaceSite,
                          public IOleInPlaceFrame,
                          public IDocHostUIHandler,
                          public IDispatch {
 public:
  BrowserSite(HWND holder, plat::BrowserEvents* events);

  bool Create();
  void Close();     // from the browser's destructor
  void Teardown();  // releases the control and destroys the host window

  HWND host = nullptr;
  plat::BrowserEvents* events = nullptr;
  ComPtr<IOleObject> oleObject;
  ComPtr<IWebBrowser2> webBrowser;
  ComPtr<IConnectionPoint> connection;
  DWORD cookie = 0;
  bool closed = false;
  bool suppressContextMenu = false;
  int depth = 0;  // events being delivered
  static LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;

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
    *out = host;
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
    info->dwFlags = 0;  // the control's own border: the holder cuts it off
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

  LONG m_refs = 1;
};

namespace {

// The top-level document as the control holds it; reads go to the live
// document object.
class OleDocument final : public plat::HtmlDocument {
 public:
  OleDocument(ComPtr<IHTMLDocument2> doc, BrowserSite* site) : m_doc(std::move(doc)), m_site(site) {
    m_site->AddRef();
  }
  ~OleDocument() override { m_site->Release(); }
  OleDocument(const OleDocument&) = delete;
  OleDocument& operator=(const OleDocument&) = delete;

  std::string URL() const override {
    BSTR url = nullptr;
    if (FAILED(m_doc.Get()->get_URL(&url))) return {};
    UniqueBstr owned(url);
    return FromBstr(url);
  }
  bool RootMarkupEmpty() const override {
    ComPtr<IHTMLElement> root = Root();
    if (!root) return true;
    BSTR markup = nullptr;
    if (FAILED(root.Get()->get_innerHTML(&markup))) return true;
    UniqueBstr owned(markup);
    return !markup || SysStringLen(markup) == 0;
  }
  void SetRootOverflow(std::string_view value) override {
    ComPtr<IHTMLElement> root = Root();
    if (!root) return;
    IHTMLStyle* raw = nullptr;
    if (FAILED(root.Get()->get_style(&raw)) || !raw) return;
    ComPtr<IHTMLStyle> style(raw);
    UniqueBstr v = ToBstr(value);
    style.Get()->put_overflow(v.Get());
  }
  void SuppressContextMenu() override { m_site->suppressContextMenu = true; }

 private:
  ComPtr<IHTMLElement> Root() const {
    ComPtr<IHTMLDocument3> doc3 = Query<IHTMLDocument3>(m_doc.Get(), IID_IHTMLDocument3);
    IHTMLElement* root = nullptr;
    if (!doc3 || FAILED(doc3.Get()->get_documentElement(&root))) return {};
    return ComPtr<IHTMLElement>(root);
  }
  ComPtr<IHTMLDocument2> m_doc;
  BrowserSite* m_site;
};

}  // namespace

BrowserSite::BrowserSite(HWND holder, plat::BrowserEvents* ev) : events(ev) {
  WinApp& app = TheApp();
  WNDCLASSEXA wc{};
  if (!GetClassInfoExA(app.Instance(), kHostClass, &wc)) {
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HostProc;
    wc.hInstance = app.Instance();
    wc.lpszClassName = kHostClass;
    RegisterClassExA(&wc);
  }
  host = CreateWindowExA(0, kHostClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1, 1, holder,
                         nullptr, app.Instance(), this);
}

bool BrowserSite::Create() {
  if (!host) return false;
  void* raw = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, &raw))) {
    TheApp().LogEvent("Browser: the WebBrowser control cannot be created");
    return false;
  }
  oleObject.Reset(static_cast<IOleObject*>(raw));
  oleObject.Get()->SetClientSite(static_cast<IOleClientSite*>(this));
  OleSetContainedObject(oleObject.Get(), TRUE);
  RECT rc{};
  GetClientRect(host, &rc);
  oleObject.Get()->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0, host,
                          &rc);
  webBrowser = Query<IWebBrowser2>(oleObject.Get(), IID_IWebBrowser2);
  if (auto container = Query<IConnectionPointContainer>(oleObject.Get(), IID_IConnectionPointContainer)) {
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(container.Get()->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)) && point) {
      connection.Reset(point);
      if (FAILED(point->Advise(static_cast<IDispatch*>(this), &cookie))) cookie = 0;
    }
  }
  return static_cast<bool>(webBrowser);
}

void BrowserSite::Close() {
  if (closed) return;
  closed = true;
  events = nullptr;
  if (depth > 0 && host) {
    // Inside one of the control's own events: closing it there would pull
    // it from under itself, so that waits for the message loop. The host
    // leaves the holder now, since the holder's window may go next, and
    // counts as a window so that the loop runs until then.
    ShowWindow(host, SW_HIDE);
    SetParent(host, HWND_MESSAGE);
    TheApp().FormCreated();
    AddRef();
    PostMessageA(host, kCloseLater, 0, 0);
    return;
  }
  Teardown();
}

void BrowserSite::Teardown() {
  if (connection) {
    if (cookie) connection.Get()->Unadvise(cookie);
    connection.Reset();
  }
  if (webBrowser) webBrowser.Get()->Stop();
  webBrowser.Reset();
  if (oleObject) {
    if (auto inPlace = Query<IOleInPlaceObject>(oleObject.Get(), IID_IOleInPlaceObject))
      inPlace.Get()->InPlaceDeactivate();
    oleObject.Get()->Close(OLECLOSE_NOSAVE);
    oleObject.Get()->SetClientSite(nullptr);
    oleObject.Reset();
  }
  if (host) DestroyWindow(host);
}

LRESULT CALLBACK BrowserSite::HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == WM_NCCREATE)
    SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
  auto* site = reinterpret_cast<BrowserSite*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!site) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_SIZE:
      if (auto inPlace = Query<IOleInPlaceObject>(site->oleObject.Get(), IID_IOleInPlaceObject)) {
        RECT rc{};
        GetClientRect(hwnd, &rc);
        inPlace.Get()->SetObjectRects(&rc, &rc);
      }
      return 0;
    case kCloseLater:
      site->Teardown();
      TheApp().FormDestroyed();
      site->Release();
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      site->host = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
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
  GetClientRect(host, &rc);
  if (pos) *pos = rc;
  if (clip) *clip = rc;
  if (info) {
    info->fMDIApp = FALSE;
    info->hwndFrame = host;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}

HRESULT BrowserSite::OnPosRectChange(LPCRECT rect) {
  if (auto inPlace = Query<IOleInPlaceObject>(oleObject.Get(), IID_IOleInPlaceObject))
    inPlace.Get()->SetObjectRects(rect, rect);
  return S_OK;
}

HRESULT BrowserSite::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  if (closed || !events || !params) return S_OK;
  AddRef();  // the handler may close the browser
  ++depth;
  try {
    Dispatch(id, *params);
  } catch (...) {
    // Nothing may escape into the control.
  }
  --depth;
  Release();
  return S_OK;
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
        events->DocumentComplete(TextOf(a[0]), topLevel);
      }
      break;
    case DISPID_TITLECHANGE:  // Text
      if (n >= 1) events->TitleChange(TextOf(a[0]));
      break;
    case DISPID_NEWWINDOW3:  // ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl
      if (n >= 5) {
        bool processed = BoolRef(a[3]);
        // Opened by the player's click or key, not by a script on its own.
        const VARIANT& flags = Deref(a[2]);
        const DWORD dwFlags = flags.vt == VT_I4 || flags.vt == VT_UI4 ? static_cast<DWORD>(flags.lVal) : 0;
        const bool gesture = (dwFlags & (NWMF_USERREQUESTED | NWMF_USERINITED)) != 0;
        events->NewWindow(TextOf(a[0]), gesture, processed);
        SetBoolRef(a[3], processed);
      }
      break;
    default:
      break;
  }
}

OleBrowser::OleBrowser(HWND holder, plat::BrowserEvents* events) : m_site(new BrowserSite(holder, events)) {
  RECT rc{};
  GetClientRect(holder, &rc);
  if (m_site->host) MoveWindow(m_site->host, 0, 0, rc.right, rc.bottom, FALSE);
  m_site->Create();
}

OleBrowser::~OleBrowser() {
  SilenceRequests::Ask(m_silence, false);
  m_site->Close();
  m_site->Release();
}

void OleBrowser::Navigate(std::string_view url) {
  if (!m_site->webBrowser) return;
  UniqueBstr address = ToBstr(url);
  VARIANT empty;
  VariantInit(&empty);
  m_site->webBrowser.Get()->Navigate(address.Get(), &empty, &empty, &empty, &empty);
}

void OleBrowser::Refresh() {
  if (m_site->webBrowser) m_site->webBrowser.Get()->Refresh();
}

void OleBrowser::SetSilent(bool silent) {
  if (m_site->webBrowser) m_site->webBrowser.Get()->put_Silent(silent ? VARIANT_TRUE : VARIANT_FALSE);
}

bool OleBrowser::Silent() const {
  VARIANT_BOOL silent = VARIANT_FALSE;
  if (m_site->webBrowser) m_site->webBrowser.Get()->get_Silent(&silent);
  return silent != VARIANT_FALSE;
}

void OleBrowser::Move(Rect bounds) {
  if (m_site->host) MoveWindow(m_site->host, bounds.left, bounds.top, bounds.Width(), bounds.Height(), TRUE);
}

std::shared_ptr<plat::HtmlDocument> OleBrowser::Document() {
  if (!m_site->webBrowser) return nullptr;
  IDispatch* raw = nullptr;
  if (FAILED(m_site->webBrowser.Get()->get_Document(&raw)) || !raw) return nullptr;
  ComPtr<IDispatch> disp(raw);
  ComPtr<IHTMLDocument2> doc = Query<IHTMLDocument2>(disp.Get(), IID_IHTMLDocument2);
  if (!doc) return nullptr;
  return std::make_shared<OleDocument>(std::move(doc), m_site);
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

HWND OleBrowser::HostWindow() const {
  return m_site->host;
}
IDispatch* OleBrowser::EventSink() const {
  return static_cast<IDispatch*>(m_site);
}

bool OleBrowser::HasControl() const {
  return static_cast<bool>(m_site->webBrowser);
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
