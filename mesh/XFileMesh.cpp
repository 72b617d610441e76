#include "mesh/XFileMesh.h"

#include "mesh/MeshCheck.h"
#include "util/Ownership.h"
#include "util/ReadOnlyFileView.h"
#include "xfile/XFileReader.h"

#include "shell/AppResults.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr size_t kFaultSize = 160;

// The one line a refused file writes to the debugger output, naming the
// file, the fault and its byte; the refusal is the damaged-mesh code.
HRESULT RefuseFile(const char* path, const char* fault)
{
    char line[MAX_PATH + kFaultSize + 64];
    std::snprintf(line, sizeof(line), "%s: mesh refused, %s\n", path, fault);
    TraceMeshRefusal(line);
    return APP_E_MESH_DAMAGED;
}
} // namespace

// The buffers of the mesh in the file at path, read by our own reader: the
// platform's reader never sees the file. A file our reader refuses fails
// with APP_E_MESH_DAMAGED and its trace line.
HRESULT ReadMeshBuffers(const char* path, XMeshBuffers& buffers)
{
    CReadOnlyFileView file;
    HRESULT hr = file.Open(path, XFileLimits::kMaxFileBytes);
    char fault[kFaultSize] = "";
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE))
    {
        std::snprintf(fault, sizeof(fault),
                      "a file of %llu bytes, larger than %lu MiB (at byte %lu)", file.FileBytes(),
                      static_cast<unsigned long>(XFileLimits::kMaxFileBytes >> 20),
                      static_cast<unsigned long>(XFileLimits::kMaxFileBytes));
        return RefuseFile(path, fault);
    }
    if (FAILED(hr))
        return hr;
    XFileModel model;
    const bool read = ReadXFile(file.Bytes(), file.Size(), model, fault, sizeof(fault)) &&
                      BuildXMeshBuffers(model, buffers, fault, sizeof(fault));
    return read ? S_OK : RefuseFile(path, fault);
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
