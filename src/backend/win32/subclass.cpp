/*
 * Lets one receiver see the messages of chosen windows by keeping a list of window and hook pairs
 * on top of the hook chain. Subclassing checks the window, has the chain install a hook and lists
 * it; the chain then calls HookMessage for each listed message, which passes it to the receiver.
 * Message lists, user values and direct calls find the hook by its window, so subclassing comes
 * first. The chain owns the hooks and the list holds plain pointers, so an entry is dropped before
 * its hook is freed.
 */
#include "backend/win32/subclass.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "backend/win32/handles.h"
#include "backend/win32/win_app.h"

namespace brek::win32 {

using subclass_detail::HookRecord;

CSubclass::CSubclass(ISubclassEvents* events) : m_events(events) {
  const UniqueHandle<WinTraits<HMODULE, FreeLibrary>> user32(LoadLibraryA("User32"));
  if (user32) m_bTrackUser32 = GetProcAddress(user32.Get(), "TrackMouseEvent") != nullptr;
}

CSubclass::~CSubclass() {
  ssc_Terminate();
}

void CSubclass::SetEvents(ISubclassEvents* events) {
  m_events = events;
  // The flag takes effect when a hook's window next gets a message; setting a receiver again
  // before that clears it and the hook lives on.
  if (m_registry)
    for (const Entry& e : *m_registry) e.hook->handlerGone = events == nullptr;
}

bool CSubclass::ssc_Subclass(HWND hWnd, LONG_PTR lParamUser, int nOrdinal, bool bIdeSafety) {
  bool bUnicode = false;
  return ssc_Subclass(hWnd, lParamUser, nOrdinal, bIdeSafety, bUnicode, false);
}

bool CSubclass::ssc_Subclass(HWND hWnd, LONG_PTR lParamUser, int nOrdinal, bool /*bIdeSafety*/,
                             bool& bUnicode, bool bIsAPIwindow) {
  constexpr std::string_view routine = "ssc_Subclass";
  if (!IsWindow(hWnd)) {
    zError(routine, "Invalid window handle");
    return false;
  }
  DWORD process = 0;
  GetWindowThreadProcessId(hWnd, &process);
  if (process != GetCurrentProcessId()) {
    zError(routine, "Window handle belongs to another process");
    return false;
  }
  // The one handler is WindowProc of the receiver.
  if (nOrdinal != 1 || !m_events) {
    zError(routine, "Callback method not found");
    return false;
  }
  if (!m_registry) m_registry.emplace();
  if (std::any_of(m_registry->begin(), m_registry->end(), [&](const Entry& e) { return e.hwnd == hWnd; })) {
    zError(routine, "Window handle is already subclassed");
    return false;
  }
  // bUnicode goes in as a wish and comes back as the choice, on failure too: true for an ANSI
  // window without hooks returns false.
  const auto installed = subclass_detail::Install(hWnd, this, bUnicode);
  bUnicode = installed.unicode;
  if (!installed.hook) {
    zError(routine, "SetWindowLong failed, error #" + std::to_string(installed.error));
    return false;
  }
  installed.hook->lParamUser = lParamUser;
  installed.hook->destroyIfOrphaned = bIsAPIwindow;
  m_registry->push_back({hWnd, installed.hook});
  return true;
}

void CSubclass::ssc_UnSubclass(HWND hWnd) {
  HookRecord* hook = zMap_VFunction(hWnd, true);
  if (!hook) return;
  // Delisted first, because Release may free the hook before it returns.
  std::erase_if(*m_registry, [&](const Entry& e) { return e.hook == hook; });
  subclass_detail::Release(hook);
}

void CSubclass::ssc_Terminate() {
  if (!m_registry) return;
  // Taken out first: releasing may run messages that come back here.
  const std::vector<Entry> entries = std::move(*m_registry);
  m_registry.reset();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) subclass_detail::Release(it->hook);
}

