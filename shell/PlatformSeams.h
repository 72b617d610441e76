// Seams that let tests put fakes behind the platform's entry points.
#pragma once

#include <d3d9.h>

// The function that makes the Direct3D object; Direct3DCreate9 by default.
// Returns the function it replaces.
using Direct3DCreateFunction = IDirect3D9*(WINAPI*)(UINT sdkVersion);
Direct3DCreateFunction ReplaceDirect3DCreateFunction(Direct3DCreateFunction function);

// The millisecond clock the window's size handling waits on; GetTickCount by
// default. Returns the function it replaces.
using TickCountFunction = DWORD(WINAPI*)();
TickCountFunction ReplaceTickCountFunction(TickCountFunction function);
DWORD CurrentTickCount();
