#include "mesh/FileMesh.h"

#include "image/CheckedTexture.h"
#include "mesh/MeshCheck.h"
#include "mesh/MeshFaceOrder.h"
#include "xfile/XFileCheck.h"
#include "xfile/XFileInflate.h"

#include "util/MediaSearch.h"
#include "util/MediaSearchReport.h"
#include "util/Ownership.h"

#include "shell/AppResults.h"

#include <cstdio>
#include <new>

namespace
{
const DWORD kFullOptimization =
    D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE;
// Without the vertex-cache order, which some D3DX builds (Wine's) do not
// implement; the order is an optimisation, not a reason to fail the load.
const DWORD kBasicOptimization = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT;

constexpr size_t kFaultSize = 160;

// The one line a refused file writes to the debugger output, naming the
// file, the fault and its byte; the refusal is the damaged-mesh code.
HRESULT RefuseFile(const char* path, const char* where, const char* fault)
{
    char line[MAX_PATH + kFaultSize + 64];
    std::snprintf(line, sizeof(line), "%s: mesh refused, %s%s\n", path, where, fault);
    TraceMeshRefusal(line);
    return APP_E_MESH_DAMAGED;
}

// The file at path read into a new block of at most kMaxFileBytes, checked
// by our own reader and, when compressed, inflated into a new block first:
// the bytes the platform's reader may be given. A file that cannot be read
// returns the system's code; one our reader refuses, APP_E_MESH_DAMAGED.
HRESULT ReadCheckedMeshFile(const char* path, BYTE** bytes, size_t* size)
{
    *bytes = nullptr;
    *size = 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    char fault[kFaultSize] = "";
    HRESULT hr = S_OK;
    LARGE_INTEGER length = {};
    BYTE* read = nullptr;
    if (!GetFileSizeEx(file, &length))
        hr = HRESULT_FROM_WIN32(GetLastError());
    else if (length.QuadPart > static_cast<LONGLONG>(XFileLimits::kMaxFileBytes))
    {
        std::snprintf(fault, sizeof(fault),
                      "a file of %lld bytes, larger than 16 MiB (at byte %lu)",
                      static_cast<long long>(length.QuadPart),
                      static_cast<unsigned long>(XFileLimits::kMaxFileBytes));
        hr = RefuseFile(path, "", fault);
    }
    else
    {
        const DWORD wanted = static_cast<DWORD>(length.QuadPart);
        read = new (std::nothrow) BYTE[wanted > 0 ? wanted : 1];
        DWORD got = 0;
        if (!read)
            hr = E_OUTOFMEMORY;
        else if (wanted > 0 && (!ReadFile(file, read, wanted, &got, nullptr) || got != wanted))
        {
            hr = HRESULT_FROM_WIN32(GetLastError());
            if (SUCCEEDED(hr))
                hr = E_FAIL;
        }
        else
            *size = wanted;
    }
    CloseHandle(file);
    if (FAILED(hr))
    {
        delete[] read;
        *size = 0;
        return hr;
    }

    XFileHeader header;
    if (!ReadXFileHeader(read, *size, header, fault, sizeof(fault)))
        hr = RefuseFile(path, "", fault);
    else if (IsCompressed(header.form))
    {
        size_t inflatedSize = 0;
        BYTE* inflated = nullptr;
        if (!ReadInflatedSize(read, *size, inflatedSize, fault, sizeof(fault)))
            hr = RefuseFile(path, "", fault);
        else if (!(inflated = new (std::nothrow) BYTE[inflatedSize]))
            hr = E_OUTOFMEMORY;
        else if (!InflateXFile(read, *size, inflated, inflatedSize, fault, sizeof(fault)))
        {
            delete[] inflated;
            hr = RefuseFile(path, "", fault);
        }
        else
        {
            delete[] read;
            read = inflated;
            *size = inflatedSize;
            if (!CheckXFile(read, *size, fault, sizeof(fault)))
                hr = RefuseFile(path, "in its inflated bytes, ", fault);
        }
    }
    else if (!CheckXFile(read, *size, fault, sizeof(fault)))
        hr = RefuseFile(path, "", fault);

    if (FAILED(hr))
    {
        delete[] read;
        *size = 0;
        return hr;
    }
    *bytes = read;
    return S_OK;
}
} // namespace

CFileMesh::CFileMesh(const char* meshName)
    : sourceMesh(nullptr), drawMesh(nullptr), materialCount(0), materials(nullptr),
      textures(nullptr), textureFiles(nullptr)
{
    name[0] = '\0';
    filePath[0] = '\0';
    CopyBoundedString(name, meshName, kNameSize);
    name[kNameSize - 1] = '\0';
}

CFileMesh::~CFileMesh()
{
    Unload();
}

