// CFileMesh on a real device: loading X files with materials and textures,
// the draw mesh across a reset, and which subsets each pass draws.
#include "mesh/FileMesh.h"
#include "mesh/MeshCheck.h"
#include "shell/AppResults.h"
#include "tests/fakes/RecordingDevice.h"
#include "tests/support/TestDevice.h"
#include "tests/support/XFileWriter.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The "wb" mode stops the C runtime from turning each newline into two bytes, so a binary X file
// passed as text, zero bytes included, lands exactly as built and the byte offsets the tests
// expect hold. A failed ASSERT leaves only this helper; the calling test goes on.
void WriteTextFile(const char* path, const std::string& text)
{
    FILE* file = std::fopen(path, "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// A 2 x 2 24-bit bitmap of one colour.
void WriteBitmap(const char* path, BYTE red, BYTE green, BYTE blue)
{
    const int width = 2, height = 2, rowBytes = 8; // 6 bytes padded to 4
    BITMAPFILEHEADER fileHeader = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    // A positive height means the rows are stored bottom row first. With a single colour the order
    // makes no difference to the picture.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    fileHeader.bfType = 0x4D42;
    // At 24 bits there is no palette, so the pixels start right behind the two headers: 14 + 40 =
    // 54. The file size is then 54 + 8 * 2 = 70 bytes.
    fileHeader.bfOffBits = sizeof(fileHeader) + sizeof(info);
    fileHeader.bfSize = fileHeader.bfOffBits + rowBytes * height;
    // Filling with zeros also sets the two padding bytes at the end of each row, which the loop
    // below never writes.
    std::vector<BYTE> pixels(rowBytes * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // A 24-bit bitmap stores each pixel as blue, green, red. For x = 1, y = 1 the three
            // bytes land at 11, 12 and 13 of the 16.
            pixels[y * rowBytes + x * 3 + 0] = blue;
            pixels[y * rowBytes + x * 3 + 1] = green;
            pixels[y * rowBytes + x * 3 + 2] = red;
        }
    FILE* file = std::fopen(path, "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(&fileHeader, sizeof(fileHeader), 1, file);
    std::fwrite(&info, sizeof(info), 1, file);
    std::fwrite(pixels.data(), 1, pixels.size(), file);
    std::fclose(file);
}

// Four faces whose subsets interleave (0, 1, 0, 2): material 0 opaque with an
// existing texture, 1 half translucent naming a missing file, 2 with alpha
// 1.5 and no texture.
const char kThreeMaterialMesh[] = R"(xof 0303txt 0032
Mesh quads {
 8;
 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;,
 2.0;0.0;0.0;, 3.0;0.0;0.0;, 3.0;1.0;0.0;, 2.0;1.0;0.0;;
 4;
 3;0,2,1;, 3;4,6,5;, 3;0,3,2;, 3;4,7,6;;
 MeshNormals {
  1;
  0.0;0.0;-1.0;;
  4;
  3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;;
 }
 MeshTextureCoords {
  8;
  0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;,
  0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;;
 }
 MeshMaterialList {
  3;
  4;
  0, 1, 0, 2;;
  Material {
   0.25;0.5;0.75;1.0;;
   8.0;
   0.1;0.2;0.3;;
   0.0;0.0;0.0;;
   TextureFilename { "%TEXTURE%"; }
  }
  Material {
   0.5;0.5;0.5;0.5;;
   0.0;
   0.0;0.0;0.0;;
   0.0;0.0;0.0;;
   TextureFilename { "meshtest-missing.bmp"; }
  }
  Material {
   1.0;1.0;1.0;1.5;;
   0.0;
   0.0;0.0;0.0;;
   0.0;0.0;0.0;;
  }
 }
}
)";

// Test cases run in parallel in one folder, so each writes its own files.
std::string FixtureName(const char* suffix)
{
    // There is a current test only while one runs, its SetUp and TearDown included, so this must
    // not be called from a static initializer. The names of parameterized suites and tests contain
    // a slash, which would otherwise be taken as a folder in the path.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "-" + test->name();
    for (char& c : name)
        if (c == '/')
            c = '-';
    return name + suffix;
}

// Gives each test an open device, a recorder around it and two files of its own: the
// three-material mesh and the red bitmap its first material names. The mesh itself is not loaded
// here, so tests can also start from an empty object or from another file.
class FileMesh : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(testDevice.Open(), S_OK);
        // The recorder is built on the real device, so the device has to be open first.
        recorder.reset(new CRecordingDevice(testDevice.Device()));
        meshFile = FixtureName(".x");
        const std::string textureFile = FixtureName("-red.bmp");
        std::string text = kThreeMaterialMesh;
        // 9 is the length of the placeholder %TEXTURE%. The mesh text has to keep that
        // placeholder: without it find gives npos and replace throws.
        text.replace(text.find("%TEXTURE%"), 9, textureFile);
        WriteTextFile(meshFile.c_str(), text);
        WriteBitmap(textureFile.c_str(), 255, 0, 0);
    }

    void TearDown() override
    {
        // The order matters: the mesh holds objects made through the recorder, and the recorder
        // stands on the device, so each goes before what it depends on.
        mesh.reset();
        recorder.reset();
        testDevice.Close();
    }

    // Goes through the recorder, as a test's later draw calls do. The ASSERT ends only this
    // helper, so a test that would dereference something after a failed load checks it again
    // itself.
    void LoadThreeMaterialMesh()
    {
        mesh.reset(new CFileMesh("CD3DFile_Mesh"));
        ASSERT_EQ(mesh->Load(recorder.get(), meshFile.c_str()), S_OK);
    }

    // Members are destroyed in reverse order, so the device, declared first, outlives the recorder
    // and the mesh even without TearDown.
    CTestDevice testDevice;
    std::unique_ptr<CRecordingDevice> recorder;
    std::unique_ptr<CFileMesh> mesh;
    std::string meshFile;
};

