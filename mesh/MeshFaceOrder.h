// The vertex-cache face order (mesh/VertexCacheOrder.h) applied to a mesh,
// for platforms whose mesh optimiser refuses D3DXMESHOPT_VERTEXCACHE: every
// subset is reordered on its own, every face stays in its subset, and the
// attribute table is rebuilt.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

// Reorders the faces of each subset of an attribute-sorted mesh (the faces of
// one attribute contiguous, in ascending attribute order) and sets the
// attribute table it rebuilds from the attribute buffer. E_INVALIDARG when
// the faces are not sorted by attribute; the mesh is then left unchanged.
HRESULT ReorderMeshForVertexCache(ID3DXMesh* mesh);
