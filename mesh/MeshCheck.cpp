/*
 * Walks a loaded mesh's indices, then its per-face attribute ids, then its attribute table, and
 * stops at the first value out of range. Each buffer is unlocked before the next step starts, on
 * success and on refusal alike. The fault text is written where the bad value is found and travels
 * up through the caller's buffer, and CheckMeshFromFile turns it into one trace line. The trace
 * goes through a file-wide function pointer that can be swapped and is not locked.
 */
#include "mesh/MeshCheck.h"

#include <cstdio>
#include <new>

#include "shell/AppResults.h"

namespace
{
void WriteDebugOutput(const char* line)
{
    OutputDebugStringA(line);
}

MeshTraceFunction traceLine = WriteDebugOutput;

// Each format must hold exactly three %lu, since all three values are passed on every call. The
// unsigned long parameters widen WORD indices before they reach snprintf.
HRESULT Refuse(char* fault, int faultSize, const char* format, unsigned long a, unsigned long b,
               unsigned long c)
{
    if (fault && faultSize > 0)
        std::snprintf(fault, static_cast<size_t>(faultSize), format, a, b, c);
    return APP_E_MESH_MALFORMED;
}

template <typename Index>
HRESULT CheckIndices(const Index* indices, DWORD faces, DWORD vertices, char* fault, int faultSize)
{
    // Three indices make a face, so i / 3 names the face: with 24 vertices, a 24 at i = 7 gives
    // "face 2 names vertex 24 of 24".
    for (DWORD i = 0; i < faces * 3; ++i)
    {
        if (indices[i] >= vertices)
            return Refuse(fault, faultSize, "face %lu names vertex %lu of %lu", i / 3, indices[i],
                          vertices);
    }
    return S_OK;
}

HRESULT CheckAttributeTable(ID3DXMesh* mesh, DWORD faces, DWORD vertices, DWORD subsets,
                            char* fault, int faultSize)
{
    DWORD entries = 0;
    if (FAILED(mesh->GetAttributeTable(nullptr, &entries)) || entries == 0)
        return S_OK;
    D3DXATTRIBUTERANGE* table = new (std::nothrow) D3DXATTRIBUTERANGE[entries];
    if (!table)
        return E_OUTOFMEMORY;
    HRESULT hr = mesh->GetAttributeTable(table, &entries);
    for (DWORD i = 0; SUCCEEDED(hr) && i < entries; ++i)
    {
        // The start is tested first so that the subtraction cannot wrap. Adding start and count
        // could: with 10 faces, start 4 and count 0xFFFFFFFE sum to 2 in 32 bits, while 10 - 4 = 6
        // refuses them.
        const D3DXATTRIBUTERANGE& range = table[i];
        if (range.AttribId >= subsets)
            hr = Refuse(fault, faultSize, "attribute range %lu is for material %lu of %lu", i,
                        range.AttribId, subsets);
        else if (range.FaceStart > faces || range.FaceCount > faces - range.FaceStart)
            hr = Refuse(fault, faultSize, "attribute range %lu runs to face %lu of %lu", i,
                        static_cast<unsigned long>(range.FaceStart) + range.FaceCount, faces);
        else if (range.VertexStart > vertices || range.VertexCount > vertices - range.VertexStart)
            hr =
                Refuse(fault, faultSize, "attribute range %lu runs to vertex %lu of %lu", i,
                       static_cast<unsigned long>(range.VertexStart) + range.VertexCount, vertices);
    }
    delete[] table;
    return hr;
}
} // namespace

HRESULT CheckLoadedMesh(ID3DXMesh* mesh, DWORD materialCount, char* fault, int faultSize)
{
    // Cleared up front so that results other than a refusal, such as a failed lock, leave an empty
    // string.
    if (fault && faultSize > 0)
        fault[0] = '\0';
    if (!mesh)
        return E_INVALIDARG;
    const DWORD faces = mesh->GetNumFaces();
    const DWORD vertices = mesh->GetNumVertices();
    // A file without materials still draws its faces as subset 0.
    const DWORD subsets = materialCount > 0 ? materialCount : 1;

    void* indices = nullptr;
    HRESULT hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices);
    if (FAILED(hr))
        return hr;
    // The option bit gives the index width; reading with the wrong one would pair or split
    // indices.
    if (mesh->GetOptions() & D3DXMESH_32BIT)
        hr = CheckIndices(static_cast<const DWORD*>(indices), faces, vertices, fault, faultSize);
    else
        hr = CheckIndices(static_cast<const WORD*>(indices), faces, vertices, fault, faultSize);
    mesh->UnlockIndexBuffer();
    if (FAILED(hr))
        return hr;

    DWORD* attributes = nullptr;
    hr = mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    if (FAILED(hr))
        return hr;
    for (DWORD i = 0; i < faces && SUCCEEDED(hr); ++i)
    {
        if (attributes[i] >= subsets)
            hr = Refuse(fault, faultSize, "face %lu is for material %lu of %lu", i, attributes[i],
                        subsets);
    }
    mesh->UnlockAttributeBuffer();
    if (FAILED(hr))
        return hr;

    return CheckAttributeTable(mesh, faces, vertices, subsets, fault, faultSize);
}

HRESULT CheckMeshFromFile(const char* path, ID3DXMesh* mesh, DWORD materialCount)
{
    char fault[160];
    HRESULT hr = CheckLoadedMesh(mesh, materialCount, fault, sizeof(fault));
    // Only a refusal has filled in fault; other failures return their code without a trace line.
    if (hr == APP_E_MESH_MALFORMED)
    {
        char line[MAX_PATH + 200];
        std::snprintf(line, sizeof(line), "%s: mesh refused, %s\n", path ? path : "", fault);
        TraceMeshRefusal(line);
    }
    return hr;
}

void TraceMeshRefusal(const char* line)
{
    traceLine(line);
}

MeshTraceFunction ReplaceMeshTraceFunction(MeshTraceFunction function)
{
    MeshTraceFunction previous = traceLine;
    // Null restores the debugger output, so traceLine can be called without a test.
    traceLine = function ? function : WriteDebugOutput;
    return previous;
}
