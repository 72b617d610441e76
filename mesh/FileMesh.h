// A mesh read from an X file with the materials and textures it names.
//
// Load reads the file into memory (at most XFileLimits::kMaxFileBytes) and
// parses it with our own X reader (xfile/), which also inflates a compressed
// file; the mesh is made from what the reader understood (D3DXCreateMeshFVF,
// its vertex, index and attribute buffers filled by us) in the layout and
// with the materials the platform's X loader gave, so the platform never
// reads a file's bytes. A file our reader refuses fails with
// APP_E_MESH_DAMAGED, a mesh whose faces name vertices or materials it lacks
// with APP_E_MESH_MALFORMED, each with one trace line.
// A failed load leaves the object empty.
//
// The source mesh is loaded into system memory once per device and kept
// across resets; the draw mesh is a default-pool clone made after each device
// creation or reset and dropped before each reset. Subset i uses material i
// and texture i. Draw runs an opaque pass (diffuse alpha 1.0 or more) and a
// translucent pass (diffuse alpha other than 1.0); an alpha above 1.0 is
// drawn by both. Whoever replaces drawMesh releases the old one first and
// hands its own reference to the object.
//
// Load also records the files it read: the path the media search gave the
// X file, and for each material the texture file it names with the path the
// search gave that name; a cache of what was loaded stamps those files.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

// The texture file a material names, and the path its texture was loaded
// from (what the media search left, found or not). Both empty where the
// material names none.
struct MeshTextureFile
{
    char name[MAX_PATH];
    char path[MAX_PATH];
};

class CFileMesh
{
public:
    explicit CFileMesh(const char* meshName);
    virtual ~CFileMesh();
    CFileMesh(const CFileMesh&) = delete;
    CFileMesh& operator=(const CFileMesh&) = delete;

    HRESULT Load(IDirect3DDevice9* device, const char* fileName);
    HRESULT CreateDrawMesh(IDirect3DDevice9* device);
    HRESULT ReleaseDrawMesh();
    HRESULT Unload();
    HRESULT Draw(IDirect3DDevice9* device, bool drawOpaque, bool drawTranslucent);

    // No reference is added.
    ID3DXMesh* SourceMesh() const { return sourceMesh; }

    static const int kNameSize = 512;

    char name[kNameSize];
    ID3DXMesh* sourceMesh;
    ID3DXMesh* drawMesh;
    DWORD materialCount;
    D3DMATERIAL9* materials;
    IDirect3DTexture9** textures;
    // What Load read: empty, and null, until it has.
    char filePath[MAX_PATH];
    MeshTextureFile* textureFiles; // materialCount entries, with materials
};
