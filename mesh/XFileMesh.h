// The mesh of an X file as our own reader gives it (xfile/), made on a
// device: the file read into a block of exactly its size, parsed, and its
// buffers filled into a system-memory mesh of the platform's vertex layout.
// The platform never reads the file's bytes.
#pragma once

#include "xfile/XFileMeshBuffers.h"

#include <d3d9.h>
#include <d3dx9.h>

// The buffers of the mesh in the file at path. A file that cannot be read
// returns the system's code; one our reader refuses (or one larger than
// XFileLimits::kMaxFileBytes) APP_E_MESH_DAMAGED, with one trace line naming
// the file, the fault and its byte.
HRESULT ReadMeshBuffers(const char* path, XMeshBuffers& buffers);

// A system-memory mesh (D3DXCreateMeshFVF) of the buffers' layout, its
// vertex, index and attribute buffers filled from them; on failure null.
HRESULT CreateMeshFromBuffers(IDirect3DDevice9* device, const XMeshBuffers& buffers,
                              ID3DXMesh** mesh);

D3DMATERIAL9 MaterialFromBuffers(const XMeshMaterial& material);
