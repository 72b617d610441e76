// Our X reader's mesh against the platform loader's for the same file: the
// run folder's meshes, the teapot in the text form, with 64-bit floats and
// compressed, and the shapes of file the other tests load. The buffers our
// reader builds are the loader's (layout, vertex bytes, indices, attribute
// ids, adjacency, materials and texture names), and CFileMesh::Load gives
// what the loader's mesh gave after the load's own optimisation: nothing
// after the load changes.
#include "mesh/FileMesh.h"
#include "mesh/MeshFaceOrder.h"
#include "mesh/XFileMesh.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
std::string RunFile(const char* name)
{
    return ReadFileText(std::string(PARALLAX_RUN_DIR) + "/" + name);
}

struct MeshContents
{
    // The layout, then the buffers and the attribute table.
    DWORD fvf = 0, options = 0, vertexCount = 0;
    std::vector<BYTE> vertices;
    std::vector<uint32_t> indices, attributes;
    std::vector<D3DXATTRIBUTERANGE> ranges;
};

void ReadContents(ID3DXMesh* mesh, MeshContents& out)
{
    out.fvf = mesh->GetFVF();
    out.options = mesh->GetOptions();
    out.vertexCount = mesh->GetNumVertices();
    const DWORD faces = mesh->GetNumFaces();
    void* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
    const BYTE* bytes = static_cast<const BYTE*>(data);
    out.vertices.assign(bytes, bytes + out.vertexCount * mesh->GetNumBytesPerVertex());
    mesh->UnlockVertexBuffer();
    ASSERT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data), S_OK);
    for (DWORD k = 0; k < faces * 3; ++k)
        out.indices.push_back((out.options & D3DXMESH_32BIT) ? static_cast<const uint32_t*>(data)[k]
                                                             : static_cast<const WORD*>(data)[k]);
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), S_OK);
    out.attributes.assign(attributes, attributes + faces);
    mesh->UnlockAttributeBuffer();
    DWORD ranges = 0;
    ASSERT_EQ(mesh->GetAttributeTable(nullptr, &ranges), S_OK);
    out.ranges.resize(ranges);
    if (ranges > 0)
    {
        ASSERT_EQ(mesh->GetAttributeTable(out.ranges.data(), &ranges), S_OK);
    }
}

void ExpectSameContents(const MeshContents& ours, const MeshContents& theirs, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(ours.fvf, theirs.fvf);
    EXPECT_EQ(ours.options, theirs.options);
    EXPECT_EQ(ours.vertexCount, theirs.vertexCount);
    EXPECT_TRUE(ours.vertices == theirs.vertices) << "vertex buffer bytes differ";
    EXPECT_EQ(ours.indices, theirs.indices);
    EXPECT_EQ(ours.attributes, theirs.attributes);
    EXPECT_TRUE(
        ours.ranges.size() == theirs.ranges.size() &&
        (ours.ranges.empty() || std::memcmp(ours.ranges.data(), theirs.ranges.data(),
                                            ours.ranges.size() * sizeof(ours.ranges[0])) == 0))
        << "attribute tables differ";
}

struct MatchCase
{
    const char* name;
    std::function<std::string()> file;
    // The bytes the platform's loader reads for the same mesh: the file
    // itself, or its binary form where the loader misreads the file's own.
    std::function<std::string()> reference;
    // Whether the loader's adjacency is the one to match: where a face has
    // two neighbours across one edge, it keeps another than the first.
    bool loaderAdjacency = true;
};

void PrintTo(const MatchCase& match, std::ostream* out)
{
    *out << match.name;
}

// One quad whose vertex 0 and 2 take another normal in the second face.
const char kSplitNormals[] = R"(xof 0303txt 0032
Mesh split {
 4;
 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
 2;
 3;0,1,2;, 3;0,2,3;;
 MeshNormals {
  2;
  0.0;0.0;1.0;, 0.0;0.0;-1.0;;
  2;
  3;0,0,0;, 3;1,1,1;;
 }
}
)";

// A pentagon and a triangle without materials: a fan of three triangles and
// the platform's one grey material.
const char kPolygon[] = R"(xof 0303txt 0032
Mesh polygon {
 5;
 0.0;0.0;0.0;, 1.0;0.0;0.0;, 2.0;1.0;0.0;, 1.0;2.0;0.0;, 0.0;1.0;0.0;;
 2;
 5;0,1,2,3,4;, 3;0,2,4;;
}
)";

// A material defined once at the top and named by reference, as exporters
// share materials.
const char kReferencedMaterial[] = R"(xof 0303txt 0032
Material Shared {
 0.0;0.0;1.0;1.0;;
 3.0;
 0.25;0.5;0.75;;
 0.0;0.0;0.0;;
 TextureFilename { "shared.dds"; }
}
Mesh a {
 3;
 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;
 1;
 3;0,1,2;;
 MeshMaterialList { 1; 1; 0;; { Shared } }
}
)";

