// CMediaCache: a second load on the same kind of device rebuilds textures
// and meshes from memory, equal to what the files give; a file that changed,
// a texture a mesh names that changed, or another device type loads from the
// files again, also when the change kept the file's size and last-write
// time; failures are the loader's own.
#include "demo/MediaCache.h"
#include "tests/support/TestDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <new>

// Every allocation through operator new fails while this is set: a copy that
// cannot get its storage must leave no level or buffer locked.
namespace
{
bool failAllocations = false;
}

void* operator new(std::size_t size)
{
    void* block = failAllocations ? nullptr : HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void operator delete(void* block) noexcept
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

void operator delete(void* block, std::size_t) noexcept
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

namespace
{
std::vector<BYTE> TextureBytes(IDirect3DTexture9* texture)
{
    std::vector<BYTE> bytes;
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level)
    {
        D3DSURFACE_DESC desc = {};
        D3DLOCKED_RECT locked = {};
        texture->GetLevelDesc(level, &desc);
        if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
            return {};
        for (UINT row = 0; row < desc.Height; ++row)
        {
            const BYTE* line = static_cast<const BYTE*>(locked.pBits) + row * locked.Pitch;
            bytes.insert(bytes.end(), line, line + desc.Width * 4);
        }
        texture->UnlockRect(level);
    }
    return bytes;
}

struct MeshSnapshot
{
    std::vector<BYTE> vertices;
    std::vector<BYTE> indices;
    std::vector<DWORD> attributes;
    std::vector<D3DXATTRIBUTERANGE> table;
    DWORD options = 0;
    std::vector<D3DMATERIAL9> materials;
    std::vector<std::vector<BYTE>> textures;
};

MeshSnapshot Snapshot(CFileMesh& mesh)
{
    MeshSnapshot s;
    ID3DXMesh* source = mesh.SourceMesh();
    if (!source)
        return s;
    s.options = source->GetOptions();
    void* data = nullptr;
    if (SUCCEEDED(source->LockVertexBuffer(D3DLOCK_READONLY, &data)))
    {
        const BYTE* p = static_cast<const BYTE*>(data);
        s.vertices.assign(p, p + source->GetNumVertices() * source->GetNumBytesPerVertex());
        source->UnlockVertexBuffer();
    }
    if (SUCCEEDED(source->LockIndexBuffer(D3DLOCK_READONLY, &data)))
    {
        const BYTE* p = static_cast<const BYTE*>(data);
        s.indices.assign(p, p + source->GetNumFaces() * 3 * ((s.options & D3DXMESH_32BIT) ? 4 : 2));
        source->UnlockIndexBuffer();
    }
    DWORD* attributes = nullptr;
    if (SUCCEEDED(source->LockAttributeBuffer(D3DLOCK_READONLY, &attributes)))
    {
        s.attributes.assign(attributes, attributes + source->GetNumFaces());
        source->UnlockAttributeBuffer();
    }
    DWORD ranges = 0;
    source->GetAttributeTable(nullptr, &ranges);
    s.table.resize(ranges);
    source->GetAttributeTable(s.table.data(), &ranges);
    for (DWORD i = 0; i < mesh.materialCount; ++i)
    {
        s.materials.push_back(mesh.materials[i]);
        s.textures.push_back(mesh.textures[i] ? TextureBytes(mesh.textures[i])
                                              : std::vector<BYTE>());
    }
    return s;
}

void ExpectSameMesh(const MeshSnapshot& a, const MeshSnapshot& b)
{
    EXPECT_EQ(a.options, b.options);
    EXPECT_TRUE(a.vertices == b.vertices);
    EXPECT_TRUE(a.indices == b.indices);
    EXPECT_TRUE(a.attributes == b.attributes);
    ASSERT_EQ(a.table.size(), b.table.size());
    EXPECT_EQ(0, std::memcmp(a.table.data(), b.table.data(),
                             a.table.size() * sizeof(D3DXATTRIBUTERANGE)));
    ASSERT_EQ(a.materials.size(), b.materials.size());
    EXPECT_EQ(0, std::memcmp(a.materials.data(), b.materials.data(),
                             a.materials.size() * sizeof(D3DMATERIAL9)));
    EXPECT_TRUE(a.textures == b.textures);
}

bool CopyFromRunFolder(const char* name)
{
    const std::string from = std::string(PARALLAX_RUN_DIR) + "/" + name;
    return CopyFileA(from.c_str(), name, FALSE) != 0;
}

// Writes a file anew with the contents of another of another size, as an
// editor would: a new size and a new last-write time.
void Rewrite(const char* target, const char* source)
{
    const std::string from = std::string(PARALLAX_RUN_DIR) + "/" + source;
    FILE* in = std::fopen(from.c_str(), "rb");
    ASSERT_NE(nullptr, in) << source;
    std::vector<char> bytes;
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(in);
    FILE* out = std::fopen(target, "wb");
    ASSERT_NE(nullptr, out) << target;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

std::string FileBytes(const char* name)
{
    std::string bytes;
    FILE* in = std::fopen(name, "rb");
    if (!in)
        return bytes;
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes.append(chunk, got);
    std::fclose(in);
    return bytes;
}

// Writes other bytes of the same size into a file and gives it back its
// last-write time: what a copy that keeps times (an archive unpacked, a
// backup restored, an editor that saves in place quickly enough) leaves.
void ReplaceKeepingSizeAndTime(const char* target, const std::string& bytes)
{
    WIN32_FILE_ATTRIBUTE_DATA before = {};
    ASSERT_TRUE(GetFileAttributesExA(target, GetFileExInfoStandard, &before)) << target;
    ASSERT_EQ(static_cast<size_t>(before.nFileSizeLow), bytes.size()) << target;
    ASSERT_NE(FileBytes(target), bytes) << target;
    FILE* out = std::fopen(target, "wb");
    ASSERT_NE(nullptr, out) << target;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    HANDLE file = CreateFileA(target, FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << target;
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &before.ftLastWriteTime));
    CloseHandle(file);
    WIN32_FILE_ATTRIBUTE_DATA after = {};
    ASSERT_TRUE(GetFileAttributesExA(target, GetFileExInfoStandard, &after));
    ASSERT_EQ(before.nFileSizeLow, after.nFileSizeLow);
    ASSERT_EQ(0, CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime));
}

