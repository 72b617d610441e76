#include "mesh/XFileMesh.h"

#include "mesh/MeshCheck.h"
#include "util/Ownership.h"
#include "xfile/XFileReader.h"

#include "shell/AppResults.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace
{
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

// The file at path read into a new block of exactly its size, at most
// kMaxFileBytes. A file that cannot be read returns the system's code; one
// larger than the bound is refused with APP_E_MESH_DAMAGED.
HRESULT ReadMeshFile(const char* path, BYTE** bytes, size_t* size)
{
    *bytes = nullptr;
    *size = 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    HRESULT hr = S_OK;
    LARGE_INTEGER length = {};
    BYTE* read = nullptr;
    if (!GetFileSizeEx(file, &length))
        hr = HRESULT_FROM_WIN32(GetLastError());
    else if (length.QuadPart > static_cast<LONGLONG>(XFileLimits::kMaxFileBytes))
    {
        char fault[kFaultSize];
        std::snprintf(fault, sizeof(fault),
                      "a file of %lld bytes, larger than %lu MiB (at byte %lu)",
                      static_cast<long long>(length.QuadPart),
                      static_cast<unsigned long>(XFileLimits::kMaxFileBytes >> 20),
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
    *bytes = read;
    return S_OK;
}

} // namespace

// The buffers of the mesh in the file at path, read by our own reader: the
// platform's reader never sees the file. A file our reader refuses fails
// with APP_E_MESH_DAMAGED and its trace line.
HRESULT ReadMeshBuffers(const char* path, XMeshBuffers& buffers)
{
    BYTE* bytes = nullptr;
    size_t size = 0;
    HRESULT hr = ReadMeshFile(path, &bytes, &size);
    if (FAILED(hr))
        return hr;
    char fault[kFaultSize] = "";
    XFileModel model;
    const bool read = ReadXFile(bytes, size, model, fault, sizeof(fault)) &&
                      BuildXMeshBuffers(model, buffers, fault, sizeof(fault));
    delete[] bytes;
    return read ? S_OK : RefuseFile(path, "", fault);
}

// A system-memory mesh of the buffers' layout, filled with their vertices,
// indices and attribute ids.
HRESULT CreateMeshFromBuffers(IDirect3DDevice9* device, const XMeshBuffers& buffers,
                              ID3DXMesh** mesh)
{
    const DWORD options = D3DXMESH_SYSTEMMEM | (buffers.wideIndices ? D3DXMESH_32BIT : 0);
    HRESULT hr = D3DXCreateMeshFVF(buffers.triangleCount, buffers.vertexCount, options, buffers.fvf,
                                   device, mesh);
    if (FAILED(hr))
    {
        *mesh = nullptr;
        return hr;
    }
    void* data = nullptr;
    if (SUCCEEDED(hr = (*mesh)->LockVertexBuffer(0, &data)))
    {
        std::memcpy(data, buffers.vertices.data(), buffers.vertices.size());
        (*mesh)->UnlockVertexBuffer();
    }
    if (SUCCEEDED(hr) && SUCCEEDED(hr = (*mesh)->LockIndexBuffer(0, &data)))
    {
        if (buffers.wideIndices)
            std::memcpy(data, buffers.indices.data(), buffers.indices.size() * sizeof(DWORD));
        else
            for (size_t i = 0; i < buffers.indices.size(); ++i)
                static_cast<WORD*>(data)[i] = static_cast<WORD>(buffers.indices[i]);
        (*mesh)->UnlockIndexBuffer();
    }
    DWORD* attributes = nullptr;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = (*mesh)->LockAttributeBuffer(0, &attributes)))
    {
        std::memcpy(attributes, buffers.attributes.data(),
                    buffers.attributes.size() * sizeof(DWORD));
        (*mesh)->UnlockAttributeBuffer();
    }
    if (FAILED(hr))
        ReleaseAndNull(*mesh);
    return hr;
}

D3DMATERIAL9 MaterialFromBuffers(const XMeshMaterial& material)
{
    D3DMATERIAL9 out;
    out.Diffuse = {material.diffuse[0], material.diffuse[1], material.diffuse[2],
                   material.diffuse[3]};
    out.Ambient = {material.ambient[0], material.ambient[1], material.ambient[2],
                   material.ambient[3]};
    out.Specular = {material.specular[0], material.specular[1], material.specular[2],
                    material.specular[3]};
    out.Emissive = {material.emissive[0], material.emissive[1], material.emissive[2],
                    material.emissive[3]};
    out.Power = material.power;
    return out;
}
