#include "demo/MediaCache.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "demo/FileHash.h"
#include "image/CheckedTexture.h"
#include "util/MediaSearch.h"
#include "util/Ownership.h"

namespace
{
constexpr int kPathSize = MAX_PATH;

// A file as it was when its contents were kept: a file that is missing has a
// stamp too, so that a file that appears later counts as a change. Size and
// last-write time alone miss a file rewritten with other bytes of the same
// size whose time was kept or set back (a copy that keeps times, an archive
// unpacked, a backup restored), and textures of one size and format always
// have the same size; so a stamp also holds a hash of the bytes.
struct FileStamp
{
    char path[kPathSize] = "";
    bool exists = false;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    bool hashed = false; // false for a file that could not be read
    UINT64 hash = 0;
};

FileStamp StampOf(const char* path)
{
    FileStamp stamp;
    CopyBoundedString(stamp.path, path, kPathSize);
    stamp.exists = GetFileAttributesExA(path, GetFileExInfoStandard, &stamp.data) != 0;
    stamp.hashed = stamp.exists && HashFileBytes(path, stamp.hash);
    return stamp;
}

// Size and time first, as they cost nothing; the bytes are read only when
// those agree.
bool Unchanged(const FileStamp& kept)
{
    WIN32_FILE_ATTRIBUTE_DATA now = {};
    const bool exists = GetFileAttributesExA(kept.path, GetFileExInfoStandard, &now) != 0;
    if (exists != kept.exists)
        return false;
    if (!exists)
        return true;
    if (now.nFileSizeLow != kept.data.nFileSizeLow ||
        now.nFileSizeHigh != kept.data.nFileSizeHigh ||
        CompareFileTime(&now.ftLastWriteTime, &kept.data.ftLastWriteTime) != 0)
        return false;
    UINT64 hash = 0;
    return kept.hashed && HashFileBytes(kept.path, hash) && hash == kept.hash;
}

// The device the contents were made for: a format or a pool chosen for one
// adapter and device type may not suit another.
struct DeviceKind
{
    UINT adapter = 0;
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
};

DeviceKind KindOf(IDirect3DDevice9* device)
{
    DeviceKind kind;
    D3DDEVICE_CREATION_PARAMETERS parameters = {};
    if (SUCCEEDED(device->GetCreationParameters(&parameters)))
    {
        kind.adapter = parameters.AdapterOrdinal;
        kind.type = parameters.DeviceType;
    }
    return kind;
}

bool SameKind(const DeviceKind& a, const DeviceKind& b)
{
    return a.adapter == b.adapter && a.type == b.type;
}

bool IsBlockCompressed(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ||
           format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
}

// Every level of a texture, row after row, as the texture's lock gives them.
struct TextureImage
{
    D3DSURFACE_DESC top = {};
    DWORD levels = 0;
    std::vector<INT> pitches;
    std::vector<UINT> rows;
    std::vector<BYTE> bytes;
};

UINT RowsOf(const D3DSURFACE_DESC& level)
{
    return IsBlockCompressed(level.Format) ? (level.Height + 3) / 4 : level.Height;
}

// The storage is sized before the levels are locked for the copy, so that a
// failed allocation never leaves a level locked: a first round of locks
// learns each level's pitch, the second copies.
HRESULT Capture(IDirect3DTexture9* texture, TextureImage& image)
{
    image = TextureImage();
    HRESULT hr = texture->GetLevelDesc(0, &image.top);
    if (FAILED(hr))
        return hr;
    image.levels = texture->GetLevelCount();
    image.pitches.resize(image.levels);
    image.rows.resize(image.levels);
    size_t total = 0;
    for (DWORD level = 0; level < image.levels; ++level)
    {
        D3DSURFACE_DESC desc = {};
        D3DLOCKED_RECT locked = {};
        hr = texture->GetLevelDesc(level, &desc);
        if (SUCCEEDED(hr))
            hr = texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY);
        if (FAILED(hr))
            return hr;
        texture->UnlockRect(level);
        image.pitches[level] = locked.Pitch;
        image.rows[level] = RowsOf(desc);
        total += static_cast<size_t>(locked.Pitch) * image.rows[level];
    }
    image.bytes.resize(total);

