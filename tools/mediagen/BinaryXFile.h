// Writes a MeshData as a binary X file ("xof 0303bin 0032"): the same
// objects as the text writer (Mesh with MeshNormals, MeshTextureCoords and
// MeshMaterialList, each Material naming its texture with TextureFilename),
// as tokens: names, integer lists, lists of 32-bit floats and strings. The
// loader reads it several times faster than the text form, which spends its
// time converting numbers. Equal meshes give equal bytes.
#pragma once

#include "tools/mediagen/MeshData.h"

#include <windows.h>

// Whether an X file can hold the mesh: a normal and a texture coordinate per
// position, a material number per face, and every vertex index and material
// number in range. Both X writers check it first.
bool MeshIsConsistent(const MeshData& mesh);

// E_INVALIDARG for an inconsistent mesh (sizes, indices, material numbers),
// E_FAIL when the file cannot be written; a message goes to stderr.
HRESULT SaveBinaryXFile(const MeshData& mesh, const char* meshName, const char* path);
