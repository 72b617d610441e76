/*
 * Copies a mesh's attributes and indices out, finds the run of faces belonging to each attribute,
 * and has OrderFacesForVertexCache reorder each run by itself. The new indices go back only when
 * every run has succeeded, followed by a table built from the runs. Because faces move only within
 * their run, the attribute buffer stays correct without being rewritten.
 */
#include "mesh/MeshFaceOrder.h"

#include "mesh/VertexCacheOrder.h"

#include <memory>
#include <new>

namespace
{
template <typename T> std::unique_ptr<T[]> Allocate(size_t count)
{
    // At least one element is requested, so a null result means only that memory ran out. The
    // elements are left uninitialised.
    return std::unique_ptr<T[]>(new (std::nothrow) T[count > 0 ? count : 1]);
}

HRESULT ToHresult(VertexCacheResult result)
{
    switch (result)
    {
    case VertexCacheResult::Ordered:
        return S_OK;
    case VertexCacheResult::OutOfMemory:
        return E_OUTOFMEMORY;
    default:
        return E_INVALIDARG;
    }
}
} // namespace

HRESULT ReorderMeshForVertexCache(ID3DXMesh* mesh)
{
    if (!mesh)
        return E_INVALIDARG;
    const DWORD faceCount = mesh->GetNumFaces();
    const DWORD vertexCount = mesh->GetNumVertices();
    const bool wideIndices = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    if (faceCount == 0)
        return S_OK;

    auto attributes = Allocate<DWORD>(faceCount);
    auto indices = Allocate<uint32_t>(static_cast<size_t>(faceCount) * 3);
    auto ordered = Allocate<uint32_t>(static_cast<size_t>(faceCount) * 3);
    // One entry per face covers the worst case, in which every face has its own attribute.
    auto ranges = Allocate<D3DXATTRIBUTERANGE>(faceCount);
    if (!attributes || !indices || !ordered || !ranges)
        return E_OUTOFMEMORY;

    DWORD* attributeBuffer = nullptr;
    HRESULT hr = mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributeBuffer);
    if (FAILED(hr))
        return hr;
    for (DWORD f = 0; f < faceCount; ++f)
        attributes[f] = attributeBuffer[f];
    mesh->UnlockAttributeBuffer();

    DWORD rangeCount = 0;
    // Attributes 0,0,2,2,2 give two ranges: id 0 from face 0 with 2 faces, and id 2 from face 2
    // with 3. A drop in id means the faces are unsorted, and it is caught here before the index
    // buffer is locked for writing.
    for (DWORD f = 0; f < faceCount; ++f)
    {
        if (rangeCount > 0 && ranges[rangeCount - 1].AttribId == attributes[f])
        {
            ++ranges[rangeCount - 1].FaceCount;
            continue;
        }
        if (rangeCount > 0 && attributes[f] < ranges[rangeCount - 1].AttribId)
            return E_INVALIDARG;
        ranges[rangeCount++] = {attributes[f], f, 1, 0, 0};
    }

    void* indexBuffer = nullptr;
    hr = mesh->LockIndexBuffer(0, &indexBuffer);
    if (FAILED(hr))
        return hr;
    const size_t cornerCount = static_cast<size_t>(faceCount) * 3;
    for (size_t k = 0; k < cornerCount; ++k)
        indices[k] = wideIndices ? static_cast<const uint32_t*>(indexBuffer)[k]
                                 : static_cast<const WORD*>(indexBuffer)[k];

    for (DWORD r = 0; r < rangeCount && SUCCEEDED(hr); ++r)
    {
        // Three indices per face: a range starting at face 2 begins at index 6.
        const size_t first = static_cast<size_t>(ranges[r].FaceStart) * 3;
        hr = ToHresult(OrderFacesForVertexCache(indices.get() + first, ranges[r].FaceCount,
                                                vertexCount, ordered.get() + first));
        // The span is taken from the input indices, which is enough because reordering keeps the
        // same set. Lowest 4 and highest 9 give start 4 and count 6.
        uint32_t lowest = 0xFFFFFFFFu, highest = 0;
        for (size_t k = first; k < first + ranges[r].FaceCount * 3; ++k)
        {
            lowest = indices[k] < lowest ? indices[k] : lowest;
            highest = indices[k] > highest ? indices[k] : highest;
        }
        ranges[r].VertexStart = lowest;
        ranges[r].VertexCount = highest - lowest + 1;
    }
    if (SUCCEEDED(hr))
    {
        for (size_t k = 0; k < cornerCount; ++k)
        {
            // Narrowing to WORD loses nothing, since these values were read from the same 16-bit
            // buffer.
            if (wideIndices)
                static_cast<uint32_t*>(indexBuffer)[k] = ordered[k];
            else
                static_cast<WORD*>(indexBuffer)[k] = static_cast<WORD>(ordered[k]);
        }
    }
    mesh->UnlockIndexBuffer();
    if (FAILED(hr))
        return hr;
    return mesh->SetAttributeTable(ranges.get(), rangeCount);
}