    size_t offset = 0;
    for (DWORD level = 0; level < image.levels; ++level)
    {
        D3DLOCKED_RECT locked = {};
        hr = texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY);
        if (FAILED(hr))
            return hr;
        const size_t size = static_cast<size_t>(image.pitches[level]) * image.rows[level];
        const bool samePitch = locked.Pitch == image.pitches[level];
        if (samePitch)
            std::memcpy(image.bytes.data() + offset, locked.pBits, size);
        texture->UnlockRect(level);
        if (!samePitch)
            return E_FAIL;
        offset += size;
    }
    return S_OK;
}

HRESULT Recreate(IDirect3DDevice9* device, const TextureImage& image, IDirect3DTexture9** texture)
{
    *texture = nullptr;
    IDirect3DTexture9* made = nullptr;
    HRESULT hr =
        device->CreateTexture(image.top.Width, image.top.Height, image.levels, image.top.Usage,
                              image.top.Format, image.top.Pool, &made, nullptr);
    if (FAILED(hr))
        return hr;
    size_t offset = 0;
    for (DWORD level = 0; level < image.levels && SUCCEEDED(hr); ++level)
    {
        D3DLOCKED_RECT locked = {};
        hr = made->LockRect(level, &locked, nullptr, 0);
        if (FAILED(hr))
            break;
        // A new texture may have another pitch than the one kept.
        const size_t rowBytes = static_cast<size_t>(
            image.pitches[level] < locked.Pitch ? image.pitches[level] : locked.Pitch);
        for (UINT row = 0; row < image.rows[level]; ++row)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(locked.Pitch) * row,
                        image.bytes.data() + offset +
                            static_cast<size_t>(image.pitches[level]) * row,
                        rowBytes);
        offset += static_cast<size_t>(image.pitches[level]) * image.rows[level];
        made->UnlockRect(level);
    }
    if (FAILED(hr))
    {
        made->Release();
        return hr;
    }
    *texture = made;
    return S_OK;
}

struct KeptTexture
{
    char fileName[kPathSize] = "";
    DeviceKind kind;
    FileStamp stamp;
    IDirect3DTexture9** pending = nullptr; // until KeepLoaded copies the image
    TextureImage image;
};

struct KeptMesh
{
    char fileName[kPathSize] = "";
    DeviceKind kind;
    CFileMesh* pending = nullptr;  // until KeepLoaded copies the mesh
    std::vector<FileStamp> stamps; // the mesh file, then each texture file
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE] = {};
    DWORD options = 0;
    DWORD faces = 0;
    DWORD vertices = 0;
    std::vector<BYTE> vertexBytes;
    std::vector<BYTE> indexBytes;
    std::vector<DWORD> attributes;
    std::vector<D3DXATTRIBUTERANGE> table;
    char filePath[kPathSize] = "";
    std::vector<D3DMATERIAL9> materials;
    std::vector<MeshTextureFile> textureFiles;
    std::vector<bool> textured;
    std::vector<TextureImage> textures;
};

bool StillValid(const std::vector<FileStamp>& stamps)
{
    for (const FileStamp& stamp : stamps)
        if (!Unchanged(stamp))
            return false;
    return true;
}

// The storage is sized before the buffer is locked: a failed allocation
// never leaves it locked.
HRESULT CopyBuffer(ID3DXMesh* mesh, int which, std::vector<BYTE>& bytes, size_t size)
{
    bytes.resize(size);
    void* data = nullptr;
    HRESULT hr = which == 0 ? mesh->LockVertexBuffer(D3DLOCK_READONLY, &data)
                            : mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
    if (FAILED(hr))
        return hr;
    std::memcpy(bytes.data(), data, size);
    which == 0 ? mesh->UnlockVertexBuffer() : mesh->UnlockIndexBuffer();
    return S_OK;
}

