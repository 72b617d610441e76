// The check of a mesh before anything else reads it: a file holding several
// meshes (which one D3DX build merged with wrong index offsets) loads sound
// through our reader, and meshes made in memory with each kind of bad
// index, attribute id and attribute range are refused with a fault that
// says what is wrong.
#include "mesh/FileMesh.h"
#include "mesh/MeshCheck.h"
#include "shell/AppResults.h"
#include "tests/support/TestDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Two quads, each its own Mesh object, as exporters write several meshes.
const char kTwoMeshes[] = R"(xof 0303txt 0032
Mesh left {
 4;
 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
 2;
 3;0,2,1;, 3;0,3,2;;
 MeshMaterialList { 1; 2; 0, 0;; Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }
}
Mesh right {
 4;
 2.0;0.0;0.0;, 3.0;0.0;0.0;, 3.0;1.0;0.0;, 2.0;1.0;0.0;;
 2;
 3;0,2,1;, 3;0,3,2;;
 MeshMaterialList { 1; 2; 0, 0;; Material { 0.0;1.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }
}
)";

// One quad with no materials at all.
const char kNoMaterials[] = R"(xof 0303txt 0032
Mesh bare {
 4;
 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
 2;
 3;0,2,1;, 3;0,3,2;;
}
)";

// Names a scratch file after the running test, such as
// MeshCheck-AFileWithoutMaterialsLoadsAsOneSubset.x, so two tests that write the same mesh text do
// not share a file. Call it only inside a test: outside one, current_test_info() is null.
std::string CaseFile(const char* suffix)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "-" + test->name();
    // A parameterised test has slashes in its suite and test names (Table/MeshCheckBroken), and a
    // slash would be read as a directory in the path.
    for (char& c : name)
        if (c == '/')
            c = '-';
    return name + suffix;
}

// Returns void because ASSERT_NE leaves the function it stands in with a plain return.
void WriteText(const std::string& path, const char* text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(text, file);
    std::fclose(file);
}

// Opens a device for each test and owns at most one mesh, which MakeQuad fills in and TearDown
// releases.
class MeshCheck : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(testDevice.Open(), S_OK); }
    void TearDown() override
    {
        // The mesh goes before the device that made it. It is null in tests that never call
        // MakeQuad or have already released theirs.
        if (mesh)
            mesh->Release();
        testDevice.Close();
    }

    // Two faces over four vertices, 16- or 32-bit indices, all in subset 0.
    void MakeQuad(bool wideIndices)
    {
        const DWORD options = D3DXMESH_SYSTEMMEM | (wideIndices ? D3DXMESH_32BIT : 0);
        // This overwrites the pointer without releasing what it held, so a test that calls
        // MakeQuad again must first release the old mesh. The vertex positions are never written;
        // the tests vary only indices, attribute ids and ranges.
        ASSERT_EQ(D3DXCreateMeshFVF(2, 4, options, D3DFVF_XYZ, testDevice.Device(), &mesh), S_OK);
        // The two faces share the edge between vertices 0 and 2, and the highest index, 3, is the
        // last one valid for four vertices.
        const DWORD indices[6] = {0, 2, 1, 0, 3, 2};
        SetIndices(indices);
        DWORD* attributes = nullptr;
        ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), S_OK);
        attributes[0] = attributes[1] = 0;
        mesh->UnlockAttributeBuffer();
    }
    void SetIndices(const DWORD (&indices)[6])
    {
        void* data = nullptr;
        ASSERT_EQ(mesh->LockIndexBuffer(0, &data), S_OK);
        for (int i = 0; i < 6; ++i)
        {
            // The element width comes from the mesh itself. Six DWORDs take 24 bytes, while a
            // 16-bit index buffer for two faces holds only 12.
            if (mesh->GetOptions() & D3DXMESH_32BIT)
                static_cast<DWORD*>(data)[i] = indices[i];
            else
                static_cast<WORD*>(data)[i] = static_cast<WORD>(indices[i]);
        }
        mesh->UnlockIndexBuffer();
    }

    CTestDevice testDevice;
    ID3DXMesh* mesh = nullptr;
};

