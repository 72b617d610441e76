// The colour the scene is cleared to, seen wherever nothing is drawn. The
// program and its tests read it from here (the end-to-end scripts through
// CMake), so a change of colour is this one line.
#pragma once

#include <d3d9.h>

constexpr D3DCOLOR kClearColor = 0x000060C0;