// The mesh file with its first vertex moved, the rest byte for byte the same:
// in the binary form the first float of the first float list (the
// positions), in the text form the first position written out.
std::string MeshWithFirstVertexMoved(const char* name)
{
    std::string bytes = FileBytes(name);
    if (bytes.compare(8, 4, "txt ") == 0)
    {
        static const char kFirst[] = "\n 0.0;0.0;0.0;,";
        static const char kMoved[] = "\n 0.5;0.5;0.0;,";
        const size_t at = bytes.find(kFirst);
        if (at == std::string::npos)
            return std::string();
        bytes.replace(at, sizeof kFirst - 1, kMoved);
        return bytes;
    }
    size_t at = 16;
    while (at + 6 <= bytes.size())
    {
        WORD token = 0;
        DWORD count = 0;
        std::memcpy(&token, bytes.data() + at, 2);
        at += 2;
        if (token == 10 || token == 11)
            continue;
        std::memcpy(&count, bytes.data() + at, 4);
        if (token == 7 && count > 0)
        {
            float x = 0.0f;
            std::memcpy(&x, bytes.data() + at + 4, 4);
            x += 0.25f;
            std::memcpy(&bytes[at + 4], &x, 4);
            return bytes;
        }
        if (token == 1 || token == 2)
            at += 4 + count + (token == 2 ? 2 : 0);
        else if (token == 6)
            at += 4 + static_cast<size_t>(count) * 4;
        else
            break;
    }
    return std::string(); // no positions found: the test's own fault
}

// A DDS file with every byte after its header inverted: the same size and
// format, other pixels.
std::string DdsWithPixelsInverted(const char* name)
{
    const size_t kHeader = 128;
    std::string bytes = FileBytes(name);
    for (size_t at = kHeader; at < bytes.size(); ++at)
        bytes[at] = static_cast<char>(~bytes[at]);
    return bytes;
}

class MediaCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetCurrentDirectoryA(MAX_PATH, previousFolder);
        // A folder of each test's own: ctest runs the cases side by side.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string folder = std::string("cache-") + test->test_suite_name() + "-" + test->name();
        for (char& c : folder)
            if (c == '/')
                c = '-';
        CreateDirectoryA(folder.c_str(), nullptr);
        ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
        for (const char* name : {"height.bmp", "normal.bmp", "t-pot.x", "map.x", "brick-red.dds",
                                 "brick-slate.dds", "brick-sand.dds", "ground.dds"})
            ASSERT_TRUE(CopyFromRunFolder(name)) << name;
        ASSERT_EQ(S_OK, testDevice.Open());
    }

    void TearDown() override
    {
        testDevice.Close();
        SetCurrentDirectoryA(previousFolder);
    }

    IDirect3DDevice9* Device() const { return testDevice.Device(); }

    char previousFolder[MAX_PATH] = "";
    CTestDevice testDevice;
    CMediaCache cache;
};

