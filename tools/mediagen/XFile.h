// Writes a MeshData as a text X file ("xof 0303txt 0032"): Mesh with
// MeshNormals, MeshTextureCoords and MeshMaterialList, each Material naming
// its texture with TextureFilename. Numbers are printed in a fixed format, so
// equal meshes give equal bytes.
#pragma once

#include "tools/mediagen/MeshData.h"

#include <windows.h>

// E_INVALIDARG for an inconsistent mesh (sizes, indices, material numbers),
// E_FAIL when the file cannot be written; a message goes to stderr.
HRESULT SaveTextXFile(const MeshData& mesh, const char* meshName, const char* path);