HRESULT Capture(const CFileMesh& mesh, KeptMesh& kept)
{
    ID3DXMesh* source = mesh.SourceMesh();
    if (!source || !mesh.materials || !mesh.textures || !mesh.textureFiles)
        return E_FAIL;
    HRESULT hr = source->GetDeclaration(kept.declaration);
    if (FAILED(hr))
        return hr;
    kept.options = source->GetOptions();
    kept.faces = source->GetNumFaces();
    kept.vertices = source->GetNumVertices();
    const size_t indexSize = (kept.options & D3DXMESH_32BIT) ? 4 : 2;
    hr = CopyBuffer(source, 0, kept.vertexBytes,
                    static_cast<size_t>(kept.vertices) * source->GetNumBytesPerVertex());
    if (SUCCEEDED(hr))
        hr =
            CopyBuffer(source, 1, kept.indexBytes, static_cast<size_t>(kept.faces) * 3 * indexSize);
    DWORD* attributes = nullptr;
    if (SUCCEEDED(hr))
    {
        kept.attributes.resize(kept.faces);
        hr = source->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    }
    if (FAILED(hr))
        return hr;
    std::memcpy(kept.attributes.data(), attributes, kept.attributes.size() * sizeof(DWORD));
    source->UnlockAttributeBuffer();
    DWORD ranges = 0;
    hr = source->GetAttributeTable(nullptr, &ranges);
    kept.table.resize(ranges);
    if (SUCCEEDED(hr) && ranges > 0)
        hr = source->GetAttributeTable(kept.table.data(), &ranges);
    if (FAILED(hr))
        return hr;

    CopyBoundedString(kept.filePath, mesh.filePath, kPathSize);
    kept.materials.assign(mesh.materials, mesh.materials + mesh.materialCount);
    kept.textureFiles.assign(mesh.textureFiles, mesh.textureFiles + mesh.materialCount);
    kept.textured.assign(mesh.materialCount, false);
    kept.textures.resize(mesh.materialCount);
    for (DWORD i = 0; i < mesh.materialCount && SUCCEEDED(hr); ++i)
    {
        kept.textured[i] = mesh.textures[i] != nullptr;
        if (mesh.textures[i])
            hr = Capture(mesh.textures[i], kept.textures[i]);
    }
    return hr;
}

void CopyInto(ID3DXMesh* mesh, const KeptMesh& kept, HRESULT& hr)
{
    void* data = nullptr;
    if (SUCCEEDED(hr = mesh->LockVertexBuffer(0, &data)))
    {
        std::memcpy(data, kept.vertexBytes.data(), kept.vertexBytes.size());
        mesh->UnlockVertexBuffer();
    }
    if (SUCCEEDED(hr) && SUCCEEDED(hr = mesh->LockIndexBuffer(0, &data)))
    {
        std::memcpy(data, kept.indexBytes.data(), kept.indexBytes.size());
        mesh->UnlockIndexBuffer();
    }
    DWORD* attributes = nullptr;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = mesh->LockAttributeBuffer(0, &attributes)))
    {
        std::memcpy(attributes, kept.attributes.data(), kept.attributes.size() * sizeof(DWORD));
        mesh->UnlockAttributeBuffer();
    }
    if (SUCCEEDED(hr))
        hr = mesh->SetAttributeTable(kept.table.data(), static_cast<DWORD>(kept.table.size()));
}

// Fills an empty mesh object from what was kept, as its Load would have.
HRESULT Rebuild(IDirect3DDevice9* device, const KeptMesh& kept, CFileMesh& mesh)
{
    const DWORD count = static_cast<DWORD>(kept.materials.size());
    ID3DXMesh* source = nullptr;
    HRESULT hr =
        D3DXCreateMesh(kept.faces, kept.vertices, kept.options, kept.declaration, device, &source);
    if (FAILED(hr))
        return hr;
    CopyInto(source, kept, hr);
    D3DMATERIAL9* materials = SUCCEEDED(hr) ? new (std::nothrow) D3DMATERIAL9[count] : nullptr;
    IDirect3DTexture9** textures =
        materials ? new (std::nothrow) IDirect3DTexture9*[count]() : nullptr;
    MeshTextureFile* textureFiles = textures ? new (std::nothrow) MeshTextureFile[count] : nullptr;
    if (SUCCEEDED(hr) && !textureFiles)
        hr = E_OUTOFMEMORY;
    for (DWORD i = 0; i < count && SUCCEEDED(hr); ++i)
    {
        materials[i] = kept.materials[i];
        textureFiles[i] = kept.textureFiles[i];
        if (kept.textured[i])
            hr = Recreate(device, kept.textures[i], &textures[i]);
    }
    if (FAILED(hr))
    {
        for (DWORD i = 0; textures && i < count; ++i)
            ReleaseAndNull(textures[i]);
        delete[] textureFiles;
        delete[] textures;
        delete[] materials;
        source->Release();
        return hr;
    }
    mesh.sourceMesh = source;
    mesh.materialCount = count;
    mesh.materials = materials;
    mesh.textures = textures;
    mesh.textureFiles = textureFiles;
    CopyBoundedString(mesh.filePath, kept.filePath, kPathSize);
    return S_OK;
}
// Drops what was kept of a file that has just been loaded anew.
template <typename T> void Forget(std::vector<T>& kept, const char* fileName)
{
    for (size_t k = kept.size(); k-- > 0;)
        if (!std::strcmp(kept[k].fileName, fileName))
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(k));
}