TEST_F(MediaCache, RebuildsATextureEqualToTheFilesFromMemory)
{
    IDirect3DTexture9* fromFile = nullptr;
    IDirect3DTexture9* fromMemory = nullptr;
    ASSERT_EQ(S_OK, cache.CreateTexture(Device(), "height.bmp", &fromFile));
    cache.KeepLoaded();
    ASSERT_EQ(S_OK, cache.CreateTexture(Device(), "height.bmp", &fromMemory));
    EXPECT_EQ(1, cache.ReusedLoads());
    ASSERT_NE(fromFile, fromMemory);
    D3DSURFACE_DESC a = {}, b = {};
    fromFile->GetLevelDesc(0, &a);
    fromMemory->GetLevelDesc(0, &b);
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
    EXPECT_EQ(fromFile->GetLevelCount(), fromMemory->GetLevelCount());
    EXPECT_TRUE(TextureBytes(fromFile) == TextureBytes(fromMemory));
    fromFile->Release();
    fromMemory->Release();
}

TEST_F(MediaCache, LoadsAChangedTextureFileAnew)
{
    IDirect3DTexture9* first = nullptr;
    ASSERT_EQ(S_OK, cache.CreateTexture(Device(), "height.bmp", &first));
    cache.KeepLoaded();
    first->Release();
    Rewrite("height.bmp", "ground.dds");
    IDirect3DTexture9* second = nullptr;
    ASSERT_EQ(S_OK, cache.CreateTexture(Device(), "height.bmp", &second));
    EXPECT_EQ(0, cache.ReusedLoads());
    cache.KeepLoaded();
    IDirect3DTexture9* third = nullptr;
    ASSERT_EQ(S_OK, cache.CreateTexture(Device(), "height.bmp", &third));
    EXPECT_EQ(1, cache.ReusedLoads());
    // The new file's contents, not the old ones.
    IDirect3DTexture9* direct = nullptr;
    ASSERT_EQ(S_OK, D3DXCreateTextureFromFileA(Device(), "height.bmp", &direct));
    EXPECT_TRUE(TextureBytes(direct) == TextureBytes(second));
    EXPECT_TRUE(TextureBytes(direct) == TextureBytes(third));
    direct->Release();
    second->Release();
    third->Release();
}

// The two bitmaps have the same size; a texture file swapped for the other
// with its time kept is another texture all the same.
TEST_F(MediaCache, LoadsATextureFileAnewWhoseBytesChangedButNotItsSizeOrTime)
{
    IDirect3DTexture9* first = nullptr;
    ASSERT_EQ(S_OK, cache.CreateTexture(Device(), "height.bmp", &first));
    cache.KeepLoaded();
    const std::vector<BYTE> old = TextureBytes(first);
    first->Release();
    ReplaceKeepingSizeAndTime("height.bmp", FileBytes("normal.bmp"));

    IDirect3DTexture9* second = nullptr;
    ASSERT_EQ(S_OK, cache.CreateTexture(Device(), "height.bmp", &second));
    EXPECT_EQ(0, cache.ReusedLoads());
    IDirect3DTexture9* direct = nullptr;
    ASSERT_EQ(S_OK, D3DXCreateTextureFromFileA(Device(), "height.bmp", &direct));
    EXPECT_TRUE(TextureBytes(direct) == TextureBytes(second));
    EXPECT_FALSE(old == TextureBytes(second));
    direct->Release();
    second->Release();
}

// A copy whose storage cannot be had keeps nothing and leaves the texture
// as it was: unlocked, so that it can be locked again.
TEST_F(MediaCache, AFailedCopyLeavesNoLevelLocked)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(S_OK, cache.CreateTexture(Device(), "height.bmp", &texture));
    failAllocations = true;
    cache.KeepLoaded();
    failAllocations = false;
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level)
    {
        D3DLOCKED_RECT locked = {};
        EXPECT_EQ(S_OK, texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)) << level;
        texture->UnlockRect(level);
    }
    texture->Release();
    IDirect3DTexture9* again = nullptr;
    ASSERT_EQ(S_OK, cache.CreateTexture(Device(), "height.bmp", &again));
    EXPECT_EQ(0, cache.ReusedLoads());
    again->Release();
}

