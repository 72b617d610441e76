// Face order for the post-transform vertex cache, for platforms whose mesh
// optimiser refuses D3DXMESHOPT_VERTEXCACHE.
//
// OrderFacesForVertexCache is a linear-time greedy optimiser in the manner
// of Tipsify: it fans round one vertex after another, emitting every face
// left round it, and moves on to a vertex of those faces that is still in
// the simulated FIFO, planned for two cache sizes; it keeps the plan that
// a 16-entry FIFO transforms the fewest vertices for, or the input order when
// no plan beats it. Faces keep their vertices and their winding; only the
// order of the faces changes.
// ReorderMeshForVertexCache applies it to every subset of an attribute-sorted
// mesh, leaves every face in its subset and rebuilds the attribute table.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include <cstdint>

// faceIndices: faceCount * 3 vertex indices, each below vertexCount. Writes
// the same faces in the new order to orderedIndices (another array of the
// same size). E_INVALIDARG for a null array or an index out of range,
// E_OUTOFMEMORY when the work tables cannot be allocated.
HRESULT OrderFacesForVertexCache(const uint32_t* faceIndices, uint32_t faceCount,
                                 uint32_t vertexCount, uint32_t* orderedIndices);

// The average cache miss ratio of a face list drawn through a FIFO cache of
// cacheSize entries: vertices transformed per face. 0 for no faces.
double AverageCacheMissRatio(const uint32_t* faceIndices, uint32_t faceCount, uint32_t cacheSize);

// Reorders the faces of each subset of an attribute-sorted mesh (the faces of
// one attribute contiguous, in ascending attribute order) and sets the
// attribute table it rebuilds from the attribute buffer. E_INVALIDARG when
// the faces are not sorted by attribute; the mesh is then left unchanged.
HRESULT ReorderMeshForVertexCache(ID3DXMesh* mesh);