// Our reader merges the meshes of a file into one, each with its own
// vertices and materials, where the platform's loader offset the later
// meshes' indices wrongly (below).
TEST_F(MeshCheck, AFileWithSeveralMeshesLoadsSoundAsOneMesh)
{
    const std::string file = CaseFile(".x");
    WriteText(file, kTwoMeshes);
    CFileMesh fileMesh("CD3DFile_Mesh");
    ASSERT_EQ(fileMesh.Load(testDevice.Device(), file.c_str()), S_OK);
    char fault[160] = "";
    EXPECT_EQ(CheckLoadedMesh(fileMesh.SourceMesh(), fileMesh.materialCount, fault, sizeof(fault)),
              S_OK)
        << fault;
    // Both quads are kept whole: 4 + 4 vertices and 2 + 2 faces.
    EXPECT_EQ(fileMesh.SourceMesh()->GetNumVertices(), 8u);
    EXPECT_EQ(fileMesh.SourceMesh()->GetNumFaces(), 4u);
    ASSERT_EQ(fileMesh.materialCount, 2u);
    // The left quad's material is red and the right one's green, so these two lines also pin the
    // order in which materials are merged.
    EXPECT_EQ(fileMesh.materials[0].Diffuse.r, 1.0f);
    EXPECT_EQ(fileMesh.materials[1].Diffuse.g, 1.0f);
    fileMesh.Unload();
    EXPECT_EQ(fileMesh.SourceMesh(), nullptr);
    EXPECT_EQ(fileMesh.materialCount, 0u);
}

TEST_F(MeshCheck, OnThisPlatformTheLoaderOffsetsLaterMeshesPastTheirVertices)
{
    // Documents what the check is for: Wine's loader gives the second quad's
    // indices an offset of three times the first quad's face count.
    const std::string file = CaseFile(".x");
    WriteText(file, kTwoMeshes);
    ID3DXMesh* loaded = nullptr;
    DWORD materials = 0;
    // Calls the platform's loader directly, past our reader. With the offset described above, 2
    // faces x 3 = 6, the second quad's indices 0, 2, 1 become 6, 8, 7, and vertex 8 lies outside
    // the 8 vertices. An offset of 4 would keep them within 4 to 7.
    ASSERT_EQ(D3DXLoadMeshFromXA(file.c_str(), D3DXMESH_SYSTEMMEM, testDevice.Device(), nullptr,
                                 nullptr, nullptr, &materials, &loaded),
              S_OK);
    char fault[160] = "";
    const HRESULT hr = CheckLoadedMesh(loaded, materials, fault, sizeof(fault));
    std::printf("%lu vertices, %lu faces: %s\n", loaded->GetNumVertices(), loaded->GetNumFaces(),
                SUCCEEDED(hr) ? "sound" : fault);
    loaded->Release();
    if (SUCCEEDED(hr))
        GTEST_SKIP() << "this loader merges several meshes soundly";
    EXPECT_EQ(hr, APP_E_MESH_MALFORMED);
    // Only the wording is matched, not the face and vertex numbers, which depend on the loader's
    // offset.
    EXPECT_NE(std::string(fault).find("names vertex"), std::string::npos) << fault;
}

TEST_F(MeshCheck, AFileWithoutMaterialsLoadsAsOneSubset)
{
    const std::string file = CaseFile(".x");
    WriteText(file, kNoMaterials);
    CFileMesh fileMesh("CD3DFile_Mesh");
    ASSERT_EQ(fileMesh.Load(testDevice.Device(), file.c_str()), S_OK);
    EXPECT_NE(fileMesh.SourceMesh(), nullptr);
}

TEST_F(MeshCheck, SoundMeshesPass)
{
    for (bool wide : {false, true})
    {
        MakeQuad(wide);
        // Starts non-empty so that the comparison below proves a passing check clears the text.
        char fault[160] = "unchanged";
        EXPECT_EQ(CheckLoadedMesh(mesh, 1, fault, sizeof(fault)), S_OK);
        EXPECT_STREQ(fault, "");
        // No materials: subset 0 is all there is, and it is used.
        EXPECT_EQ(CheckLoadedMesh(mesh, 0, fault, sizeof(fault)), S_OK);
        mesh->Release();
        // Without this, TearDown would release the mesh a second time after the last round.
        mesh = nullptr;
    }
    // A missing mesh gets a different code from a malformed one, and the call also passes no fault
    // buffer, with size 0.
    EXPECT_EQ(CheckLoadedMesh(nullptr, 1, nullptr, 0), E_INVALIDARG);
}

