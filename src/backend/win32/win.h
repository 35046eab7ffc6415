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
