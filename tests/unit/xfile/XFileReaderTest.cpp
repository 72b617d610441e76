// Our X reader and the mesh buffers built from its model: good files of
// every form and of the shapes exporters write give the mesh they describe,
// and each class of file that crashed, hung or ran away with the platform's
// reader, and each damage of the meaning of a file, is refused with what
// and where. Every file is handed over in a heap block of exactly its size,
// so that a read past its end is the sanitizer's to see.
#include "xfile/XFileMeshBuffers.h"
#include "xfile/XFileReader.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// "ok" or the fault of reading bytes and building the mesh buffers.
std::string Read(const std::string& bytes, XMeshBuffers* out = nullptr)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() > 0 ? bytes.size() : 1]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    char fault[200] = "";
    XFileModel model;
    XMeshBuffers buffers;
    const bool ok = ReadXFile(exact.get(), bytes.size(), model, fault, sizeof(fault)) &&
                    BuildXMeshBuffers(model, buffers, fault, sizeof(fault));
    if (out)
        *out = buffers;
    return ok ? "ok" : fault;
}

// A triangle mesh in the binary form, its faces after the given tokens.
CXTokens& Triangle(CXTokens& x)
{
    return x.Name("Mesh")
        .Open()
        .Integers({3})
        .Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})
        .Integers({1, 3, 0, 1, 2});
}

std::string TriangleFile()
{
    CXTokens x;
    return Triangle(x).Close().bytes;
}

const char kTextHead[] = "xof 0303txt 0032\n";
const char kTextTriangle[] = "Mesh t {\n 3;\n 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n 1;\n"
                             " 3;0,1,2;;\n}\n";

float PositionOf(const XMeshBuffers& buffers, uint32_t vertex, int axis)
{
    float value;
    std::memcpy(&value, &buffers.vertices[size_t(vertex) * buffers.stride + axis * 4], 4);
    return value;
}

float NormalOf(const XMeshBuffers& buffers, uint32_t vertex, int axis)
{
    float value;
    std::memcpy(&value, &buffers.vertices[size_t(vertex) * buffers.stride + 12 + axis * 4], 4);
    return value;
}

TEST(XFileReader, TheRunFoldersMeshesGiveTheirVerticesFacesAndMaterials)
{
    const struct
    {
        const char* file;
        uint32_t vertices;
        uint32_t triangles;
        std::vector<std::string> textures;
    } meshes[] = {
        {"t-pot.x", 7892, 14976, {"brick-red.dds", "brick-slate.dds", "brick-sand.dds"}},
        {"map.x", 578, 1024, {"ground.dds"}},
    };
    for (const auto& mesh : meshes)
    {
        const std::string bytes = ReadFileText(std::string(PARALLAX_RUN_DIR) + "/" + mesh.file);
        XMeshBuffers buffers;
        ASSERT_EQ(Read(bytes, &buffers), "ok") << mesh.file;
        EXPECT_EQ(buffers.fvf, 0x112u) << mesh.file; // position, normal, one texture pair
        EXPECT_EQ(buffers.stride, 32u);
        EXPECT_EQ(buffers.vertexCount, mesh.vertices) << mesh.file;
        EXPECT_EQ(buffers.triangleCount, mesh.triangles) << mesh.file;
        EXPECT_FALSE(buffers.wideIndices);
        std::vector<std::string> textures;
        for (const XMeshMaterial& material : buffers.materials)
            textures.push_back(material.texture);
        EXPECT_EQ(textures, mesh.textures) << mesh.file;
        for (uint32_t index : buffers.indices)
            ASSERT_LT(index, buffers.vertexCount) << mesh.file;
        // The teapot and the ground are edge-connected meshes: every face
        // has a neighbour.
        for (uint32_t t = 0; t < buffers.triangleCount; ++t)
            ASSERT_TRUE(buffers.adjacency[t * 3] != kNoNeighbour ||
                        buffers.adjacency[t * 3 + 1] != kNoNeighbour ||
                        buffers.adjacency[t * 3 + 2] != kNoNeighbour)
                << mesh.file << " face " << t;
    }
}