TEST_F(FileMesh, LoadsMaterialsAsTheFileGivesThem)
{
    LoadThreeMaterialMesh();
    ASSERT_NE(mesh->SourceMesh(), nullptr);
    // The accessor and the public field give the same pointer. Loading makes only the source mesh;
    // the draw mesh waits for CreateDrawMesh.
    EXPECT_EQ(mesh->SourceMesh(), mesh->sourceMesh);
    EXPECT_EQ(mesh->drawMesh, nullptr);
    ASSERT_EQ(mesh->materialCount, 3u);
    ASSERT_NE(mesh->materials, nullptr);

    const D3DMATERIAL9& first = mesh->materials[0];
    EXPECT_FLOAT_EQ(first.Diffuse.r, 0.25f);
    EXPECT_FLOAT_EQ(first.Diffuse.g, 0.5f);
    EXPECT_FLOAT_EQ(first.Diffuse.b, 0.75f);
    EXPECT_FLOAT_EQ(first.Diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(first.Power, 8.0f);
    EXPECT_FLOAT_EQ(first.Specular.r, 0.1f);
    EXPECT_FLOAT_EQ(first.Specular.b, 0.3f);
    EXPECT_FLOAT_EQ(mesh->materials[1].Diffuse.a, 0.5f);
    // An alpha above 1 has to come through unclamped, because the pass tests below tell this
    // subset from the opaque one by it.
    EXPECT_FLOAT_EQ(mesh->materials[2].Diffuse.a, 1.5f);
}

TEST_F(FileMesh, LoadsNamedTexturesAndLeavesMissingOnesNull)
{
    LoadThreeMaterialMesh();
    ASSERT_NE(mesh->textures, nullptr);
    ASSERT_NE(mesh->textures[0], nullptr);
    EXPECT_EQ(mesh->textures[1], nullptr) << "the file does not exist";
    EXPECT_EQ(mesh->textures[2], nullptr) << "the material names no texture";

    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(mesh->textures[0]->GetLevelDesc(0, &desc), S_OK);
    // Both sides are powers of two, so a loader that rounds sizes up to one still gives 2 x 2.
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 2u);
}

