// The demo's media kept in system memory across a rebuild of the device.
//
// The first load of a texture or a mesh goes through the checked texture
// loader and the mesh object as always. Before the device goes for a rebuild
// that opens one of the same adapter and device type (the settings dialog's
// OK), KeepLoaded copies what they made into memory of our own (every level
// of every texture, the optimised mesh's buffers and attribute table, the
// materials); before any other end of the device (exit, a fatal message,
// another adapter or device type) DropLoaded copies nothing. So exit and
// memory pay nothing until a rebuild, and start-up only reads each file once
// more for its hash. A later load on a device of the same adapter and device
// type, of files whose size, last-write time and bytes (by a hash taken as
// they were loaded) have not changed since (the mesh's file and the texture
// files its materials name, as the mesh object records them), rebuilds the
// objects from those copies: the files are read and hashed, but none is
// parsed, no image decoded, no mip chain filtered and no mesh optimised
// again. Anything else loads from the files. A copy sizes its storage before
// it locks a level or a buffer, so a failed allocation leaves nothing locked.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include <memory>

#include "mesh/FileMesh.h"

class CMediaCache
{
public:
    CMediaCache();
    ~CMediaCache();
    CMediaCache(const CMediaCache&) = delete;
    CMediaCache& operator=(const CMediaCache&) = delete;

    // As CreateCheckedTextureFromFile (image/CheckedTexture.h): the file
    // checked, then D3DXCreateTextureFromFileA's defaults, and its result. The
    // slot is where the caller keeps the texture until it releases it and
    // sets the slot to null.
    HRESULT CreateTexture(IDirect3DDevice9* device, const char* fileName,
                          IDirect3DTexture9** texture);

    // As mesh.Load(device, fileName), and its result. The mesh object must
    // live until KeepLoaded, DropLoaded or Clear.
    HRESULT LoadMesh(IDirect3DDevice9* device, CFileMesh& mesh, const char* fileName);

    // Copies what was loaded from files since the last call, while the
    // device and those objects still exist.
    void KeepLoaded();

    // Forgets what was loaded from files since the last KeepLoaded, without
    // copying it: no rebuild will ask for it.
    void DropLoaded();

    // Forgets everything kept.
    void Clear();

    // How many loads so far were served from memory; for tests.
    int ReusedLoads() const { return reused; }

private:
    struct Entries;
    std::unique_ptr<Entries> entries;
    int reused = 0;
};