std::vector<MatchCase> MatchCases()
{
    auto teapot = [] { return RunFile("t-pot.x"); };
    auto ground = [] { return RunFile("map.x"); };
    auto text = [](const char* source) { return [source] { return std::string(source); }; };
    return {
        {"RunTeapot", teapot, teapot},
        {"RunGround", ground, ground},
        {"TeapotText", [teapot] { return AsText(teapot()); }, teapot},
        {"TeapotDoubles", [teapot] { return WithDoubles(teapot()); }, teapot},
        {"TeapotCompressed", [teapot] { return CompressXFile(teapot()); }, teapot},
        {"GroundText", [ground] { return AsText(ground()); }, ground},
        {"GroundCompressedSmallChunks", [ground] { return CompressXFile(ground(), 4096); }, ground},
        {"QuadBinary", [] { return BinaryXQuad("quad.dds"); },
         [] { return BinaryXQuad("quad.dds"); }},
        {"QuadText", [] { return TextXQuad("quad.dds"); }, [] { return TextXQuad("quad.dds"); }},
        {"SplitNormals", text(kSplitNormals), text(kSplitNormals)},
        {"PolygonWithoutMaterials", text(kPolygon), text(kPolygon), false},
        {"ReferencedMaterial", text(kReferencedMaterial), text(kReferencedMaterial)},
    };
}

class PlatformMatch : public testing::TestWithParam<MatchCase>
{
protected:
    void SetUp() override { ASSERT_EQ(testDevice.Open(), S_OK); }
    void TearDown() override
    {
        ReleaseAndNull(reference);
        ReleaseAndNull(adjacency);
        ReleaseAndNull(materialBuffer);
        testDevice.Close();
    }
    template <typename T> static void ReleaseAndNull(T*& p)
    {
        if (p)
            p->Release();
        p = nullptr;
    }

    CTestDevice testDevice;
    ID3DXMesh* reference = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materialBuffer = nullptr;
    DWORD referenceMaterials = 0;
};

TEST_P(PlatformMatch, OurMeshIsThePlatformLoadersMesh)
{
    const MatchCase& match = GetParam();
    const std::string bytes = match.file();
    const std::string referenceBytes = match.reference();
    ASSERT_GT(bytes.size(), 16u);
    const std::string path = std::string("platform-match-") + match.name + ".x";
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    IDirect3DDevice9* device = testDevice.Device();
    ASSERT_EQ(D3DXLoadMeshFromXInMemory(referenceBytes.data(),
                                        static_cast<DWORD>(referenceBytes.size()),
                                        D3DXMESH_SYSTEMMEM, device, &adjacency, &materialBuffer,
                                        nullptr, &referenceMaterials, &reference),
              S_OK);

    // The buffers as built, against the loader's mesh as it returns it.
    XMeshBuffers buffers;
    ASSERT_EQ(ReadMeshBuffers(path.c_str(), buffers), S_OK);
    ID3DXMesh* built = nullptr;
    ASSERT_EQ(CreateMeshFromBuffers(device, buffers, &built), S_OK);
    MeshContents ours, theirs;
    ReadContents(built, ours);
    built->Release();
    ReadContents(reference, theirs);
    ExpectSameContents(ours, theirs, "as built, against the loader's mesh");
    ASSERT_EQ(adjacency->GetBufferSize(), buffers.adjacency.size() * 4);
    if (match.loaderAdjacency)
    {
        EXPECT_EQ(std::memcmp(adjacency->GetBufferPointer(), buffers.adjacency.data(),
                              buffers.adjacency.size() * 4),
                  0)
            << "adjacency differs";
    }

    // The mesh object's source mesh after its load, against the loader's
    // mesh optimised as the load optimises it.
    const DWORD* referenceAdjacency = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    HRESULT hr = reference->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT |
                                                D3DXMESHOPT_VERTEXCACHE,
                                            referenceAdjacency, nullptr, nullptr, nullptr);
    if (hr == E_NOTIMPL)
    {
        hr = reference->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT,
                                        referenceAdjacency, nullptr, nullptr, nullptr);
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(ReorderMeshForVertexCache(reference), S_OK);
    }
    ASSERT_EQ(hr, S_OK);
    CFileMesh mesh("CD3DFile_Mesh");
    ASSERT_EQ(mesh.Load(device, path.c_str()), S_OK);
    MeshContents loaded, optimised;
    ReadContents(mesh.SourceMesh(), loaded);
    ReadContents(reference, optimised);
    ExpectSameContents(loaded, optimised, "after the load, against the loader's optimised");
    EXPECT_FALSE(loaded.ranges.empty());

    ASSERT_EQ(mesh.materialCount, referenceMaterials);
    const D3DXMATERIAL* list = static_cast<const D3DXMATERIAL*>(materialBuffer->GetBufferPointer());
    for (DWORD i = 0; i < referenceMaterials; ++i)
    {
        EXPECT_EQ(std::memcmp(&mesh.materials[i], &list[i].MatD3D, sizeof(D3DMATERIAL9)), 0)
            << "material " << i;
        EXPECT_STREQ(mesh.textureFiles[i].name,
                     list[i].pTextureFilename ? list[i].pTextureFilename : "")
            << "material " << i;
    }
    std::printf("%s: %lu vertices, %lu faces, %lu materials, FVF 0x%lx\n", match.name,
                static_cast<unsigned long>(loaded.vertexCount),
                static_cast<unsigned long>(loaded.indices.size() / 3),
                static_cast<unsigned long>(referenceMaterials),
                static_cast<unsigned long>(loaded.fvf));
}

INSTANTIATE_TEST_SUITE_P(Files, PlatformMatch, testing::ValuesIn(MatchCases()),
                         [](const testing::TestParamInfo<MatchCase>& info)
                         { return std::string(info.param.name); });
} // namespace