HRESULT CFileMesh::Load(IDirect3DDevice9* device, const char* fileName)
{
    char strPath[MAX_PATH] = "";
    const HRESULT located = LocateMediaFile(strPath, MAX_PATH, fileName);

    // The platform's reader gets only bytes our own reader has checked.
    BYTE* bytes = nullptr;
    size_t size = 0;
    HRESULT hr = ReadCheckedMeshFile(strPath, &bytes, &size);
    // A file the search found nowhere is missing, and says so.
    if (FAILED(hr))
        return located == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? located : hr;
    CopyBoundedString(filePath, strPath, MAX_PATH);

    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materialBuffer = nullptr;
    hr = D3DXLoadMeshFromXInMemory(bytes, static_cast<DWORD>(size), D3DXMESH_SYSTEMMEM, device,
                                   &adjacency, &materialBuffer, nullptr, &materialCount,
                                   &sourceMesh);
    delete[] bytes;
    if (SUCCEEDED(hr))
        hr = CheckMeshFromFile(strPath, sourceMesh, materialCount);

    const DWORD* adjacencyIn =
        adjacency ? static_cast<const DWORD*>(adjacency->GetBufferPointer()) : nullptr;
    if (SUCCEEDED(hr))
        hr = sourceMesh->OptimizeInplace(kFullOptimization, adjacencyIn, nullptr, nullptr, nullptr);
    if (hr == E_NOTIMPL)
    {
        hr =
            sourceMesh->OptimizeInplace(kBasicOptimization, adjacencyIn, nullptr, nullptr, nullptr);
        // The order is ours to make then; a mesh it cannot reorder is drawn
        // as it is.
        if (SUCCEEDED(hr))
            ReorderMeshForVertexCache(sourceMesh);
    }

    if (SUCCEEDED(hr) && materialBuffer && materialCount > 0)
    {
        materials = new (std::nothrow) D3DMATERIAL9[materialCount];
        if (materials)
            textures = new (std::nothrow) IDirect3DTexture9*[materialCount]();
        if (textures)
            textureFiles = new (std::nothrow) MeshTextureFile[materialCount];
        if (!materials || !textures || !textureFiles)
            hr = E_OUTOFMEMORY;
        else
        {
            const D3DXMATERIAL* fileMaterials =
                static_cast<const D3DXMATERIAL*>(materialBuffer->GetBufferPointer());
            for (DWORD i = 0; i < materialCount; ++i)
            {
                materials[i] = fileMaterials[i].MatD3D;
                textures[i] = nullptr;
                char* strTextureTemp = textureFiles[i].name;
                char* strTexture = textureFiles[i].path;
                strTextureTemp[0] = '\0';
                strTexture[0] = '\0';
                if (!fileMaterials[i].pTextureFilename)
                    continue;
                CopyBoundedString(strTextureTemp, fileMaterials[i].pTextureFilename, MAX_PATH);
                LocateMediaFile(strTexture, MAX_PATH, strTextureTemp);
                if (FAILED(CreateCheckedTextureFromFile(device, strTexture, &textures[i])))
                {
                    textures[i] = nullptr;
                    TraceMediaSearch(E_FAIL, strTextureTemp, MediaLookup::MediaSearch);
                }
            }
        }
    }

    ReleaseAndNull(adjacency);
    ReleaseAndNull(materialBuffer);
    // A failed load leaves nothing behind: a refused mesh names vertices or
    // materials it does not have, and nothing may draw or compute on it.
    if (FAILED(hr))
        Unload();
    return hr;
}

HRESULT CFileMesh::CreateDrawMesh(IDirect3DDevice9* device)
{
    if (!sourceMesh)
        return E_FAIL;
    if (FAILED(sourceMesh->CloneMeshFVF(0, sourceMesh->GetFVF(), device, &drawMesh)))
    {
        drawMesh = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CFileMesh::ReleaseDrawMesh()
{
    ReleaseAndNull(drawMesh);
    return S_OK;
}

HRESULT CFileMesh::Unload()
{
    ReleaseDrawMesh();
    if (textures)
    {
        for (DWORD i = 0; i < materialCount; ++i)
            ReleaseAndNull(textures[i]);
        delete[] textures;
        textures = nullptr;
    }
    delete[] materials;
    materials = nullptr;
    delete[] textureFiles;
    textureFiles = nullptr;
    filePath[0] = '\0';
    ReleaseAndNull(sourceMesh);
    materialCount = 0;
    return S_OK;
}

HRESULT CFileMesh::Draw(IDirect3DDevice9* device, bool drawOpaque, bool drawTranslucent)
{
    if (!drawMesh)
        return E_FAIL;
    // A load that failed after the mesh was read leaves a count without
    // arrays; there is nothing to draw the subsets with then.
    const DWORD subsets = (materials && textures) ? materialCount : 0;

    if (drawOpaque)
    {
        for (DWORD i = 0; i < subsets; ++i)
        {
            if (materials[i].Diffuse.a < 1.0f)
                continue;
            device->SetMaterial(&materials[i]);
            device->SetTexture(0, textures[i]);
            drawMesh->DrawSubset(i);
        }
    }
    if (drawTranslucent)
    {
        for (DWORD i = 0; i < subsets; ++i)
        {
            if (materials[i].Diffuse.a == 1.0f)
                continue;
            device->SetMaterial(&materials[i]);
            device->SetTexture(0, textures[i]);
            drawMesh->DrawSubset(i);
        }
    }
    return S_OK;
}
