#pragma once
// Owners for Win32 and COM handles, and small scoped helpers.
#include "backend/win32/win.h"

#include "platform/unique_handle.h"

namespace brek::win32 {

// The system's objects keep the last error of the call that made them
// (UniqueHandle::Made): why it failed, or what its success reported.
template <typename H, BOOL(WINAPI* Free)(H)>
struct WinTraits {
  using Handle = H;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { Free(h); }
  static unsigned long LastError() { return GetLastError(); }
};

template <typename H>
struct GdiTraits {
  using Handle = H;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { DeleteObject(h); }
};

using UniqueHwnd = UniqueHandle<WinTraits<HWND, DestroyWindow>>;
using UniqueDc = UniqueHandle<WinTraits<HDC, DeleteDC>>;
using UniqueBitmap = UniqueHandle<GdiTraits<HBITMAP>>;
using UniqueFont = UniqueHandle<GdiTraits<HFONT>>;
using UniqueRgn = UniqueHandle<GdiTraits<HRGN>>;
using UniqueBrush = UniqueHandle<GdiTraits<HBRUSH>>;
using UniqueIcon = UniqueHandle<WinTraits<HICON, DestroyIcon>>;
using UniqueMenu = UniqueHandle<WinTraits<HMENU, DestroyMenu>>;
// Mutexes, events, processes, threads.
using UniqueKernelObject = UniqueHandle<WinTraits<HANDLE, CloseHandle>>;

struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { CloseHandle(h); }
  static unsigned long LastError() { return GetLastError(); }
};
using UniqueFile = UniqueHandle<FileHandleTraits>;

struct GlobalTraits {
  using Handle = HGLOBAL;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { GlobalFree(h); }
};
using UniqueHGlobal = UniqueHandle<GlobalTraits>;

struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { RegCloseKey(h); }
};
using UniqueHkey = UniqueHandle<RegKeyTraits>;

// A window's device context for the duration of a scope.
class WindowDc {
 public:
  explicit WindowDc(HWND hwnd) : m_hwnd(hwnd), m_dc(GetDC(hwnd)) {}
  ~WindowDc() {
    if (m_dc) ReleaseDC(m_hwnd, m_dc);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return m_dc; }

 private:
  HWND m_hwnd;
  HDC m_dc;
};

// BeginPaint and EndPaint around a scope. Dc() is nullptr when there is
// nothing to paint on.
class PaintScope {
 public:
  explicit PaintScope(HWND hwnd) : m_hwnd(hwnd), m_dc(BeginPaint(hwnd, &m_ps)) {}
  ~PaintScope() {
    if (m_dc) EndPaint(m_hwnd, &m_ps);
  }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC Dc() const { return m_dc; }

 private:
  HWND m_hwnd;
  PAINTSTRUCT m_ps{};
  HDC m_dc;
};

// Selects an object into a device context and puts the previous one back.
class SelectObjectScope {
 public:
  SelectObjectScope(HDC dc, HGDIOBJ obj) : m_dc(dc), m_old(SelectObject(dc, obj)) {}
  ~SelectObjectScope() {
    if (m_old) SelectObject(m_dc, m_old);
  }
  SelectObjectScope(const SelectObjectScope&) = delete;
  SelectObjectScope& operator=(const SelectObjectScope&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};

// COM pointer owner: one reference, released when it goes.
//   ComPtr<IDispatch> disp;
//   browser->get_Document(disp.Put());
//   auto doc = disp.As<IHTMLDocument2>(IID_IHTMLDocument2);
template <typename T>
struct ComTraits {
  using Handle = T*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { h->Release(); }
};

template <typename T>
class ComPtr : public UniqueHandle<ComTraits<T>> {
 public:
  using UniqueHandle<ComTraits<T>>::UniqueHandle;

  T* operator->() const noexcept { return this->Get(); }
  // Put() for getters that return the interface as a void**.
  void** PutVoid() noexcept { return reinterpret_cast<void**>(this->Put()); }
  // Another interface of the same object; empty when it has none.
  template <typename U>
  ComPtr<U> As(REFIID iid) const {
    ComPtr<U> other;
    // A failed query leaves nothing to release.
    if (this->Get() && FAILED(this->Get()->QueryInterface(iid, other.PutVoid()))) other.Forget();
    return other;
  }
};

}  // namespace brek::win32
