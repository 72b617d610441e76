/*
 * Turns an X mesh or an image file into plain vectors that tests can compare without touching D3DX
 * objects. ReadMesh clones the loaded mesh into one fixed vertex layout, and ReadBuffers depends
 * on that clone to walk the raw vertex memory. Both entry points reset their output first and pass
 * on the failing HRESULT, so contents mean something only after success: a failure midway through
 * ReadBuffers leaves the arrays partly filled.
 */
#include "tests/device/media/MediaReader.h"

#include "util/Ownership.h"

#include <cstring>

namespace
{
// Must match kPlainFvf member for member, in the order D3D9 lays out such vertices: 12 bytes of
// position, 12 of normal, 8 of texture coordinates, 32 in all.
struct PlainVertex
{
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    D3DXVECTOR2 texCoord;
};
const DWORD kPlainFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

HRESULT ReadBuffers(ID3DXMesh* mesh, MeshContents& contents)
{
    const DWORD vertexCount = mesh->GetNumVertices();
    const DWORD faceCount = mesh->GetNumFaces();
    void* data = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    if (FAILED(hr))
        return hr;
    const PlainVertex* vertices = static_cast<const PlainVertex*>(data);
    for (DWORD k = 0; k < vertexCount; ++k)
    {
        contents.positions.push_back(vertices[k].position);
        contents.normals.push_back(vertices[k].normal);
        contents.texCoords.push_back(vertices[k].texCoord);
    }
    mesh->UnlockVertexBuffer();

    hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
    if (FAILED(hr))
        return hr;
    // Indices are 16 bits wide unless the mesh carries the 32-bit option; reading with the wrong
    // width would mix neighbours. Face 2 takes entries 6, 7 and 8.
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    for (DWORD k = 0; k < faceCount * 3; ++k)
        contents.indices.push_back(wide ? static_cast<const DWORD*>(data)[k]
                                        : static_cast<const WORD*>(data)[k]);
    mesh->UnlockIndexBuffer();

    DWORD* attributes = nullptr;
    hr = mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    if (FAILED(hr))
        return hr;
    contents.attributes.assign(attributes, attributes + faceCount);
    mesh->UnlockAttributeBuffer();
    return S_OK;
}
} // namespace

HRESULT ReadMesh(IDirect3DDevice9* device, const char* path, MeshContents& contents)
{
    contents = MeshContents();
    ID3DXMesh* mesh = nullptr;
    ID3DXMesh* plain = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD materialCount = 0;
    HRESULT hr = D3DXLoadMeshFromXA(path, D3DXMESH_SYSTEMMEM, device, &adjacency, &materials,
                                    nullptr, &materialCount, &mesh);
    // Each step runs only if the one before succeeded, so every path reaches the releases at the
    // end.
    if (SUCCEEDED(hr))
        hr = mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, kPlainFvf, device, &plain);
    if (SUCCEEDED(hr))
        hr = ReadBuffers(plain, contents);
    if (SUCCEEDED(hr) && materials)
    {
        const D3DXMATERIAL* list = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
        for (DWORD k = 0; k < materialCount; ++k)
        {
            contents.materials.push_back(list[k]);
            std::vector<char> name;
            // The extra one keeps the terminating zero: "a.dds" gives six chars, while a material
            // without a texture gives an empty vector.
            if (list[k].pTextureFilename)
                name.assign(list[k].pTextureFilename,
                            list[k].pTextureFilename + std::strlen(list[k].pTextureFilename) + 1);
            contents.textureNames.push_back(name);
            // The copied pointer leads into the materials buffer, which is released below, so it
            // is cleared here and the name lives on in textureNames.
            contents.materials.back().pTextureFilename = nullptr;
        }
    }
    ReleaseAndNull(plain);
    ReleaseAndNull(mesh);
    ReleaseAndNull(adjacency);
    ReleaseAndNull(materials);
    return hr;
}

HRESULT ReadImage(IDirect3DDevice9* device, const char* path, ImageContents& contents)
{
    contents = ImageContents();
    D3DXIMAGE_INFO info = {};
    // The size is needed first so that the surface fits the image exactly and the unfiltered load
    // has nothing to scale.
    HRESULT hr = D3DXGetImageInfoFromFileA(path, &info);
    if (FAILED(hr))
        return hr;
    IDirect3DSurface9* surface = nullptr;
    hr = device->CreateOffscreenPlainSurface(info.Width, info.Height, D3DFMT_X8R8G8B8,
                                             D3DPOOL_SYSTEMMEM, &surface, nullptr);
    if (SUCCEEDED(hr))
        hr = D3DXLoadSurfaceFromFileA(surface, nullptr, nullptr, path, nullptr, D3DX_FILTER_NONE, 0,
                                      nullptr);
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(hr))
        hr = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr))
    {
        contents.width = info.Width;
        contents.height = info.Height;
        contents.pixels.resize(static_cast<size_t>(info.Width) * info.Height);
        for (UINT y = 0; y < info.Height; ++y)
        {
            // Pitch counts bytes and can exceed width * 4, so the row is found from a byte
            // pointer.
            const unsigned* row = reinterpret_cast<const unsigned*>(
                static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < info.Width; ++x)
                contents.pixels[y * info.Width + x] = row[x] & 0x00FFFFFF;
        }
        surface->UnlockRect();
    }
    ReleaseAndNull(surface);
    return hr;
}
