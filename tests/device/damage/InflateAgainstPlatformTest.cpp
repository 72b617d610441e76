// Our inflater against the platform's own reading of the same compressed X
// files: our inflater gives back the plain file, and wherever
// D3DXLoadMeshFromXInMemory reads the compressed bytes it builds the same
// mesh as from that plain file. The files come in chunks that look back into
// the body before them (the cabinet format's MSZIP: the last 32 KiB of all
// output) and in chunks that stand alone.
#include "xfile/XFileInflate.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExactCopy.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XFileWriter.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// What a mesh load gives: its result, and the bytes of every buffer.
struct LoadedMesh
{
    HRESULT result = E_FAIL;
    DWORD faces = 0;
    DWORD vertices = 0;
    DWORD fvf = 0;
    DWORD materials = 0;
    std::string vertexBytes;
    std::string indexBytes;
    std::string attributes;
};

std::string Locked(ID3DXMesh* mesh, int which, size_t size)
{
    void* data = nullptr;
    HRESULT hr = which == 0   ? mesh->LockVertexBuffer(D3DLOCK_READONLY, &data)
                 : which == 1 ? mesh->LockIndexBuffer(D3DLOCK_READONLY, &data)
                              : mesh->LockAttributeBuffer(D3DLOCK_READONLY,
                                                          reinterpret_cast<DWORD**>(&data));
    if (FAILED(hr))
        return "(no lock)";
    std::string bytes(static_cast<const char*>(data), size);
    if (which == 0)
        mesh->UnlockVertexBuffer();
    else if (which == 1)
        mesh->UnlockIndexBuffer();
    else
        mesh->UnlockAttributeBuffer();
    return bytes;
}

LoadedMesh LoadInMemory(IDirect3DDevice9* device, const std::string& file)
{
    LoadedMesh loaded;
    const CExactCopy bytes(file);
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    loaded.result = D3DXLoadMeshFromXInMemory(bytes.Data(), static_cast<DWORD>(bytes.Size()),
                                              D3DXMESH_SYSTEMMEM, device, nullptr, &materials,
                                              nullptr, &loaded.materials, &mesh);
    if (FAILED(loaded.result))
        return loaded;
    loaded.faces = mesh->GetNumFaces();
    loaded.vertices = mesh->GetNumVertices();
    loaded.fvf = mesh->GetFVF();
    const DWORD stride = mesh->GetNumBytesPerVertex();
    const size_t indexSize = (mesh->GetOptions() & D3DXMESH_32BIT) ? 4 : 2;
    loaded.vertexBytes = Locked(mesh, 0, size_t(stride) * loaded.vertices);
    loaded.indexBytes = Locked(mesh, 1, indexSize * 3 * loaded.faces);
    loaded.attributes = Locked(mesh, 2, 4u * loaded.faces);
    mesh->Release();
    if (materials)
        materials->Release();
    return loaded;
}

std::string OurInflate(const std::string& compressed, std::string& fault)
{
    const CExactCopy input(compressed);
    char text[160] = "";
    size_t size = 0;
    if (!ReadInflatedSize(input.Data(), input.Size(), size, text, sizeof(text)))
    {
        fault = text;
        return "";
    }
    std::vector<uint8_t> output(size);
    if (!InflateXFile(input.Data(), input.Size(), output.data(), size, text, sizeof(text)))
    {
        fault = text;
        return "";
    }
    return std::string(output.begin(), output.end());
}

struct InflateCase
{
    const char* name;
    const char* file; // in the run folder, or "" for the text quad
    size_t chunk;
    XChunkHistory history;
    // Whether the platform reads the compressed bytes at all. Its reader
    // looks back only into a whole 32 KiB chunk before, as every chunk but
    // the last of a cabinet's MSZIP is; smaller chunks that look back it
    // fails (Wine 8: E_FAIL).
    bool platformReads;
};

void PrintTo(const InflateCase& entry, std::ostream* out)
{
    *out << entry.name;
}

const InflateCase kInflateCases[] = {
    {"teapot in chunks of 32 KiB", "t-pot.x", 32768, XChunkHistory::Body, true},
    {"teapot in chunks of 32 KiB alone", "t-pot.x", 32768, XChunkHistory::None, true},
    {"teapot in chunks of 1000 that look back", "t-pot.x", 1000, XChunkHistory::Body, false},
    {"teapot in chunks of 1000 alone", "t-pot.x", 1000, XChunkHistory::None, true},
    {"ground in chunks of 32 KiB", "map.x", 32768, XChunkHistory::Body, true},
    {"ground in chunks of 500 that look back", "map.x", 500, XChunkHistory::Body, false},
    {"ground in chunks of 500 alone", "map.x", 500, XChunkHistory::None, true},
    {"text quad in chunks of 100 that look back", "", 100, XChunkHistory::Body, false},
    {"text quad in chunks of 100 alone", "", 100, XChunkHistory::None, true},
};

class InflateAgainstPlatform : public testing::TestWithParam<InflateCase>
{
protected:
    void SetUp() override { ASSERT_EQ(device.Open(), S_OK); }
    CTestDevice device;
};

TEST_P(InflateAgainstPlatform, OurInflatedFileReadsAsThePlatformReadsTheCompressedOne)
{
    const InflateCase& entry = GetParam();
    std::string plain;
    if (entry.file[0])
    {
        const std::vector<uint8_t> bytes =
            ReadFileBytes(std::string(PARALLAX_RUN_DIR) + "/" + entry.file);
        ASSERT_FALSE(bytes.empty()) << entry.file;
        plain.assign(bytes.begin(), bytes.end());
    }
    else
    {
        plain = TextXQuad("ground.dds");
    }
    const std::string compressed = CompressXFile(plain, entry.chunk, entry.history);
    std::string fault;
    const std::string ours = OurInflate(compressed, fault);
    ASSERT_EQ(fault, "");
    EXPECT_EQ(ours, plain);

    // What we inflate is the plain file; where the platform reads the
    // compressed bytes, it reads the mesh the plain file gives, to the byte.
    const LoadedMesh fromPlain = LoadInMemory(device.Device(), plain);
    const LoadedMesh fromCompressed = LoadInMemory(device.Device(), compressed);
    ASSERT_EQ(fromPlain.result, S_OK);
    std::printf("the platform's reading of the compressed file: 0x%08lX\n",
                static_cast<unsigned long>(fromCompressed.result));
    if (entry.platformReads)
    {
        ASSERT_EQ(fromCompressed.result, S_OK);
    }
    if (FAILED(fromCompressed.result))
        return;
    EXPECT_EQ(fromCompressed.faces, fromPlain.faces);
    EXPECT_EQ(fromCompressed.vertices, fromPlain.vertices);
    EXPECT_EQ(fromCompressed.fvf, fromPlain.fvf);
    EXPECT_EQ(fromCompressed.materials, fromPlain.materials);
    EXPECT_TRUE(fromCompressed.vertexBytes == fromPlain.vertexBytes);
    EXPECT_TRUE(fromCompressed.indexBytes == fromPlain.indexBytes);
    EXPECT_TRUE(fromCompressed.attributes == fromPlain.attributes);
}

std::string InflateCaseName(const testing::TestParamInfo<InflateCase>& info)
{
    return CaseNameFromWords(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(File, InflateAgainstPlatform, testing::ValuesIn(kInflateCases),
                         InflateCaseName);
} // namespace