// One row of the table: a single change to the sound quad, and the exact text the check must give
// for it.
struct BrokenMesh
{
    const char* name;
    bool wideIndices;
    // Passed to the check as its material count; the mesh itself does not hold it.
    DWORD materials;
    std::function<void(ID3DXMesh*)> damage;
    const char* fault;
};

// GoogleTest finds this overload by argument type and prints the row's name in its messages
// instead of the object's raw bytes.
void PrintTo(const BrokenMesh& entry, std::ostream* out)
{
    *out << entry.name;
}

// Here `at` counts indices, not faces: position 4 is the second corner of face 1, since 4 / 3 = 1.
void SetIndex(ID3DXMesh* mesh, int at, DWORD value)
{
    void* data = nullptr;
    mesh->LockIndexBuffer(0, &data);
    if (mesh->GetOptions() & D3DXMESH_32BIT)
        static_cast<DWORD*>(data)[at] = value;
    else
        static_cast<WORD*>(data)[at] = static_cast<WORD>(value);
    mesh->UnlockIndexBuffer();
}

void SetAttribute(ID3DXMesh* mesh, int face, DWORD value)
{
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    attributes[face] = value;
    mesh->UnlockAttributeBuffer();
}

// Replaces the attribute table with one range for subset 0 and leaves the index and attribute
// buffers as they were, so only the range can be at fault.
void SetRange(ID3DXMesh* mesh, DWORD faceStart, DWORD faceCount, DWORD vertexStart,
              DWORD vertexCount)
{
    const D3DXATTRIBUTERANGE range = {0, faceStart, faceCount, vertexStart, vertexCount};
    mesh->SetAttributeTable(&range, 1);
}

// Several rows use the first value out of bounds: index 4 of 4 vertices, id 2 of 2 materials. With
// no materials the limit is still one subset, hence "1 of 1". Ranges are judged by their end:
// faces 1 + 2 = 3 of 2, vertices 2 + 4 = 6 of 4.
const BrokenMesh kBrokenMeshes[] = {
    {"IndexAtTheVertexCount", false, 1, [](ID3DXMesh* m) { SetIndex(m, 4, 4); },
     "face 1 names vertex 4 of 4"},
    {"WideIndexFarPastTheVertices", true, 1, [](ID3DXMesh* m) { SetIndex(m, 0, 12653); },
     "face 0 names vertex 12653 of 4"},
    {"AttributeAtTheMaterialCount", false, 2, [](ID3DXMesh* m) { SetAttribute(m, 1, 2); },
     "face 1 is for material 2 of 2"},
    {"AttributeWithoutMaterials", false, 0, [](ID3DXMesh* m) { SetAttribute(m, 0, 1); },
     "face 0 is for material 1 of 1"},
    {"RangePastTheFaces", false, 1, [](ID3DXMesh* m) { SetRange(m, 1, 2, 0, 4); },
     "attribute range 0 runs to face 3 of 2"},
    {"RangePastTheVertices", false, 1, [](ID3DXMesh* m) { SetRange(m, 0, 2, 2, 4); },
     "attribute range 0 runs to vertex 6 of 4"},
};

// Joins the fixture to the table, so each row gets its own device and a fresh quad to damage.
class MeshCheckBroken : public MeshCheck, public testing::WithParamInterface<BrokenMesh>
{
};

TEST_P(MeshCheckBroken, IsRefusedWithTheMeshCodeAndWhatIsWrong)
{
    MakeQuad(GetParam().wideIndices);
    GetParam().damage(mesh);
    char fault[160] = "";
    EXPECT_EQ(CheckLoadedMesh(mesh, GetParam().materials, fault, sizeof(fault)),
              APP_E_MESH_MALFORMED);
    // The whole text is compared, so rewording a message in the check means changing the table
    // too.
    EXPECT_STREQ(fault, GetParam().fault);
}

// Test names take this in place of a row number. GoogleTest needs it unique in the table and made
// of letters, digits and underscores.
std::string BrokenName(const testing::TestParamInfo<BrokenMesh>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, MeshCheckBroken, testing::ValuesIn(kBrokenMeshes), BrokenName);
} // namespace
