// Tangents for meshes whose vertices carry POSITION0, NORMAL0, TANGENT0 (three
// floats each) and TEXCOORD0 (two floats) in stream 0, such as TangentVertex.
//
// Used instead of D3DXComputeTangent, which some D3DX builds (Wine's) do not
// implement, so that every platform gets the same result. TANGENT0 becomes the
// direction of increasing u: each face's texture-space gradient dP/du, summed
// over the faces that share a vertex, made perpendicular to the vertex normal
// and normalised. Faces that are degenerate in position or in texture space
// contribute nothing; a vertex left without a usable direction gets a unit
// vector perpendicular to its normal. Offsets come from the mesh's own
// declaration; a missing or differently typed element is E_INVALIDARG. Lock
// failures are passed up unchanged, and the mesh is then not modified.
#pragma once

#include <d3dx9.h>

HRESULT ComputeTangents(ID3DXMesh* mesh);