// What was loaded and then dropped is not copied by a later KeepLoaded,
// even while its objects still stand: the next load reads the files.
TEST_F(MediaCache, DropsWhatWasLoadedWithoutCopyingIt)
{
    IDirect3DTexture9* texture = nullptr;
    CFileMesh mesh("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.CreateTexture(Device(), "height.bmp", &texture));
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), mesh, "t-pot.x"));
    cache.DropLoaded();
    cache.KeepLoaded();
    IDirect3DTexture9* again = nullptr;
    CFileMesh meshAgain("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.CreateTexture(Device(), "height.bmp", &again));
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), meshAgain, "t-pot.x"));
    EXPECT_EQ(0, cache.ReusedLoads());
    texture->Release();
    again->Release();
}

TEST_F(MediaCache, PassesTheLoadersFailureOnAndKeepsNothing)
{
    IDirect3DTexture9* texture = nullptr;
    const HRESULT direct = D3DXCreateTextureFromFileA(Device(), "no-such-file.bmp", &texture);
    ASSERT_TRUE(FAILED(direct));
    EXPECT_EQ(direct, cache.CreateTexture(Device(), "no-such-file.bmp", &texture));
    EXPECT_EQ(direct, cache.CreateTexture(Device(), "no-such-file.bmp", &texture));
    EXPECT_EQ(0, cache.ReusedLoads());

    CFileMesh mesh("CD3DFile_Mesh");
    CFileMesh reference("CD3DFile_Mesh");
    EXPECT_EQ(reference.Load(Device(), "no-such-file.x"),
              cache.LoadMesh(Device(), mesh, "no-such-file.x"));
    EXPECT_EQ(nullptr, mesh.SourceMesh());
    EXPECT_EQ(0, cache.ReusedLoads());
}

struct MeshCase
{
    const char* name;
    const char* file;
    const char* texture;         // a texture its materials name
    const char* sameSizeTexture; // another texture of that size, or null
};

void PrintTo(const MeshCase& c, std::ostream* out)
{
    *out << c.name;
}

class MediaCacheMesh : public MediaCache, public ::testing::WithParamInterface<MeshCase>
{
protected:
    void SetUp() override
    {
        MediaCache::SetUp();
        if (!std::strcmp(GetParam().file, "text-ground.x"))
            WriteTextGround();
    }

    // A text X file of one textured quad, for the cache's reading of the
    // texture names in the text form.
    static void WriteTextGround()
    {
        static const char kText[] = R"(xof 0303txt 0032
Mesh quad {
 4;
 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
 2;
 3;0,2,1;, 3;0,3,2;;
 MeshTextureCoords { 4; 0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;; }
 MeshMaterialList {
  1; 2; 0, 0;
  Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "ground.dds"; } }
 }
}
)";
        FILE* file = std::fopen("text-ground.x", "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(kText, 1, sizeof kText - 1, file);
        std::fclose(file);
    }
};

TEST_P(MediaCacheMesh, RebuildsTheMeshAsItsLoadMadeIt)
{
    CFileMesh first("CD3DFile_Mesh");
    CFileMesh second("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), first, GetParam().file));
    cache.KeepLoaded();
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), second, GetParam().file));
    EXPECT_EQ(1, cache.ReusedLoads());
    ExpectSameMesh(Snapshot(first), Snapshot(second));
    // What was rebuilt is drawable as a loaded mesh is.
    EXPECT_EQ(S_OK, second.CreateDrawMesh(Device()));
    EXPECT_EQ(S_OK, second.Draw(Device(), true, true));
}

