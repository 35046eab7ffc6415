/*
 * Serves MSAA clients from a COM object that reads the window's parts afresh through
 * AccessibleParts and hands the remaining questions to the system's standard object.
 * AccessibleServer::Answer makes the object at the first request and keeps a reference, while
 * clients may hold others, so Disconnect has to cut the object off from the parts before the
 * server lets go. Most getters pass through OfChild, Call and Connected, which check the out
 * pointer, then the connection, then the child id before the body runs. Default actions are not
 * run inside the client's call: they are posted to the window as a message.
 */
#include "backend/win32/accessible.h"

#include <string_view>

#include "backend/win32/barrier.h"

namespace brek::win32 {
namespace {

// Out parameters arrive uninitialised, so they are initialised and not cleared: VariantClear could
// try to free whatever the memory happens to hold.
void SetEmpty(VARIANT* out) {
  VariantInit(out);
  out->vt = VT_EMPTY;
}

// Roles and states travel in the same VT_I4 form as child ids, so the getters for those use this
// too.
void SetChild(VARIANT* out, long child) {
  VariantInit(out);
  out->vt = VT_I4;
  out->lVal = child;
}

// An empty text is answered with S_FALSE and a null string, MSAA's way of saying there is none.
// Otherwise the caller owns the BSTR and frees it.
HRESULT Text(BSTR* out, const std::wstring& text) {
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The length excludes the terminator, hence the extra character: for "Chat" the buffer holds 5 and
// GetWindowTextW returns 4. The second resize trims to what was really copied, since the reported
// length may be larger than the text and the title can change between the two calls.
std::wstring WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
  return text;
}

}  // namespace

bool AccessibleParts::DefaultActionAsked(HWND hwnd, long child) {
  return PostMessageW(hwnd, kAccessibleActionMessage, static_cast<WPARAM>(child), 0) != 0;
}

// The window's client object. Every call passes the barrier; the parts are
// read anew at each call, so that what is answered is the window's present.
class AccessibleObject final : public IAccessible {
 public:
  // Failing to get the standard object is not fatal: each use of m_standard tests it first and has
  // an answer of its own to fall back on.
  AccessibleObject(HWND hwnd, AccessibleParts& parts) : m_hwnd(hwnd), m_parts(&parts) {
    if (FAILED(CreateStdAccessibleObject(hwnd, OBJID_CLIENT, IID_IAccessible, m_standard.PutVoid())))
      m_standard.Forget();  // nothing to release
  }
  // Clearing m_parts is what makes Connected refuse later calls, so the method bodies can use
  // m_parts without testing it.
  void Disconnect() {
    m_parts = nullptr;
    m_standard.Reset();
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IAccessible) return E_NOINTERFACE;
    *out = static_cast<IAccessible*>(this);
    // The pointer handed out counts as a reference of the caller's, to be matched by a Release.
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because m_refs no longer exists after the delete.
    const LONG left = InterlockedDecrement(&m_refs);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch: clients of MSAA call the interface's methods directly.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  // IAccessible
  STDMETHODIMP get_accParent(IDispatch** parent) override {
    return Call("accParent", parent, [&]() -> HRESULT {
      *parent = nullptr;
      return m_standard ? m_standard->get_accParent(parent) : S_FALSE;
    });
  }
  STDMETHODIMP get_accChildCount(long* count) override {
    return Call("accChildCount", count, [&]() -> HRESULT {
      *count = m_parts->ChildCount();
      return S_OK;
    });
  }
  STDMETHODIMP get_accChild(VARIANT child, IDispatch** out) override {
    return Call("accChild", out, [&]() -> HRESULT {
      *out = nullptr;
      // The parts are simple elements: the caller asks this object about them.
      const std::optional<long> id = ChildId(child);
      // With 3 parts, child 2 gives S_FALSE, while 0 (the window itself) and 4 give E_INVALIDARG.
      return id && *id > 0 ? S_FALSE : E_INVALIDARG;
    });
  }
  STDMETHODIMP get_accName(VARIANT child, BSTR* name) override {
    return OfChild("accName", child, name, [&](long id) -> HRESULT {
      if (id == CHILDID_SELF) return Text(name, WindowText(m_hwnd));
      // Should the part not be available after the id was checked, the default element stands in;
      // its empty name makes Text answer S_FALSE.
      return Text(name, m_parts->Child(id).value_or(AccessibleElement{}).name);
    });
  }
  STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override {
    return OfChild("accValue", child, value, [&](long id) -> HRESULT {
      *value = nullptr;
      // The parts have no value to give; only the window itself can have one, through the standard
      // object.
      return id == CHILDID_SELF && m_standard ? m_standard->get_accValue(child, value)
                                              : DISP_E_MEMBERNOTFOUND;
    });
  }
  STDMETHODIMP get_accDescription(VARIANT child, BSTR* text) override {
    return OfChild("accDescription", child, text, [&](long id) -> HRESULT {
      *text = nullptr;
      return id == CHILDID_SELF && m_standard ? m_standard->get_accDescription(child, text) : S_FALSE;
    });
  }
  STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override {
    return OfChild("accRole", child, role, [&](long id) -> HRESULT {
      SetChild(role,
               id == CHILDID_SELF ? m_parts->Role() : m_parts->Child(id).value_or(AccessibleElement{}).role);
      return S_OK;
    });
  }
  STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override {
    return OfChild("accState", child, state, [&](long id) -> HRESULT {
      if (id != CHILDID_SELF) {
        SetChild(state, m_parts->Child(id).value_or(AccessibleElement{}).state);
        return S_OK;
      }
      SetEmpty(state);
      if (m_standard) return m_standard->get_accState(child, state);
      SetChild(state, 0);
      return S_OK;
    });
  }
  STDMETHODIMP get_accHelp(VARIANT, BSTR* help) override {
    if (help) *help = nullptr;
    return DISP_E_MEMBERNOTFOUND;
  }
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return DISP_E_MEMBERNOTFOUND;
  }
  STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
    return OfChild("accKeyboardShortcut", child, keys, [&](long id) -> HRESULT {
      *keys = nullptr;
      return id == CHILDID_SELF && m_standard ? m_standard->get_accKeyboardShortcut(child, keys) : S_FALSE;
    });
  }
  STDMETHODIMP get_accFocus(VARIANT* focus) override {
    return Call("accFocus", focus, [&]() -> HRESULT {
      SetEmpty(focus);
      return m_standard ? m_standard->get_accFocus(focus) : S_FALSE;
    });
  }
  STDMETHODIMP get_accSelection(VARIANT* selection) override {
    return Call("accSelection", selection, [&]() -> HRESULT {
      SetEmpty(selection);
      // A window without parts leaves the selection to the standard object. With parts, the host
      // decides, and no selected part means S_FALSE with an empty variant.
      if (m_parts->ChildCount() == 0) return m_standard ? m_standard->get_accSelection(selection) : S_FALSE;
      const long selected = m_parts->SelectedChild();
      if (selected <= 0) return S_FALSE;
      SetChild(selection, selected);
      return S_OK;
    });
  }
  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override {
    return OfChild("accDefaultAction", child, action, [&](long id) -> HRESULT {
      const std::wstring name = m_parts->DefaultAction(id);
      // Tested here because Text would turn an empty name into S_FALSE; accDoDefaultAction refuses
      // with the same code under the same condition.
      if (name.empty()) {
        *action = nullptr;
        return DISP_E_MEMBERNOTFOUND;
      }
      return Text(action, name);
    });
  }
  STDMETHODIMP accSelect(long flags, VARIANT child) override {
    return Connected("accSelect", [&]() -> HRESULT {
      const std::optional<long> id = ChildId(child);
      if (!id) return E_INVALIDARG;
      if (*id == CHILDID_SELF)
        return m_standard ? m_standard->accSelect(flags, child) : DISP_E_MEMBERNOTFOUND;
      // A selectable part is selected by its default action (a tab by its press).
      const std::optional<AccessibleElement> part = m_parts->Child(*id);
      // The flags are a bit set, so a request for focus and selection together also passes. Flags
      // without SELFLAG_TAKESELECTION, such as focus alone, are refused for a part.
      if ((flags & SELFLAG_TAKESELECTION) == 0 || !part || (part->state & STATE_SYSTEM_SELECTABLE) == 0)
        return DISP_E_MEMBERNOTFOUND;
      return Post(*id);
    });
  }
  STDMETHODIMP accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    return Connected("accLocation", [&]() -> HRESULT {
      if (!left || !top || !width || !height) return E_POINTER;
      const std::optional<long> id = ChildId(child);
      if (!id) return E_INVALIDARG;
      if (*id == CHILDID_SELF)
        return m_standard ? m_standard->accLocation(left, top, width, height, child) : DISP_E_MEMBERNOTFOUND;
      // MSAA wants an origin and a size, not two corners: left 10 and right 110 become left 10 and
      // width 100. A part that is not available gives an all-zero rectangle.
      const RECT r = m_parts->Child(*id).value_or(AccessibleElement{}).screen;
      *left = r.left;
      *top = r.top;
      *width = r.right - r.left;
      *height = r.bottom - r.top;
      return S_OK;
    });
  }
  STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return Call("accNavigate", end, [&]() -> HRESULT {
      SetEmpty(end);
      const std::optional<long> id = ChildId(start);
      if (!id) return E_INVALIDARG;
      const long count = m_parts->ChildCount();
      // 0 stands for "nowhere to go" and ends in S_FALSE. With 3 parts, next from 2 gives 3, while
      // next from 3 and previous from 1 give 0, as does the first child of a window without parts.
      // Directions a part does not handle, such as up and down, leave it at 0 too.
      long to = 0;
      if (*id == CHILDID_SELF) {
        if (direction == NAVDIR_FIRSTCHILD)
          to = count > 0 ? 1 : 0;
        else if (direction == NAVDIR_LASTCHILD)
          to = count;
        else
          return m_standard ? m_standard->accNavigate(direction, start, end) : S_FALSE;
      } else if (direction == NAVDIR_NEXT || direction == NAVDIR_RIGHT) {
        to = *id < count ? *id + 1 : 0;
      } else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_LEFT) {
        to = *id - 1;
      }
      if (to <= 0) return S_FALSE;
      SetChild(end, to);
      return S_OK;
    });
  }
  STDMETHODIMP accHitTest(long x, long y, VARIANT* at) override {
    return Call("accHitTest", at, [&]() -> HRESULT {
      SetEmpty(at);
      const POINT p{x, y};
      // The lowest id wins where parts overlap. PtInRect leaves out the right and bottom edges, so
      // parts that touch do not both claim the shared edge. A point outside the parts goes to the
      // standard object.
      for (long id = 1, count = m_parts->ChildCount(); id <= count; ++id) {
        const std::optional<AccessibleElement> part = m_parts->Child(id);
        if (part && PtInRect(&part->screen, p)) {
          SetChild(at, id);
          return S_OK;
        }
      }
      return m_standard ? m_standard->accHitTest(x, y, at) : S_FALSE;
    });
  }
  STDMETHODIMP accDoDefaultAction(VARIANT child) override {
    return Connected("accDoDefaultAction", [&]() -> HRESULT {
      const std::optional<long> id = ChildId(child);
      if (!id) return E_INVALIDARG;
      if (m_parts->DefaultAction(*id).empty()) return DISP_E_MEMBERNOTFOUND;
      return Post(*id);
    });
  }
  STDMETHODIMP put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // Private, so that the object can be neither put on the stack nor deleted from outside; Release
  // is the way it ends.
  ~AccessibleObject() = default;

  // The child id a caller names: self (0) or one of the parts.
  std::optional<long> ChildId(const VARIANT& child) const {
    // The upper bound is asked of the host at each call, so an id a client remembers becomes
    // invalid when the number of parts shrinks below it.
    if (child.vt != VT_I4 || child.lVal < 0 || child.lVal > m_parts->ChildCount()) return std::nullopt;
    return child.lVal;
  }

  // S_OK means the request was queued, not that the action has run or succeeded.
  HRESULT Post(long id) const { return m_parts->DefaultActionAsked(m_hwnd, id) ? S_OK : E_FAIL; }

  // The barrier, for a call while the parts are there.
  template <typename Body>
  HRESULT Connected(std::string_view where, Body&& body) {
    // Checked before the body is entered, since the bodies dereference m_parts. An exception from
    // a body becomes E_FAIL and does not cross into COM.
    if (!m_parts) return CO_E_OBJNOTCONNECTED;
    return Guarded(where, E_FAIL, std::forward<Body>(body));
  }
  template <typename Out, typename Body>
  HRESULT Call(std::string_view where, Out* out, Body&& body) {
    if (!out) return E_POINTER;
    return Connected(where, std::forward<Body>(body));
  }
  template <typename Out, typename Body>
  HRESULT OfChild(std::string_view where, const VARIANT& child, Out* out, Body&& body) {
    // The id is checked inside the barrier because ChildId calls into the host, which may throw.
    return Call(where, out, [&]() -> HRESULT {
      const std::optional<long> id = ChildId(child);
      return id ? body(*id) : E_INVALIDARG;
    });
  }

  // Starts at 1: whoever creates the object already owns a reference.
  LONG m_refs = 1;
  HWND m_hwnd;
  AccessibleParts* m_parts;  // null once the server is gone
  ComPtr<IAccessible> m_standard;
};