struct GoodFile
{
    const char* name;
    std::function<std::string()> bytes;
    std::function<void(const XMeshBuffers&)> expect;
};

void PrintTo(const GoodFile& good, std::ostream* out)
{
    *out << good.name;
}

std::string Text(const std::string& body)
{
    return kTextHead + body;
}

// n template definitions "T { }" of 13 bytes each from byte 16 on.
std::string Templates(int n)
{
    CXTokens x;
    for (int i = 0; i < n; ++i)
        x.Token(31).Name("T").Open().Close();
    return Triangle(x).Close().bytes;
}

// A template "T" with n members "DWORD m;" of 11 bytes each from byte 27 on.
std::string Members(int n)
{
    CXTokens x;
    x.Token(31).Name("T").Open();
    for (int i = 0; i < n; ++i)
        x.Token(41).Name("m").Token(20);
    x.Close();
    return Triangle(x).Close().bytes;
}

// A frame with n children: n - 1 frames of 15 bytes each from byte 29 on,
// then the triangle.
std::string Children(int n)
{
    CXTokens x;
    x.Name("Frame").Open();
    for (int i = 0; i + 1 < n; ++i)
        x.Name("Frame").Open().Close();
    return Triangle(x).Close().Close().bytes;
}

std::vector<GoodFile> GoodFiles()
{
    return {
        {"BinaryTriangle", TriangleFile,
         [](const XMeshBuffers& b)
         {
             EXPECT_EQ(b.fvf, 0x002u);
             EXPECT_EQ(b.vertexCount, 3u);
             EXPECT_EQ(b.indices, (std::vector<uint32_t>{0, 1, 2}));
             // No material list: one grey material, translucent by its alpha.
             ASSERT_EQ(b.materials.size(), 1u);
             EXPECT_EQ(b.materials[0].diffuse[0], 0.5f);
             EXPECT_EQ(b.materials[0].diffuse[3], 0.0f);
             EXPECT_EQ(b.attributes, (std::vector<uint32_t>{0}));
         }},
        {"DoublesOf0064",
         []
         {
             CXTokens x("xof 0303bin 0064");
             x.Name("Mesh").Open().Integers({3}).Token(7).Dword(9);
             for (double v : {0.0, 0.0, 0.0, 2.5, 0.0, 0.0, 0.0, -1.25, 0.0})
                 x.Raw(std::string(reinterpret_cast<const char*>(&v), 8));
             return x.Integers({1, 3, 0, 1, 2}).Close().bytes;
         },
         [](const XMeshBuffers& b)
         {
             EXPECT_EQ(PositionOf(b, 1, 0), 2.5f);
             EXPECT_EQ(PositionOf(b, 2, 1), -1.25f);
         }},
        {"EmptyIntegerListsBetweenValues",
         []
         {
             CXTokens x;
             x.Name("Mesh").Open().Integers({}).Integers({3}).Integers({});
             x.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Floats({}).Integers({1, 3, 0, 1, 2});
             return x.Close().bytes;
         },
         [](const XMeshBuffers& b) {
             EXPECT_EQ(b.indices, (std::vector<uint32_t>{0, 1, 2}));
         }},
        {"PentagonCutIntoAFan",
         []
         {
             return Text("Mesh p {\n 5;\n 0.0;0.0;0.0;, 1.0;0.0;0.0;, 2.0;1.0;0.0;,"
                         " 1.0;2.0;0.0;, 0.0;1.0;0.0;;\n 1;\n 5;0,1,2,3,4;;\n}\n");
         },
         [](const XMeshBuffers& b) {
             EXPECT_EQ(b.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
         }},
        {"NormalsSplitAVertexNamedWithTwo",
         []
         {
             return Text("Mesh q {\n 4;\n 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;\n"
                         " 2;\n 3;0,1,2;, 3;0,2,3;;\n MeshNormals {\n  2;\n  0.0;0.0;2.0;,"
                         " 0.0;0.0;-1.0;;\n  2;\n  3;0,0,0;, 3;1,1,1;;\n }\n}\n");
         },
         [](const XMeshBuffers& b)
         {
             // Vertices 0 and 2 again, for the second face, after the four.
             EXPECT_EQ(b.vertexCount, 6u);
             EXPECT_EQ(b.indices, (std::vector<uint32_t>{0, 1, 2, 4, 5, 3}));
             EXPECT_EQ(PositionOf(b, 5, 0), 1.0f);
             EXPECT_EQ(NormalOf(b, 0, 2), 1.0f) << "made of unit length";
             EXPECT_EQ(NormalOf(b, 4, 2), -1.0f);
         }},
        {"FramesMoveTheirMeshes",
         []
         {
             // Scale by 2 and move by (10, 0, 0), inside a frame turning a
             // quarter about z: the inner transform applies first.
             return Text(
                 "Frame outer {\n FrameTransformMatrix { 0.0,1.0,0.0,0.0, -1.0,0.0,0.0,0.0,"
                 " 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n Frame inner {\n"
                 "  FrameTransformMatrix { 2.0,0.0,0.0,0.0, 0.0,2.0,0.0,0.0,"
                 " 0.0,0.0,2.0,0.0, 10.0,0.0,0.0,1.0;; }\n"
                 "  Mesh t {\n 3;\n 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n 1;\n"
                 " 3;0,1,2;;\n MeshNormals { 1; 1.0;0.0;0.0;; 1; 3;0,0,0;; }\n  }\n }\n}\n");
         },
         [](const XMeshBuffers& b)
         {
             // (1, 0, 0): (12, 0, 0) inside, then turned to (0, 12, 0).
             EXPECT_EQ(PositionOf(b, 1, 0), 0.0f);
             EXPECT_EQ(PositionOf(b, 1, 1), 12.0f);
             // (0, 1, 0): (10, 2, 0), turned to (-2, 10, 0).
             EXPECT_EQ(PositionOf(b, 2, 0), -2.0f);
             EXPECT_EQ(PositionOf(b, 2, 1), 10.0f);
             // The normal (1, 0, 0) turns with the frame, stays of unit length
             // under the scale and does not move with the translation.
             EXPECT_EQ(NormalOf(b, 0, 0), 0.0f);
             EXPECT_EQ(NormalOf(b, 0, 1), 1.0f);
             EXPECT_EQ(NormalOf(b, 0, 2), 0.0f);
         }},
        {"MaterialsByReferenceAndSeveralMeshes",
         []
         {
             return Text("Material Shared {\n 0.0;0.0;1.0;1.0;;\n 3.0;\n 0.0;0.0;0.0;;\n"
                         " 0.0;0.0;0.0;;\n TextureFilename { \"shared.dds\"; }\n}\n"
                         "Mesh a {\n 3;\n 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n 1;\n"
                         " 3;0,1,2;;\n MeshMaterialList { 1; 1; 0;; { Shared } }\n}\n"
                         "Mesh b {\n 3;\n 5.0;0.0;0.0;, 6.0;0.0;0.0;, 5.0;1.0;0.0;;\n 2;\n"
                         " 3;0,1,2;, 3;2,1,0;;\n MeshMaterialList { 2; 2; 1, 0;;\n"
                         "  Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
                         "  { Shared }\n }\n}\n"
                         "Mesh c {\n 3;\n 9.0;0.0;0.0;, 8.0;0.0;0.0;, 9.0;1.0;0.0;;\n 1;\n"
                         " 3;0,1,2;;\n}\n");
         },
         [](const XMeshBuffers& b)
         {
             // a: Shared; b: red, Shared; c: the grey default. Faces by
             // material: a's, b's second, b's first, c's.
             ASSERT_EQ(b.materials.size(), 4u);
             EXPECT_STREQ(b.materials[0].texture, "shared.dds");
             EXPECT_EQ(b.materials[1].diffuse[0], 1.0f);
             EXPECT_STREQ(b.materials[2].texture, "shared.dds");
             EXPECT_EQ(b.materials[3].diffuse[0], 0.5f);
             EXPECT_EQ(b.attributes, (std::vector<uint32_t>{0, 1, 2, 3}));
             EXPECT_EQ(b.indices, (std::vector<uint32_t>{0, 1, 2, 5, 4, 3, 3, 4, 5, 6, 7, 8}));
             EXPECT_EQ(b.vertexCount, 9u);
         }},
        {"ExportersTemplatesAndExtensionData",
         []
         {
             // Standard template definitions, a header, and data the reader
             // does not use inside the mesh: the platform's reader knew
             // neither VertexDuplicationIndices nor FVFData.
             return Text("template Vector {\n <3D82AB5E-62DA-11cf-AB39-0020AF71E433>\n FLOAT x;\n"
                         " FLOAT y;\n FLOAT z;\n}\n"
                         "template Mesh {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n"
                         " DWORD nVertices;\n array Vector vertices[nVertices];\n"
                         " DWORD nFaces;\n array MeshFace faces[nFaces];\n [...]\n}\n"
                         "Header { 1; 0; 1; }\n"
                         "Mesh t {\n 3;\n 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n 1;\n"
                         " 3;0,1,2;;\n VertexDuplicationIndices { 3; 3; 0, 1, 2;; }\n"
                         " FVFData { 258; 2; 0, 0;; }\n"
                         " DeclData { 1; 2;0;3;0;; 3; 0, 0, 0;; }\n"
                         " XSkinMeshHeader { 1; 1; 0; }\n"
                         " MeshTextureCoords { 3; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;; }\n}\n");
         },
         [](const XMeshBuffers& b)
         {
             EXPECT_EQ(b.fvf, 0x102u);
             EXPECT_EQ(b.vertexCount, 3u);
         }},
        {"ArraysOfAMemberlessTemplate",
         []
         {
             return Text("template Nothing {\n <11111111-2222-3333-4444-555555555555>\n}\n"
                         "template Many {\n <11111111-2222-3333-4444-555555555556>\n"
                         " DWORD n;\n array Nothing items[n];\n}\n"
                         "Many { 4000000000; }\n") +
                    kTextTriangle;
         },
         [](const XMeshBuffers& b) { EXPECT_EQ(b.vertexCount, 3u); }},
        {"MultiplyingFrameReferences",
         []
         {
             // Each frame names the one before twice: 2^40 copies, were
             // references copied.
             std::string text = "Frame f0 { }\n";
             for (int i = 1; i <= 40; ++i)
                 text += "Frame f" + std::to_string(i) + " { { f" + std::to_string(i - 1) +
                         " } { f" + std::to_string(i - 1) + " } }\n";
             return Text(text) + kTextTriangle;
         },
         [](const XMeshBuffers& b) { EXPECT_EQ(b.vertexCount, 3u); }},
        {"OneVertexShared100000Faces",
         []
         {
             // A fan of 100,000 faces about vertex 0.
             CXTokens x;
             std::vector<float> positions = {0, 0, 0};
             std::vector<uint32_t> faces = {100000};
             for (uint32_t i = 0; i <= 100000; ++i)
             {
                 positions.insert(positions.end(), {float(i), 1.0f, 0.0f});
                 if (i < 100000)
                     faces.insert(faces.end(), {3, 0, i + 1, i + 2});
             }
             x.Name("Mesh").Open().Integers({100002}).Floats(positions).Integers(faces);
             return x.Close().bytes;
         },
         [](const XMeshBuffers& b)
         {
             EXPECT_EQ(b.triangleCount, 100000u);
             EXPECT_TRUE(b.wideIndices);
             // Inner faces have their two fan neighbours.
             EXPECT_EQ(b.adjacency[50000 * 3], 49999u);
             EXPECT_EQ(b.adjacency[50000 * 3 + 2], 50001u);
         }},
        {"OneEdgeOf100000Faces",
         []
         {
             CXTokens x;
             std::vector<uint32_t> faces = {100000};
             for (uint32_t i = 0; i < 100000; ++i)
                 faces.insert(faces.end(), {3, 0, 1, 2 + i % 2});
             x.Name("Mesh").Open().Integers({4}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0});
             return x.Integers(faces).Close().bytes;
         },
         [](const XMeshBuffers& b) { EXPECT_EQ(b.triangleCount, 100000u); }},
        {"CompressedQuad", [] { return CompressXFile(BinaryXQuad("brick-red.dds"), 16); },
         [](const XMeshBuffers& b)
         {
             EXPECT_EQ(b.fvf, 0x112u);
             ASSERT_EQ(b.materials.size(), 1u);
             EXPECT_STREQ(b.materials[0].texture, "brick-red.dds");
         }},
        {"VertexColours",
         []
         {
             return Text("Mesh t {\n 3;\n 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n 1;\n"
                         " 3;0,1,2;;\n MeshVertexColors { 1; 1; 1.0;0.5;0.0;1.0;;; }\n}\n");
         },
         [](const XMeshBuffers& b)
         {
             ASSERT_EQ(b.fvf, 0x042u);
             uint32_t colors[3];
             for (int v = 0; v < 3; ++v)
                 std::memcpy(&colors[v], &b.vertices[v * 16 + 12], 4);
             EXPECT_EQ(colors[1], 0xFFFF7F00u); // 0.5 of 255 is 127
             EXPECT_EQ(colors[0], 0xFFFFFFFFu) << "unlisted: white";
         }},
        // The bounds themselves pass.
        {"Templates100", [] { return Templates(100); },
         [](const XMeshBuffers& b) { EXPECT_EQ(b.vertexCount, 3u); }},
        {"Members50", [] { return Members(50); },
         [](const XMeshBuffers& b) { EXPECT_EQ(b.vertexCount, 3u); }},
        {"Children200", [] { return Children(200); },
         [](const XMeshBuffers& b) { EXPECT_EQ(b.vertexCount, 3u); }},
        {"NamesOfTheLongestLengthAccepted",
         []
         {
             CXTokens x;
             x.Token(31).Name(std::string(39, 't')).Open().Token(41).Name(std::string(39, 'm'));
             x.Token(20).Close();
             x.Name("Frame").Name(std::string(259, 'f')).Open();
             return Triangle(x).Close().Close().bytes;
         },
         [](const XMeshBuffers& b) { EXPECT_EQ(b.vertexCount, 3u); }},
    };
}

