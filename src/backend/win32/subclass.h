#pragma once
// CSubclass: lets one object see the messages of any number of windows of
// this process, before and/or after each window's own procedure, and change
// the outcome. The holder receives them through ISubclassEvents::WindowProc.
//
// Typical use (the tab strip):
//   m_subclass.ssc_Subclass(container);
//   m_subclass.ssc_AddMsg(container, WM_SIZE, MSG_AFTER);
//   m_subclass.ssc_Subclass(self);
//   m_subclass.ssc_AddMsg(self, ALL_MESSAGES, MSG_BEFORE);
//
// A newly subclassed window lists no messages and raises no events. Hooks of
// different objects on one window are independent: each can be removed in
// any order. Failures are written to the application's event log as one line
// ("CSubclass.ssc_Subclass: Invalid window handle") and never raised.
// Everything runs on the thread that owns the windows.
#include "backend/win32/win.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "backend/win32/subclass_chain.h"
#include "controls/message_table.h"

namespace brek::win32 {

using brek::ALL_MESSAGES;
using brek::MSG_ENTRIES;

// The `When` flags of ssc_AddMsg and ssc_DelMsg.
enum : int {
  MSG_BEFORE = 1,        // before the window's own procedure
  MSG_AFTER = 2,         // after it, with its result in lReturn
  MSG_BEFORE_AFTER = 3,  // both
};

// WindowProc is raised once per phase for each listed message.
//   bBefore     true before the window's own procedure has run.
//   bHandled    false on entry; true in the before phase stops the message:
//               neither the window's procedure nor the after phase runs and
//               lReturn goes to the system. No effect in the after phase.
//   lReturn     0 on entry to the before phase; the window's result on entry
//               to the after phase; what is left in it is returned.
//   hWnd...     the window and the message as received.
//   lParamUser  the hook's user value; a value written here is kept.
class ISubclassEvents {
 public:
  virtual void WindowProc(bool bBefore, bool& bHandled, LRESULT& lReturn, HWND hWnd, UINT uMsg, WPARAM wParam,
                          LPARAM lParam, LONG_PTR& lParamUser) = 0;

 protected:
  ~ISubclassEvents() = default;
};

class CSubclass final : private subclass_detail::HookOwner {
 public:
  explicit CSubclass(ISubclassEvents* events = nullptr);
  // Unsubclasses every window (ssc_Terminate), newest first.
  ~CSubclass();
  CSubclass(const CSubclass&) = delete;
  CSubclass& operator=(const CSubclass&) = delete;

  // The receiver of WindowProc. Clearing it while windows are subclassed
  // releases each hook at its window's next message (and destroys windows
  // subclassed with bIsAPIwindow).
  void SetEvents(ISubclassEvents* events);

  // Hooks the window. nOrdinal must be 1 (the WindowProc handler);
  // bIdeSafety is accepted and ignored. bUnicode asks for the wide functions
  // for a Unicode window and returns the choice made. False (logged) for an
  // invalid window, a window of another process, no handler, a window this
  // object already subclasses, or a failed procedure replacement.
  bool ssc_Subclass(HWND hWnd, LONG_PTR lParamUser, int nOrdinal, bool bIdeSafety, bool& bUnicode,
                    bool bIsAPIwindow = false);
  bool ssc_Subclass(HWND hWnd, LONG_PTR lParamUser = 0, int nOrdinal = 1, bool bIdeSafety = true);

  // Detaches the window's hook: no event is raised for it any more.
  void ssc_UnSubclass(HWND hWnd);
  // Unsubclasses every window, newest first, and forgets the registry.
  void ssc_Terminate();

  // Adds uMsg (or ALL_MESSAGES) to the before and/or after table of the window.
  void ssc_AddMsg(HWND hWnd, std::int32_t uMsg = ALL_MESSAGES, int When = MSG_BEFORE);
  // Deletes each listed message from the chosen table(s). Arguments that are
  // not 8-, 16- or 32-bit integers are skipped.
  template <typename... Messages>
  void ssc_DelMsg(HWND hWnd, int When, Messages... messages) {
    const std::int32_t list[] = {0, ToMessage(messages)...};
    const bool keep[] = {false, IsMessageValue<Messages>...};
    zDelMsg(hWnd, When, std::span(list + 1, sizeof...(Messages)), std::span(keep + 1, sizeof...(Messages)));
  }

  // Calls what the hook replaced (inner hooks, then the window's own
  // procedure) directly; 0 when the window is not subclassed.
  LRESULT ssc_CallOrigWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

  void zSet_lParamUser(HWND hWnd_Hook_ID, LONG_PTR NewValue);
  // 0 when the window is not subclassed.
  LONG_PTR zGet_lParamUser(HWND hWnd_Hook_ID);

  // Asks for one WM_MOUSELEAVE for the window; call again after each one.
  void TrackMouseTracking(HWND hWnd);

 private:
  struct Entry {
    HWND hwnd;
    subclass_detail::HookRecord* hook;
  };

  template <typename T>
  static constexpr bool IsMessageValue = std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                         (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
  template <typename T>
  static std::int32_t ToMessage(T value) {
    if constexpr (IsMessageValue<T>)
      return static_cast<std::int32_t>(value);
    else
      return 0;
  }

  void zDelMsg(HWND hWnd, int When, std::span<const std::int32_t> messages, std::span<const bool> keep);
  subclass_detail::HookRecord* zMap_VFunction(HWND hWnd, bool bSilent);
  void zAddMsg(MessageTable& table, std::int32_t uMsg);
  void zError(std::string_view routine, std::string_view message);

  void HookMessage(subclass_detail::HookRecord& hook, bool bBefore, bool& bHandled, LRESULT& lReturn,
                   HWND& hWnd, UINT& uMsg, WPARAM& wParam, LPARAM& lParam) override;
  void HookReleased(subclass_detail::HookRecord& hook) override;

  ISubclassEvents* m_events;
  bool m_bTrackUser32 = false;                   // user32 exports TrackMouseEvent
  std::optional<std::vector<Entry>> m_registry;  // in order of subclassing
};

}  // namespace brek::win32
