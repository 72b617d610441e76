// Face order for the post-transform vertex cache, for platforms whose mesh
// optimiser refuses D3DXMESHOPT_VERTEXCACHE.
//
// OrderFacesForVertexCache is a linear-time greedy optimiser in the manner
// of Tipsify: it fans round one vertex after another, emitting every face
// left round it, and moves on to a vertex of those faces that is still in
// the simulated FIFO, planned for two cache sizes; it keeps the plan that
// a 16-entry FIFO transforms the fewest vertices for, or the input order when
// no plan beats it. Faces keep their vertices and their winding; only the
// order of the faces changes. Plain C++ with no platform headers;
// ReorderMeshForVertexCache (mesh/MeshFaceOrder.h) applies it to a mesh.
#pragma once

#include <cstdint>

enum class VertexCacheResult
{
    Ordered,
    InvalidArgument,
    OutOfMemory
};

// faceIndices: faceCount * 3 vertex indices, each below vertexCount. Writes
// the same faces in the new order to orderedIndices (another array of the
// same size). InvalidArgument for a null array or an index out of range,
// with nothing written; OutOfMemory when the work tables cannot be allocated.
VertexCacheResult OrderFacesForVertexCache(const uint32_t* faceIndices, uint32_t faceCount,
                                           uint32_t vertexCount, uint32_t* orderedIndices);

// The average cache miss ratio of a face list drawn through a FIFO cache of
// cacheSize entries: vertices transformed per face. 0 for no faces.
double AverageCacheMissRatio(const uint32_t* faceIndices, uint32_t faceCount, uint32_t cacheSize);