class XFileReaderGood : public testing::TestWithParam<GoodFile>
{
};

TEST_P(XFileReaderGood, GivesTheMeshItDescribes)
{
    XMeshBuffers buffers;
    ASSERT_EQ(Read(GetParam().bytes(), &buffers), "ok");
    EXPECT_EQ(buffers.vertices.size(), size_t(buffers.vertexCount) * buffers.stride);
    EXPECT_EQ(buffers.indices.size(), size_t(buffers.triangleCount) * 3);
    for (uint32_t index : buffers.indices)
        ASSERT_LT(index, buffers.vertexCount);
    for (uint32_t attribute : buffers.attributes)
        ASSERT_LT(attribute, buffers.materials.size());
    GetParam().expect(buffers);
}

INSTANTIATE_TEST_SUITE_P(Table, XFileReaderGood, testing::ValuesIn(GoodFiles()),
                         [](const testing::TestParamInfo<GoodFile>& info)
                         { return std::string(info.param.name); });

// Frames nested depth deep, a reference to a frame named nowhere in the
// innermost.
std::string NestedReference(int depth)
{
    CXTokens x;
    for (int i = 0; i < depth; ++i)
        x.Name("Frame").Open();
    x.Open().Name("Nowhere").Close();
    for (int i = 0; i < depth; ++i)
        x.Close();
    return x.bytes;
}

