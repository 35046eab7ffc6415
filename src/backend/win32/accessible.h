#pragma once
// What assistive technologies (Narrator, NVDA) see of the windows the client
// draws itself, through MSAA: the window answers WM_GETOBJECT for its client
// object with an IAccessible whose role, name, states and default action the
// window's host gives (AccessibleParts), with its drawn parts as simple
// children (child ids 1..n). What the parts do not say (the parent, the
// window's own place, states and focus) comes from the system's standard
// object for the window.
//
//   class Host : private AccessibleParts { ... AccessibleServer m_server{*this}; };
//   case WM_GETOBJECT:
//     if (auto answer = m_server.Answer(Hwnd(), wParam, lParam)) return *answer;
//     return DefaultHandling(msg, wParam, lParam);
//   case kAccessibleActionMessage:  // run the default action of child wParam
//
// The object may outlive the host (a client holds it as long as it likes):
// once the server is gone it answers CO_E_OBJNOTCONNECTED.
#include "backend/win32/win.h"

#include <oleacc.h>

#include <optional>
#include <string>

#include "backend/win32/handles.h"

namespace brek::win32 {

// Posted to the window when an assistive technology asks for a default
// action: wParam is the child id (0 the window itself). The action runs from
// the message loop, as a click would, and the technology's call is answered
// first.
inline constexpr UINT kAccessibleActionMessage = WM_APP + 0x2A7;

// One drawn part of a window.
struct AccessibleElement {
  std::wstring name;
  long role = 0;
  long state = 0;
  RECT screen{};  // device pixels of the screen
};

class AccessibleParts {
 public:
  // The window's role.
  virtual long Role() const = 0;
  // The name of the default action of the window (child 0) or one of its
  // parts; empty when it has none.
  virtual std::wstring DefaultAction(long child) const = 0;
  virtual long ChildCount() const { return 0; }
  // Part `child` (1..ChildCount()).
  virtual std::optional<AccessibleElement> Child(long) const { return std::nullopt; }
  // The selected part, 0 when none is.
  virtual long SelectedChild() const { return 0; }
  // A technology asked for the default action of the window or a part: posts
  // kAccessibleActionMessage for it (a host that must know later which part
  // was meant notes it first). False when it could not be posted.
  virtual bool DefaultActionAsked(HWND hwnd, long child);

 protected:
  ~AccessibleParts() = default;
};

class AccessibleObject;

// Owned by the window's host; cuts the object off the parts when it goes.
class AccessibleServer {
 public:
  explicit AccessibleServer(AccessibleParts& parts);
  ~AccessibleServer();
  AccessibleServer(const AccessibleServer&) = delete;
  AccessibleServer& operator=(const AccessibleServer&) = delete;

  // The answer to WM_GETOBJECT when it asks for the client object (the object
  // is made at the first request); nothing for any other object.
  std::optional<LRESULT> Answer(HWND hwnd, WPARAM wParam, LPARAM lParam);
  // From here on the object answers nothing (it is not connected).
  void Disconnect();

 private:
  AccessibleParts& m_parts;
  ComPtr<AccessibleObject> m_object;
};

// Tells listening technologies of a change of the window's client object
// (child 0) or one of its parts.
void NotifyAccessible(HWND hwnd, DWORD event, long child);

}  // namespace brek::win32