TEST_P(MediaCacheMesh, LoadsAnewWhenATextureItNamesChanged)
{
    CFileMesh first("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), first, GetParam().file));
    cache.KeepLoaded();
    Rewrite(GetParam().texture,
            std::strcmp(GetParam().texture, "ground.dds") ? "ground.dds" : "brick-sand.dds");
    CFileMesh second("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), second, GetParam().file));
    EXPECT_EQ(0, cache.ReusedLoads());
    CFileMesh direct("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, direct.Load(Device(), GetParam().file));
    ExpectSameMesh(Snapshot(direct), Snapshot(second));
}

TEST_P(MediaCacheMesh, LoadsAnewWhenTheMeshFileChanged)
{
    CFileMesh first("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), first, GetParam().file));
    cache.KeepLoaded();
    Rewrite(GetParam().file, std::strcmp(GetParam().file, "map.x") ? "map.x" : "t-pot.x");
    CFileMesh second("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), second, GetParam().file));
    EXPECT_EQ(0, cache.ReusedLoads());
}

// The three brick textures have the same size: one swapped for another with
// its time kept must not leave the teapot in the old bricks.
TEST_P(MediaCacheMesh, LoadsAnewWhenATextureItNamesChangedButNotItsSizeOrTime)
{
    CFileMesh first("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), first, GetParam().file));
    cache.KeepLoaded();
    const MeshSnapshot old = Snapshot(first);
    ReplaceKeepingSizeAndTime(GetParam().texture, GetParam().sameSizeTexture
                                                      ? FileBytes(GetParam().sameSizeTexture)
                                                      : DdsWithPixelsInverted(GetParam().texture));
    CFileMesh second("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), second, GetParam().file));
    EXPECT_EQ(0, cache.ReusedLoads());
    CFileMesh direct("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, direct.Load(Device(), GetParam().file));
    ExpectSameMesh(Snapshot(direct), Snapshot(second));
    EXPECT_FALSE(old.textures == Snapshot(second).textures);
}

TEST_P(MediaCacheMesh, LoadsAnewWhenTheMeshFileChangedButNotItsSizeOrTime)
{
    CFileMesh first("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), first, GetParam().file));
    cache.KeepLoaded();
    const MeshSnapshot old = Snapshot(first);
    ReplaceKeepingSizeAndTime(GetParam().file, MeshWithFirstVertexMoved(GetParam().file));
    CFileMesh second("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), second, GetParam().file));
    EXPECT_EQ(0, cache.ReusedLoads());
    CFileMesh direct("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, direct.Load(Device(), GetParam().file));
    ExpectSameMesh(Snapshot(direct), Snapshot(second));
    EXPECT_FALSE(old.vertices == Snapshot(second).vertices);
}

TEST_P(MediaCacheMesh, LoadsAnewOnAnotherDeviceType)
{
    CFileMesh first("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), first, GetParam().file));
    cache.KeepLoaded();
    D3DPRESENT_PARAMETERS params = {};
    params.Windowed = TRUE;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = testDevice.Window();
    IDirect3DDevice9* reference = nullptr;
    ASSERT_EQ(S_OK, testDevice.Direct3D()->CreateDevice(
                        D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, testDevice.Window(),
                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &reference));
    {
        CFileMesh second("CD3DFile_Mesh");
        ASSERT_EQ(S_OK, cache.LoadMesh(reference, second, GetParam().file));
        EXPECT_EQ(0, cache.ReusedLoads());
    }
    reference->Release();
}

TEST_P(MediaCacheMesh, KeepsNothingUntilAskedTo)
{
    CFileMesh first("CD3DFile_Mesh");
    CFileMesh second("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), first, GetParam().file));
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), second, GetParam().file));
    EXPECT_EQ(0, cache.ReusedLoads());
}

// A texture changed while the mesh was in use: what was loaded is older than
// the file, so the next load must read the file.
TEST_P(MediaCacheMesh, LoadsAnewWhenATextureChangedBeforeItWasKept)
{
    CFileMesh first("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), first, GetParam().file));
    Rewrite(GetParam().texture,
            std::strcmp(GetParam().texture, "ground.dds") ? "ground.dds" : "brick-sand.dds");
    cache.KeepLoaded();
    CFileMesh second("CD3DFile_Mesh");
    ASSERT_EQ(S_OK, cache.LoadMesh(Device(), second, GetParam().file));
    EXPECT_EQ(0, cache.ReusedLoads());
}

INSTANTIATE_TEST_SUITE_P(
    Files, MediaCacheMesh,
    testing::Values(MeshCase{"BinaryTeapot", "t-pot.x", "brick-slate.dds", "brick-sand.dds"},
                    MeshCase{"BinaryGround", "map.x", "ground.dds", nullptr},
                    MeshCase{"TextQuad", "text-ground.x", "ground.dds", nullptr}),
    [](const testing::TestParamInfo<MeshCase>& info) { return std::string(info.param.name); });
} // namespace