// Ends with: the full path the search gives a file of the current folder.
bool EndsWith(const std::string& text, const std::string& tail)
{
    // The length is compared first because the subtraction is unsigned: a text of 3 characters and
    // a tail of 5 would wrap to a huge position.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The files the load read, as the search found them: the X file and the
// texture of material 0 by their full paths, the missing texture by the
// name the material gives, nothing for the material without a texture.
TEST_F(FileMesh, RecordsTheFilesItRead)
{
    LoadThreeMaterialMesh();
    // The leading backslash makes the whole last part of the path match, not just the end of a
    // longer file name.
    EXPECT_TRUE(EndsWith(mesh->filePath, "\\" + meshFile)) << mesh->filePath;
    ASSERT_NE(mesh->textureFiles, nullptr);
    const std::string textureFile = FixtureName("-red.bmp");
    EXPECT_STREQ(mesh->textureFiles[0].name, textureFile.c_str());
    EXPECT_TRUE(EndsWith(mesh->textureFiles[0].path, "\\" + textureFile))
        << mesh->textureFiles[0].path;
    EXPECT_STREQ(mesh->textureFiles[1].name, "meshtest-missing.bmp");
    EXPECT_STREQ(mesh->textureFiles[1].path, "meshtest-missing.bmp");
    EXPECT_STREQ(mesh->textureFiles[2].name, "");
    EXPECT_STREQ(mesh->textureFiles[2].path, "");

    EXPECT_EQ(mesh->Unload(), S_OK);
    EXPECT_STREQ(mesh->filePath, "");
    EXPECT_EQ(mesh->textureFiles, nullptr);

    // A failed load must leave the same empty state as Unload does: no path and no list of texture
    // files.
    CFileMesh missing("CD3DFile_Mesh");
    EXPECT_TRUE(FAILED(missing.Load(recorder.get(), "meshtest-no-such-file.x")));
    EXPECT_STREQ(missing.filePath, "");
    EXPECT_EQ(missing.textureFiles, nullptr);
}

TEST_F(FileMesh, SortsFacesIntoOneRangePerSubset)
{
    LoadThreeMaterialMesh();
    // The first call passes no table and only asks for the number of ranges; the second fills the
    // table. The ASSERT between them keeps the second within the three entries of the array.
    DWORD ranges = 0;
    ASSERT_EQ(mesh->SourceMesh()->GetAttributeTable(nullptr, &ranges), S_OK);
    ASSERT_EQ(ranges, 3u);
    D3DXATTRIBUTERANGE table[3] = {};
    ASSERT_EQ(mesh->SourceMesh()->GetAttributeTable(table, &ranges), S_OK);
    // The file lists its faces as 0, 1, 0, 2. Sorted by subset they become 0, 0, 1, 2, hence
    // ranges of two, one and one faces.
    EXPECT_EQ(table[0].FaceCount, 2u);
    EXPECT_EQ(table[1].FaceCount, 1u);
    EXPECT_EQ(table[2].FaceCount, 1u);
    // The flag combines a vertex buffer bit and an index buffer bit. Comparing the masked value
    // with the whole flag demands both; a test for nonzero would pass with one.
    EXPECT_EQ(mesh->SourceMesh()->GetOptions() & D3DXMESH_SYSTEMMEM,
              static_cast<DWORD>(D3DXMESH_SYSTEMMEM));
}

TEST_F(FileMesh, LoadsWhereTheVertexCacheOrderIsNotImplemented)
{
    LoadThreeMaterialMesh();
    // Whether this platform's D3DX orders for the vertex cache at all: on
    // Wine it does not, and the load above only passed through the fallback.
    ID3DXMesh* probe = nullptr;
    // The probe is a clone because OptimizeInplace reorders the mesh it is called on, and the
    // loaded one should stay as its load left it.
    ASSERT_EQ(mesh->SourceMesh()->CloneMeshFVF(D3DXMESH_SYSTEMMEM, mesh->SourceMesh()->GetFVF(),
                                               recorder.get(), &probe),
              S_OK);
    // Adjacency takes one entry for each edge of each face: 4 faces give 12.
    std::vector<DWORD> adjacency(probe->GetNumFaces() * 3);
    ASSERT_EQ(probe->GenerateAdjacency(0.0f, adjacency.data()), S_OK);
    const HRESULT full =
        probe->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                               adjacency.data(), nullptr, nullptr, nullptr);
    probe->Release();
    // Either answer passes, since the test is about the load succeeding on both kinds of platform.
    // Any other code is a real failure and is printed in hex.
    EXPECT_TRUE(full == S_OK || full == E_NOTIMPL) << std::hex << full;
    EXPECT_EQ(mesh->materialCount, 3u);
}

