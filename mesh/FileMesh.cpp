#include "mesh/FileMesh.h"

#include "image/CheckedTexture.h"
#include "mesh/MeshCheck.h"
#include "mesh/MeshFaceOrder.h"
#include "mesh/XFileMesh.h"

#include "util/MediaSearch.h"
#include "util/MediaSearchReport.h"
#include "util/Ownership.h"

#include "shell/AppResults.h"

#include <new>

namespace
{
const DWORD kFullOptimization =
    D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE;
// Without the vertex-cache order, which some D3DX builds (Wine's) do not
// implement; the order is an optimisation, not a reason to fail the load.
const DWORD kBasicOptimization = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT;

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

    XMeshBuffers buffers;
    HRESULT hr = ReadMeshBuffers(strPath, buffers);
    // A file the search found nowhere is missing, and says so.
    if (FAILED(hr))
        return located == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? located : hr;
    CopyBoundedString(filePath, strPath, MAX_PATH);

    hr = CreateMeshFromBuffers(device, buffers, &sourceMesh);
    if (SUCCEEDED(hr))
    {
        materialCount = static_cast<DWORD>(buffers.materials.size());
        hr = CheckMeshFromFile(strPath, sourceMesh, materialCount);
    }

    // DWORD and uint32_t are both 32 bits, of other types on some compilers.
    const DWORD* adjacencyIn = reinterpret_cast<const DWORD*>(buffers.adjacency.data());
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

    if (SUCCEEDED(hr) && materialCount > 0)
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
            for (DWORD i = 0; i < materialCount; ++i)
            {
                materials[i] = MaterialFromBuffers(buffers.materials[i]);
                textures[i] = nullptr;
                char* strTextureTemp = textureFiles[i].name;
                char* strTexture = textureFiles[i].path;
                strTextureTemp[0] = '\0';
                strTexture[0] = '\0';
                if (!buffers.materials[i].texture[0])
                    continue;
                CopyBoundedString(strTextureTemp, buffers.materials[i].texture, MAX_PATH);
                LocateMediaFile(strTexture, MAX_PATH, strTextureTemp);
                if (FAILED(CreateCheckedTextureFromFile(device, strTexture, &textures[i])))
                {
                    textures[i] = nullptr;
                    TraceMediaSearch(E_FAIL, strTextureTemp, MediaLookup::MediaSearch);
                }
            }
        }
    }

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