// Drops the entries whose objects were never copied: they go with the device.
template <typename T> void DropPending(std::vector<T>& kept)
{
    for (size_t k = kept.size(); k-- > 0;)
        if (kept[k].pending)
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(k));
}
} // namespace

struct CMediaCache::Entries
{
    std::vector<KeptTexture> textures;
    std::vector<KeptMesh> meshes;
};

CMediaCache::CMediaCache() : entries(new (std::nothrow) Entries) {}

CMediaCache::~CMediaCache() = default;

void CMediaCache::Clear()
{
    if (entries)
    {
        entries->textures.clear();
        entries->meshes.clear();
    }
}

HRESULT CMediaCache::CreateTexture(IDirect3DDevice9* device, const char* fileName,
                                   IDirect3DTexture9** texture)
{
    const DeviceKind kind = KindOf(device);
    if (entries)
    {
        for (const KeptTexture& kept : entries->textures)
            if (!kept.pending && !std::strcmp(kept.fileName, fileName) &&
                SameKind(kept.kind, kind) && Unchanged(kept.stamp) &&
                SUCCEEDED(Recreate(device, kept.image, texture)))
            {
                ++reused;
                return S_OK;
            }
    }

    const FileStamp stamp = StampOf(fileName);
    const HRESULT hr = CreateCheckedTextureFromFile(device, fileName, texture);
    if (FAILED(hr) || !entries)
        return hr;
    try
    {
        KeptTexture kept;
        CopyBoundedString(kept.fileName, fileName, kPathSize);
        kept.kind = kind;
        kept.stamp = stamp;
        kept.pending = texture;
        Forget(entries->textures, fileName);
        entries->textures.push_back(std::move(kept));
    }
    catch (const std::bad_alloc&)
    {
        // Kept or not, the texture itself is made.
    }
    return hr;
}

HRESULT CMediaCache::LoadMesh(IDirect3DDevice9* device, CFileMesh& mesh, const char* fileName)
{
    const DeviceKind kind = KindOf(device);
    if (entries && !mesh.SourceMesh())
    {
        for (const KeptMesh& kept : entries->meshes)
            if (!kept.pending && !std::strcmp(kept.fileName, fileName) &&
                SameKind(kept.kind, kind) && StillValid(kept.stamps) &&
                SUCCEEDED(Rebuild(device, kept, mesh)))
            {
                ++reused;
                return S_OK;
            }
    }

    const HRESULT hr = mesh.Load(device, fileName);
    if (FAILED(hr) || !entries)
        return hr;
    try
    {
        // The files the load read, the mesh's and the texture files its
        // materials name, stamped as they were loaded.
        KeptMesh kept;
        CopyBoundedString(kept.fileName, fileName, kPathSize);
        kept.kind = kind;
        kept.stamps.push_back(StampOf(mesh.filePath));
        for (DWORD i = 0; mesh.textureFiles && i < mesh.materialCount; ++i)
            if (mesh.textureFiles[i].name[0])
                kept.stamps.push_back(StampOf(mesh.textureFiles[i].path));
        kept.pending = &mesh;
        Forget(entries->meshes, fileName);
        entries->meshes.push_back(std::move(kept));
    }
    catch (const std::bad_alloc&)
    {
        // Kept or not, the mesh itself is loaded.
    }
    return hr;
}

void CMediaCache::KeepLoaded()
{
    if (!entries)
        return;
    try
    {
        for (size_t k = entries->textures.size(); k-- > 0;)
        {
            KeptTexture& kept = entries->textures[k];
            if (!kept.pending)
                continue;
            IDirect3DTexture9* texture = *kept.pending;
            kept.pending = nullptr;
            if (!texture || FAILED(Capture(texture, kept.image)))
                entries->textures.erase(entries->textures.begin() + static_cast<std::ptrdiff_t>(k));
        }
        for (size_t k = entries->meshes.size(); k-- > 0;)
        {
            KeptMesh& kept = entries->meshes[k];
            if (!kept.pending)
                continue;
            CFileMesh* mesh = kept.pending;
            kept.pending = nullptr;
            if (FAILED(Capture(*mesh, kept)))
                entries->meshes.erase(entries->meshes.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    catch (const std::bad_alloc&)
    {
        Clear();
    }
}

void CMediaCache::DropLoaded()
{
    if (!entries)
        return;
    DropPending(entries->textures);
    DropPending(entries->meshes);
}
