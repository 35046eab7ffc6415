#pragma once
// <windows.h> for the Windows backend. Every backend file includes this one
// instead: it removes the macros that would rename members of the portable
// interfaces (App::FindResource, App::MessageBox).
#include <windows.h>

#undef FindResource
#undef MessageBox
#undef CreateWindow
#undef LoadBitmap
#undef DrawText

namespace brek::win32 {

// A new child window goes below its siblings on Windows; the portable
// windows are laid out with later controls above earlier ones (as the Linux
// backend stacks them), so each control's window is raised once it exists.
inline void RaiseAboveSiblings(HWND child) {
  if (child) SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace brek::win32