// The loader alone would call a missing file invalid data; the search's
// not-found code tells the user that media are missing.
TEST_F(FileMesh, ReportsAMissingFileAsNotFound)
{
    CFileMesh missing("CD3DFile_Mesh");
    EXPECT_EQ(missing.Load(recorder.get(), "meshtest-no-such-file.x"),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(missing.sourceMesh, nullptr);
    EXPECT_EQ(missing.materials, nullptr);
    // An object whose load failed has no draw mesh, so drawing it reports failure instead of
    // touching null pointers.
    EXPECT_EQ(missing.Draw(recorder.get(), true, true), E_FAIL);
}

TEST_F(FileMesh, ReturnsTheLoaderFailureForABrokenFile)
{
    const std::string brokenFile = FixtureName("-broken.x");
    // The text promises three vertices and ends after two coordinates of the first one.
    WriteTextFile(brokenFile.c_str(), "xof 0303txt 0032\nMesh broken {\n 3;\n 0.0;0.0;");
    CFileMesh broken("CD3DFile_Mesh");
    const HRESULT hr = broken.Load(recorder.get(), brokenFile.c_str());
    EXPECT_TRUE(FAILED(hr));
    // The file exists, so the code must not be the one that tells the user media are missing.
    EXPECT_NE(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(broken.sourceMesh, nullptr);
    EXPECT_EQ(broken.Unload(), S_OK);
}

// The trace function is a plain function pointer without a context argument, so the recorder below
// finds its list through this global. It points at a vector local to a test and must be null again
// before that vector goes; while it is null, lines are dropped.
std::vector<std::string>* refusalLines = nullptr;

void RecordRefusal(const char* line)
{
    if (refusalLines)
        refusalLines->push_back(line);
}

// A file our reader refuses never reaches the platform's: the object holds
// nothing afterwards, and one line names the file, the fault and its byte.
TEST_F(FileMesh, RefusesADamagedFileAndHoldsNothing)
{
    const std::string damagedFile = FixtureName("-long-name.x");
    // The name is one byte string of 4096 characters, far over the 259 allowed. The fault is
    // placed at byte 18, which is the 16-byte file header plus the 2-byte token that comes before
    // the name's length.
    WriteTextFile(damagedFile.c_str(),
                  CXTokens().Name(std::string(4096, 'n')).Open().Close().bytes);
    std::vector<std::string> lines;
    refusalLines = &lines;
    // The previous function is put back right after the load. No ASSERT stands in between, so no
    // early return can leave the recorder installed for a later test.
    const MeshTraceFunction previous = ReplaceMeshTraceFunction(RecordRefusal);
    CFileMesh damaged("CD3DFile_Mesh");
    const HRESULT hr = damaged.Load(recorder.get(), damagedFile.c_str());
    ReplaceMeshTraceFunction(previous);
    refusalLines = nullptr;

    EXPECT_EQ(hr, APP_E_MESH_DAMAGED);
    EXPECT_EQ(damaged.sourceMesh, nullptr);
    EXPECT_EQ(damaged.materialCount, 0u);
    EXPECT_EQ(damaged.materials, nullptr);
    EXPECT_EQ(damaged.textures, nullptr);
    EXPECT_EQ(damaged.CreateDrawMesh(recorder.get()), E_FAIL);
    ASSERT_EQ(lines.size(), 1u);
    // Only the end of the line is compared, because it starts with a full path that depends on the
    // folder the tests run in.
    const std::string tail =
        "\\" + damagedFile + ": mesh refused, a name of 4096 bytes, longer than 259 (at byte 18)\n";
    // Without this check a line shorter than the tail would make the unsigned subtraction below
    // wrap.
    ASSERT_GE(lines[0].size(), tail.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail) << lines[0];
}

// A file over the size our reader reads is refused before it is read.
TEST_F(FileMesh, RefusesAFileLargerThan16MiB)
{
    const std::string hugeFile = FixtureName("-huge.x");
    // The quad's size includes the texture name, so another name here changes the byte count
    // expected below. 16 << 20 is 16777216, also the offset of the first byte over the limit,
    // which the message reports.
    WriteTextFile(hugeFile.c_str(), BinaryXQuad("brick-red.dds") + std::string(16 << 20, ' '));
    std::vector<std::string> lines;
    refusalLines = &lines;
    const MeshTraceFunction previous = ReplaceMeshTraceFunction(RecordRefusal);
    CFileMesh huge("CD3DFile_Mesh");
    EXPECT_EQ(huge.Load(recorder.get(), hugeFile.c_str()), APP_E_MESH_DAMAGED);
    ReplaceMeshTraceFunction(previous);
    refusalLines = nullptr;
    EXPECT_EQ(huge.sourceMesh, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    // The quad's 474 bytes and 16 MiB of spaces.
    const std::string tail =
        ": mesh refused, a file of 16777690 bytes, larger than 16 MiB (at byte 16777216)\n";
    ASSERT_GE(lines[0].size(), tail.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail) << lines[0];
}

// Our reader's bound on strings is one the platform's reader holds: a
// texture name of 259 bytes, the longest accepted, loads.
TEST_F(FileMesh, LoadsATextureNameOfTheLongestLengthAccepted)
{
    const std::string longFile = FixtureName("-longest-texture.x");
    // 259 is the last length accepted; the refusal message above speaks of names longer than 259.
    // No file has this name, so the load succeeds with a null texture, as with any missing one.
    WriteTextFile(longFile.c_str(), BinaryXQuad(std::string(259, 't')));
    CFileMesh longest("CD3DFile_Mesh");
    ASSERT_EQ(longest.Load(recorder.get(), longFile.c_str()), S_OK);
    ASSERT_NE(longest.sourceMesh, nullptr);
    EXPECT_EQ(longest.sourceMesh->GetNumFaces(), 2u);
    ASSERT_EQ(longest.materialCount, 1u);
    EXPECT_EQ(longest.textures[0], nullptr); // no such texture file
}

// The platform's reader is handed the inflated bytes of a compressed file.
TEST_F(FileMesh, LoadsACompressedFileAsItsPlainForm)
{
    const std::string compressedFile = FixtureName("-compressed.x");
    // The name comes from the running test, so this is the same bitmap SetUp wrote. A texture that
    // is not null therefore shows that the name survived compression and inflation.
    const std::string textureFile = FixtureName("-red.bmp");
    WriteTextFile(compressedFile.c_str(), CompressXFile(BinaryXQuad(textureFile), 64));
    CFileMesh compressed("CD3DFile_Mesh");
    ASSERT_EQ(compressed.Load(recorder.get(), compressedFile.c_str()), S_OK);
    ASSERT_NE(compressed.sourceMesh, nullptr);
    EXPECT_EQ(compressed.sourceMesh->GetNumFaces(), 2u);
    ASSERT_EQ(compressed.materialCount, 1u);
    EXPECT_NE(compressed.textures[0], nullptr);
}

// One choice of passes and the subsets it must draw, in order. The three materials have different
// diffuse alphas, so an alpha is enough to identify a subset.
struct PassCase
{
    const char* name;
    bool drawOpaque;
    bool drawTranslucent;
    std::vector<float> alphasDrawn;
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const PassCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileMeshPasses : public FileMesh, public ::testing::WithParamInterface<PassCase>
{
};

TEST_P(FileMeshPasses, DrawsTheSubsetsWhoseDiffuseAlphaSuitsThePass)
{
    LoadThreeMaterialMesh();
    ASSERT_EQ(mesh->CreateDrawMesh(recorder.get()), S_OK);
    // Cleared after the draw mesh is made, so the records hold only what Draw itself does.
    recorder->ClearRecords();

    ASSERT_EQ(recorder->BeginScene(), S_OK);
    EXPECT_EQ(mesh->Draw(recorder.get(), GetParam().drawOpaque, GetParam().drawTranslucent), S_OK);
    recorder->EndScene();

    std::vector<float> alphas;
    for (const D3DMATERIAL9& material : recorder->materialsSet)
        alphas.push_back(material.Diffuse.a);
    // 0.5, 1.0 and 1.5 are exact in binary, so plain equality is enough here. The comparison
    // covers order and repeats as well as membership.
    EXPECT_EQ(alphas, GetParam().alphasDrawn);

    // An ASSERT, because the loop below indexes the textures by the number of alphas.
    ASSERT_EQ(recorder->stage0Textures.size(), alphas.size());
    for (size_t k = 0; k < alphas.size(); ++k)
    {
        // Only alpha 1.0, material 0, has a loaded texture. For the others stage 0 must be set to
        // null, or they would be drawn with the texture left from the draw before.
        IDirect3DTexture9* expected = alphas[k] == 1.0f ? mesh->textures[0] : nullptr;
        EXPECT_EQ(recorder->stage0Textures[k], expected) << "draw " << k;
    }
    EXPECT_EQ(recorder->draws.size(), alphas.size());
    for (const CRecordingDevice::DrawCall& draw : recorder->draws)
        EXPECT_TRUE(draw.indexed);
}

// The subset with alpha 1.5 belongs to both passes: it is drawn with the opaque 1.0 and again with
// the translucent 0.5. With both passes on it therefore appears twice, and the opaque pass comes
// first.
INSTANTIATE_TEST_SUITE_P(AlphaOnePointZeroHalfAndOnePointFive, FileMeshPasses,
                         ::testing::Values(PassCase{"Opaque", true, false, {1.0f, 1.5f}},
                                           PassCase{"Translucent", false, true, {0.5f, 1.5f}},
                                           PassCase{"Both", true, true, {1.0f, 1.5f, 0.5f, 1.5f}},
                                           PassCase{"Neither", false, false, {}}),
                         [](const ::testing::TestParamInfo<PassCase>& info)
                         { return std::string(info.param.name); });

TEST_F(FileMesh, DrawFailsWithoutADrawMesh)
{
    LoadThreeMaterialMesh();
    recorder->ClearRecords();
    EXPECT_EQ(mesh->Draw(recorder.get(), true, true), E_FAIL) << "before CreateDrawMesh";

    ASSERT_EQ(mesh->CreateDrawMesh(recorder.get()), S_OK);
    EXPECT_EQ(mesh->ReleaseDrawMesh(), S_OK);
    EXPECT_EQ(mesh->drawMesh, nullptr);
    EXPECT_EQ(mesh->Draw(recorder.get(), true, true), E_FAIL) << "after ReleaseDrawMesh";

    // Both failed calls must stop before setting any material, not only before drawing.
    EXPECT_TRUE(recorder->materialsSet.empty());
    EXPECT_TRUE(recorder->draws.empty());
}

TEST_F(FileMesh, UnloadEmptiesTheObjectAndCanRunTwice)
{
    LoadThreeMaterialMesh();
    // With a draw mesh present, Unload has both meshes to release, not just the source mesh.
    ASSERT_EQ(mesh->CreateDrawMesh(recorder.get()), S_OK);
    EXPECT_EQ(mesh->Unload(), S_OK);
    EXPECT_EQ(mesh->sourceMesh, nullptr);
    EXPECT_EQ(mesh->drawMesh, nullptr);
    EXPECT_EQ(mesh->materials, nullptr);
    EXPECT_EQ(mesh->textures, nullptr);
    EXPECT_EQ(mesh->materialCount, 0u);
    EXPECT_EQ(mesh->Draw(recorder.get(), true, true), E_FAIL);
    EXPECT_EQ(mesh->CreateDrawMesh(recorder.get()), E_FAIL) << "no source mesh";
    EXPECT_EQ(mesh->Unload(), S_OK);
}

TEST_F(FileMesh, ReleasesEveryReferenceItHolds)
{
    LoadThreeMaterialMesh();
    ASSERT_EQ(mesh->CreateDrawMesh(recorder.get()), S_OK);
    IDirect3DTexture9* texture = mesh->textures[0];
    // The extra reference keeps the texture alive past the mesh, so that its count can still be
    // read. Release returns what remains: 0 means the mesh gave back every reference it had.
    texture->AddRef();
    mesh.reset(); // the destructor unloads
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(FileMesh, ResetCycleKeepsSourceMeshMaterialsAndTextures)
{
    LoadThreeMaterialMesh();
    ASSERT_EQ(mesh->CreateDrawMesh(recorder.get()), S_OK);
    ID3DXMesh* source = mesh->sourceMesh;
    D3DMATERIAL9* materials = mesh->materials;
    // The saved pointers show that nothing was loaded anew; this copy of the values shows that
    // nothing was changed in place.
    std::vector<D3DMATERIAL9> materialCopy(materials, materials + mesh->materialCount);
    IDirect3DTexture9* texture = mesh->textures[0];

    // Direct3D 9 refuses to reset a device while default-pool resources exist, so the draw mesh
    // has to go first and be made again afterwards.
    ASSERT_EQ(mesh->ReleaseDrawMesh(), S_OK);
    ASSERT_EQ(testDevice.Reset(), S_OK) << "a default-pool object is still alive";
    ASSERT_EQ(mesh->CreateDrawMesh(recorder.get()), S_OK);

    EXPECT_EQ(mesh->sourceMesh, source);
    EXPECT_EQ(mesh->materials, materials);
    ASSERT_EQ(mesh->materialCount, 3u);
    for (DWORD i = 0; i < mesh->materialCount; ++i)
        EXPECT_EQ(std::memcmp(&mesh->materials[i], &materialCopy[i], sizeof(D3DMATERIAL9)), 0);
    EXPECT_EQ(mesh->textures[0], texture);
    EXPECT_EQ(mesh->textures[1], nullptr);

    recorder->ClearRecords();
    ASSERT_EQ(recorder->BeginScene(), S_OK);
    EXPECT_EQ(mesh->Draw(recorder.get(), true, false), S_OK);
    recorder->EndScene();
    // The opaque pass draws the subsets with alpha 1.0 and 1.5, so two draws show that the new
    // draw mesh is usable.
    EXPECT_EQ(recorder->draws.size(), 2u);
}

TEST_F(FileMesh, DrawMeshIsADefaultPoolCopyInTheSourceLayout)
{
    LoadThreeMaterialMesh();
    ASSERT_EQ(mesh->CreateDrawMesh(recorder.get()), S_OK);
    ASSERT_NE(mesh->drawMesh, nullptr);
    EXPECT_NE(mesh->drawMesh, mesh->sourceMesh);
    EXPECT_EQ(mesh->drawMesh->GetFVF(), mesh->sourceMesh->GetFVF());
    EXPECT_EQ(mesh->drawMesh->GetNumFaces(), mesh->sourceMesh->GetNumFaces());
    // The default pool has no option bit of its own; it shows in the system memory bits being
    // absent.
    EXPECT_EQ(mesh->drawMesh->GetOptions() & D3DXMESH_SYSTEMMEM, 0u);
}

TEST(FileMeshName, KeepsTheFirst511Characters)
{
    // 600 characters are well over the limit, so the constructor has to cut the name and still end
    // it with a zero for the comparison to hold.
    const std::string longName(600, 'n');
    CFileMesh mesh(longName.c_str());
    EXPECT_EQ(std::string(mesh.name), longName.substr(0, 511));
    EXPECT_EQ(mesh.sourceMesh, nullptr);
    EXPECT_EQ(mesh.drawMesh, nullptr);
    EXPECT_EQ(mesh.materialCount, 0u);
    EXPECT_EQ(mesh.materials, nullptr);
    EXPECT_EQ(mesh.textures, nullptr);

    CFileMesh shortName("CD3DFile_Mesh");
    EXPECT_STREQ(shortName.name, "CD3DFile_Mesh");
}
} // namespace
