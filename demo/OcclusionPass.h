// The occlusion pass: technique "TOcclusion" of the effect, parallax
// occlusion mapping, drawn in place of TShader's passes while the O key has
// switched it on, on devices that run ps_3_0 and vs_3_0. Space goes on
// choosing between TShader's passes; on other devices O does nothing.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

extern const char kOcclusionTechniqueName[]; // "TOcclusion"
extern const char kOcclusionPassName[];      // "Parallax Occlusion Mapping", the overlay's name
constexpr int kOcclusionKey = 0x4F;          // the letter O

// The occlusion technique when the effect has it and the device runs it; null otherwise.
D3DXHANDLE FindOcclusionTechnique(IDirect3DDevice9* device, ID3DXEffect* effect);
