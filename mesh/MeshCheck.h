// Checks a mesh as the platform's X-file loader handed it back, before
// anything else reads it. The loader can return a mesh whose indices point
// past its vertices (seen with several meshes in one file, which one D3DX
// build merges with wrong index offsets); the platform's own mesh operations
// trust the indices and would read beyond the vertex buffer.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

// S_OK when every index is below the vertex count, every attribute id below
// the material count (or 0 when the file has no materials), and every entry
// of the attribute table inside the face and vertex ranges. Otherwise
// APP_E_MESH_MALFORMED, with fault (faultSize bytes, always terminated)
// saying what is wrong; a lock that fails returns its code.
HRESULT CheckLoadedMesh(ID3DXMesh* mesh, DWORD materialCount, char* fault, int faultSize);

// CheckLoadedMesh for the mesh read from path; a refusal is also traced to
// the debugger output as one line naming the file and the fault.
HRESULT CheckMeshFromFile(const char* path, ID3DXMesh* mesh, DWORD materialCount);

// Writes one refusal line; the debugger output unless a test replaced it.
void TraceMeshRefusal(const char* line);

// For tests: where refusal lines go; returns the previous function.
using MeshTraceFunction = void (*)(const char* line);
MeshTraceFunction ReplaceMeshTraceFunction(MeshTraceFunction function);