// The triangle with one vertex colour, for the vertex given.
std::string TriangleWithColourOf(uint32_t vertex)
{
    CXTokens x;
    Triangle(x).Name("MeshVertexColors").Open().Integers({1, vertex}).Floats({1, 0, 0, 1});
    return x.Close().Close().bytes;
}

struct BadFile
{
    const char* name;
    std::function<std::string()> bytes;
    const char* fault;
};

void PrintTo(const BadFile& bad, std::ostream* out)
{
    *out << bad.name;
}

std::vector<BadFile> BadFiles()
{
    return {
        // Template definitions that ran past the platform's fixed tables.
        {"TemplateName40",
         [] { return CXTokens().Token(31).Name(std::string(40, 't')).Open().Close().bytes; },
         "a template name of 40 bytes, longer than 39 (at byte 18)"},
        {"MemberName40",
         []
         {
             CXTokens x;
             x.Token(31).Name("T").Open().Token(41).Name(std::string(40, 'm')).Token(20);
             return x.Close().bytes;
         },
         "a member name of 40 bytes, longer than 39 (at byte 29)"},
        {"Members51", [] { return Members(51); },
         "a template of more than 50 members (at byte 586)"},
        {"Templates101", [] { return Templates(101); },
         "more than 100 template definitions (at byte 1316)"},
        {"RestrictionList51",
         []
         {
             CXTokens x;
             x.Token(31).Name("T").Open().Token(14);
             for (int i = 0; i < 51; ++i)
                 x.Name("R").Token(19);
             return x.Token(15).Close().bytes;
         },
         // The list opens at 27; each name and comma takes 9 bytes.
         "a restriction list of more than 50 templates (at byte 479)"},
        {"OwnTemplateWithTextureFilenamesGuid",
         []
         {
             return Text("template Mine {\n <A42790E1-7810-11cf-8F52-0040333594A3>\n DWORD a;\n"
                         " DWORD b;\n}\n") +
                    kTextTriangle;
         },
         "a template Mine that takes the GUID of the standard template TextureFilename "
         "(at byte 34)"},
        {"StandardNameWithAnotherGuid",
         []
         {
             return Text("template Material {\n <01234567-89AB-CDEF-0123-456789ABCDEF>\n"
                         " DWORD a;\n}\n") +
                    kTextTriangle;
         },
         "a template Material with another GUID than the standard one (at byte 38)"},
        {"TemplateInsideAnObject", [] { return Text("Frame f {\n template T { }\n}\n"); },
         "a template definition inside an object (at byte 28)"},
        // Objects and references.
        {"Children201", [] { return Children(201); },
         "an object with more than 200 children (at byte 3029)"},
        {"SelfReference", [] { return Text("Frame A {\n { A }\n}\n"); },
         "a reference to itself or to an object it lies in (at byte 28)"},
        {"AncestorReference", [] { return Text("Frame A {\n Frame B {\n  { A }\n }\n}\n"); },
         "a reference to itself or to an object it lies in (at byte 40)"},
        {"ReferenceToNothing", [] { return Text("Frame A {\n { Later }\n}\nFrame Later { }\n"); },
         "a reference to no object before it (at byte 28)"},
        {"ReferenceOfAListToAFrame",
         []
         {
             return Text("Frame F { }\nMesh t {\n 3;\n 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n"
                         " 1;\n 3;0,1,2;;\n MeshMaterialList { 1; 1; 0;; { F } }\n}\n");
         },
         "a reference in a material list to an object that is not a Material (at byte 130)"},
        {"NestedPast64",
         []
         {
             CXTokens x;
             for (int i = 0; i < 65; ++i)
                 x.Name("Frame").Open();
             return x.bytes;
         },
         "braces nested more than 64 deep (at byte 859)"},
        // 64 frames of 13 bytes from byte 16, then a reference's brace.
        {"ReferenceNestedPast64", [] { return NestedReference(64); },
         "braces nested more than 64 deep (at byte 848)"},
        // Names and strings past the platform's 512-byte value buffer.
        {"Name513", [] { return CXTokens().Name(std::string(513, 'n')).Open().Close().bytes; },
         "a name of 513 bytes, longer than 259 (at byte 18)"},
        {"String600", [] { return BinaryXQuad(std::string(600, 's')); },
         // The string's length word: the quad's tokens before the string
         // take 429 bytes, the string's token 2.
         "a string of 600 bytes, longer than 259 (at byte 447)"},
        // The meaning of a mesh.
        {"FaceNamesAMissingVertex",
         []
         {
             CXTokens x;
             x.Name("Mesh").Open().Integers({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
             return x.Integers({1, 3, 0, 1, 3}).Close().bytes;
         },
         // Mesh 10, open 2, count 10, floats 42: the faces' list at 80, its
         // fifth element at 80 + 6 + 16.
         "a face naming vertex 3 of 3 (at byte 102)"},
        // The triangle ends at 106; MeshVertexColors 22, open 2: the list
        // at 130, its second element (the index) at 130 + 6 + 4.
        {"ColourNamesAMissingVertex", [] { return TriangleWithColourOf(3); },
         "a colour naming vertex 3 of 3 (at byte 140)"},
        {"FaceOfTwoCorners",
         []
         {
             CXTokens x;
             x.Name("Mesh").Open().Integers({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
             return x.Integers({1, 2, 0, 1}).Close().bytes;
         },
         "a face of 2 corners, fewer than 3 (at byte 90)"},
        {"VerticesPastTheEnd",
         [] { return CXTokens().Name("Mesh").Open().Integers({1000000}).Close().bytes; },
         "a mesh of 1000000 vertices, more than the rest of the file holds (at byte 34)"},
        {"VerticesPastTheLimit",
         [] { return CXTokens().Name("Mesh").Open().Integers({0x7FFFFFFF}).Close().bytes; },
         "a mesh of 2147483647 vertices, more than 1048576 (at byte 34)"},
        {"MeshDataCutShort",
         [] {
             return CXTokens().Name("Mesh").Open().Integers({3}).Floats({0, 0}).Close().bytes;
         },
         "a Mesh object without its positions (at byte 52)"},
        {"NormalsForOtherFaces",
         []
         {
             CXTokens x;
             Triangle(x).Name("MeshNormals").Open().Integers({1}).Floats({0, 0, 1});
             return x.Integers({2, 3, 0, 0, 0, 3, 0, 0, 0}).Close().Close().bytes;
         },
         // The triangle ends at 106; MeshNormals 17, open 2, count 10,
         // floats 18: the faces' list at 153, its count 6 bytes on.
         "a MeshNormals of 2 faces for a mesh of 1 (at byte 159)"},
        {"TextureCoordinatesForOtherVertices",
         []
         {
             CXTokens x;
             Triangle(x).Name("MeshTextureCoords").Open().Integers({2}).Floats({0, 0, 1, 1});
             return x.Close().Close().bytes;
         },
         "a MeshTextureCoords of 2 coordinates for a mesh of 3 vertices (at byte 137)"},
        {"MaterialPastTheList",
         []
         {
             CXTokens x;
             Triangle(x).Name("MeshMaterialList").Open().Integers({1, 1, 1});
             return x.Close().Close().bytes;
         },
         "a face's material 1 of a list of 1 (at byte 144)"},
        {"ListWithFewerMaterialsThanItCounts",
         []
         {
             CXTokens x;
             Triangle(x).Name("MeshMaterialList").Open().Integers({2, 1, 0});
             x.Name("Material").Open().Floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}).Close();
             return x.Close().Close().bytes;
         },
         // The list's closing brace: the list's integers end at 148, the
         // material takes 68 bytes.
         "a material list of 2 materials with 1 given (at byte 216)"},
        {"ValueOutsideEveryObject", [] { return CXTokens().Integers({7}).bytes; },
         "a value outside every object (at byte 22)"},
        {"NoMesh", [] { return Text("Frame f { }\n"); },
         "a file without a mesh that has faces (at byte 29)"},
        {"CompressedWithADamagedMesh",
         []
         {
             CXTokens x;
             x.Name("Mesh").Open().Integers({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
             return CompressXFile(x.Integers({1, 3, 0, 1, 9}).Close().bytes);
         },
         "in its inflated bytes, a face naming vertex 9 of 3 (at byte 102)"},
    };
}

class XFileReaderBad : public testing::TestWithParam<BadFile>
{
};

TEST_P(XFileReaderBad, IsRefusedWithWhatAndWhere)
{
    EXPECT_EQ(Read(GetParam().bytes()), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(Table, XFileReaderBad, testing::ValuesIn(BadFiles()),
                         [](const testing::TestParamInfo<BadFile>& info)
                         { return std::string(info.param.name); });

// The last nesting a reference may sit at and the last vertex a colour may
// name: the reference is read (and names nothing), the colour is taken.
TEST(XFileReader, TakesAReferenceAt64DeepAndAColourOfTheLastVertex)
{
    EXPECT_EQ(Read(NestedReference(63)), "a reference to no object before it (at byte 835)");
    EXPECT_EQ(Read(TriangleWithColourOf(2)), "ok");
}

// References that copy materials cost their share of the walk: a file of
// many meshes, each with a list of 200 references to one material with a
// long texture name, runs out of its budget before it is read.
TEST(XFileReader, CopiesByReferenceAreBoundedByTheWalk)
{
    CXTokens x;
    x.Name("Material").Name("M").Open().Floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    x.Name("TextureFilename").Open().String(std::string(259, 't')).Close().Close();
    for (int mesh = 0; mesh < 50; ++mesh)
    {
        Triangle(x).Name("MeshMaterialList").Open().Integers({200, 1, 0});
        for (int i = 0; i < 200; ++i)
            x.Open().Name("M").Close();
        x.Close().Close();
    }
    const std::string fault = Read(x.bytes);
    const std::string expected =
        "a file whose reading would take more than a bounded walk of its bytes (at byte ";
    EXPECT_EQ(fault.compare(0, expected.size(), expected), 0) << fault;
}

// Every cut of the binary quad inside its object and every flipped bit
// either reads to a sound mesh or is refused; nothing is read past the end.
TEST(XFileReader, EveryCutAndFlippedBitIsReadSoundlyOrRefused)
{
    const std::string quad = BinaryXQuad("brick-red.dds");
    for (size_t size = 0; size < quad.size(); ++size)
        EXPECT_NE(Read(quad.substr(0, size)), "ok") << "cut at " << size;
    for (size_t at = 16; at < quad.size(); ++at)
        for (int bit = 0; bit < 8; ++bit)
        {
            std::string flipped = quad;
            flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
            XMeshBuffers buffers;
            if (Read(flipped, &buffers) != "ok")
                continue;
            for (uint32_t index : buffers.indices)
                ASSERT_LT(index, buffers.vertexCount) << at << ":" << bit;
            for (uint32_t attribute : buffers.attributes)
                ASSERT_LT(attribute, buffers.materials.size()) << at << ":" << bit;
        }
}
} // namespace

namespace
{
// The file bound at its edge: a file of 16 MiB is read (and refused only for
// what it holds), one byte more is refused for its size.
TEST(XFileReader, ReadsAFileOf16MiBAndRefusesOneByteMore)
{
    std::string sixteenMiB = CXTokens().bytes;
    for (size_t k = 0; k < ((16u << 20) - 16) / 2; ++k)
        sixteenMiB.append("\x14\x00", 2);
    ASSERT_EQ(sixteenMiB.size(), 16u << 20);
    const std::string tooLarge = "a file larger than 16 MiB (at byte 16777216)";
    EXPECT_NE(Read(sixteenMiB), tooLarge);
    EXPECT_EQ(Read(sixteenMiB + ";"), tooLarge);
}
} // namespace