void CSubclass::ssc_AddMsg(HWND hWnd, std::int32_t uMsg, int When) {
  HookRecord* hook = zMap_VFunction(hWnd, false);
  if (!hook) return;
  if (When & MSG_BEFORE) zAddMsg(hook->before, uMsg);
  if (When & MSG_AFTER) zAddMsg(hook->after, uMsg);
}

void CSubclass::zDelMsg(HWND hWnd, int When, std::span<const std::int32_t> messages,
                        std::span<const bool> keep) {
  HookRecord* hook = zMap_VFunction(hWnd, false);
  if (!hook) return;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // A false keep marks an argument that was no message number; its 0 is only a placeholder and
    // must not delete message 0.
    if (!keep[i]) continue;
    if (When & MSG_BEFORE) hook->before.Delete(messages[i]);
    if (When & MSG_AFTER) hook->after.Delete(messages[i]);
  }
}

LRESULT CSubclass::ssc_CallOrigWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  HookRecord* hook = zMap_VFunction(hWnd, false);
  // The chain is entered below this hook, so neither it nor the hooks outside it see this call.
  return hook ? subclass_detail::CallInner(hook, uMsg, wParam, lParam) : 0;
}

void CSubclass::zSet_lParamUser(HWND hWnd_Hook_ID, LONG_PTR NewValue) {
  if (HookRecord* hook = zMap_VFunction(hWnd_Hook_ID, false)) hook->lParamUser = NewValue;
}

LONG_PTR CSubclass::zGet_lParamUser(HWND hWnd_Hook_ID) {
  HookRecord* hook = zMap_VFunction(hWnd_Hook_ID, false);
  return hook ? hook->lParamUser : 0;
}

void CSubclass::TrackMouseTracking(HWND hWnd) {
  TRACKMOUSEEVENT request{};
  request.cbSize = sizeof(request);
  request.dwFlags = TME_LEAVE;
  request.hwndTrack = hWnd;
  request.dwHoverTime = 0;
  if (m_bTrackUser32)
    TrackMouseEvent(&request);
  else
    _TrackMouseEvent(&request);
}

// The pointer is good only until the hook is released, so look it up anew after anything that can
// run messages. An emptied registry gives nullptr without a log line, even when bSilent is false.
HookRecord* CSubclass::zMap_VFunction(HWND hWnd, bool bSilent) {
  constexpr std::string_view routine = "zMap_VFunction";
  if (!m_registry) {
    zError(routine, "Thunk hasn't been initialized");
    return nullptr;
  }
  if (m_registry->empty()) return nullptr;
  const auto it =
      std::find_if(m_registry->begin(), m_registry->end(), [&](const Entry& e) { return e.hwnd == hWnd; });
  if (it == m_registry->end()) {
    // The two literals meet with nothing between them.
    if (!bSilent) zError(routine, std::string("Thunk type for ") + " does not exist");
    return nullptr;
  }
  return it->hook;
}

void CSubclass::zAddMsg(MessageTable& table, std::int32_t uMsg) {
  if (table.Add(uMsg) == MessageTable::AddResult::Overflow) zError("zAddMsg", kMessageTableOverflow);
}

void CSubclass::zError(std::string_view routine, std::string_view message) {
  std::string line = "CSubclass.";
  line.append(routine).append(": ").append(message);
  TheApp().LogEvent(line);
}

void CSubclass::HookMessage(HookRecord& hook, bool bBefore, bool& bHandled, LRESULT& lReturn, HWND& hWnd,
                            UINT& uMsg, WPARAM& wParam, LPARAM& lParam) {
  // The receiver gets the message by value and cannot rewrite it for the inner hooks; lParamUser
  // is the hook's own field, so a value written there stays.
  if (m_events) m_events->WindowProc(bBefore, bHandled, lReturn, hWnd, uMsg, wParam, lParam, hook.lParamUser);
}

void CSubclass::HookReleased(HookRecord& hook) {
  // Called while a dispatch is under way: the record is still alive and is freed later, so only
  // the list entry goes here.
  if (m_registry) std::erase_if(*m_registry, [&](const Entry& e) { return e.hook == &hook; });
}

}  // namespace brek::win32