AccessibleServer::AccessibleServer(AccessibleParts& parts) : m_parts(parts) {}

AccessibleServer::~AccessibleServer() {
  Disconnect();
}

void AccessibleServer::Disconnect() {
  // The object is told first, while the reference still keeps it alive; clients that hold it then
  // find it disconnected.
  if (m_object) m_object->Disconnect();
  m_object.Reset();
}

std::optional<LRESULT> AccessibleServer::Answer(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // The object id is a negative 32-bit number that may reach a 64-bit lParam without its sign
  // extended: 0xFFFFFFFC becomes -4, OBJID_CLIENT, only after the cast.
  if (static_cast<LONG>(lParam) != OBJID_CLIENT) return std::nullopt;
  if (!m_object) m_object.Reset(new AccessibleObject(hwnd, m_parts));
  // The result encodes a reference to the object for the client and must be returned from
  // WM_GETOBJECT unchanged. A negative value is a failure code, logged and returned all the same.
  const LRESULT answer = LresultFromObject(IID_IAccessible, wParam, m_object.Get());
  if (answer < 0) LogToApp("LresultFromObject of a drawn window's accessible failed");
  return answer;
}

void NotifyAccessible(HWND hwnd, DWORD event, long child) {
  if (hwnd) NotifyWinEvent(event, hwnd, OBJID_CLIENT, child);
}

}  // namespace brek::win32
