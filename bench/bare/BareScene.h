// What the bare program's window shows besides the clear. The bare program
// (BareScene.cpp) shows nothing; the least program of bench/least links the
// same main with the demo's media and scene, so that both make the same
// window, device, resets and mode changes and differ only in the content.
#pragma once

#include <d3d9.h>

// The name of the program in its messages and its window's caption.
extern const char kSceneProgramName[];

// After each device creation: what lives as long as the device.
HRESULT SceneCreate(IDirect3DDevice9* device);
// After each creation and each Reset, with the back buffer's size.
HRESULT SceneRestore(IDirect3DDevice9* device, UINT width, UINT height);
// Before each Reset and before the device is released.
void SceneLost();
// Before the device is released, after SceneLost.
void SceneDestroy();
// Between BeginScene and EndScene of every frame, after the clear.
void SceneDraw(IDirect3DDevice9* device, double seconds);
