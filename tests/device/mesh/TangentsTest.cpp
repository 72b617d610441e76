// ComputeTangents against cases whose tangent is known exactly: planar
// mappings (plain, rotated, mirrored, skewed), tilted normals, a patch of a
// sphere, degenerate faces, and layouts other than TangentVertex.
#include "mesh/Tangents.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TangentVertex.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Each test builds one D3DX mesh on a fresh device, runs ComputeTangents on it in place and checks
// the vertices it finds there afterwards. MakeMesh stores the mesh in the fixture, ReadVertices
// copies its vertices back out, and TearDown releases whatever mesh is left. Vertex presets the
// tangent to kUnset, so a tangent that was never written fails the checks instead of passing by
// luck. Tests with another vertex layout use the raw-byte MakeMesh and lock the buffer themselves.
const float kPi = 3.14159265358979f;
// Far from any right answer: its length is about 12.1, so it fails the unit-length checks as well
// as the direct comparisons.
const D3DXVECTOR3 kUnset(7.0f, 7.0f, 7.0f);

class Tangents : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, but TearDown still runs, so TearDown
    // has to cope with a mesh that was never made.
    void SetUp() override { ASSERT_EQ(testDevice.Open(), S_OK); }
    void TearDown() override
    {
        // Null when SetUp failed or when a test released its mesh itself. The mesh goes before the
        // device it was created on is closed.
        if (mesh)
            mesh->Release();
        testDevice.Close();
    }

    // Builds mesh from raw vertex bytes in the given layout.
    void MakeMesh(const void* vertexBytes, DWORD vertexCount, const std::vector<DWORD>& indices,
                  const D3DVERTEXELEMENT9* layout, DWORD options = D3DXMESH_SYSTEMMEM)
    {
        // D3DXCreateMesh overwrites the mesh pointer, so mesh must be null on entry. A test that
        // builds several meshes releases each one before the next call.
        ASSERT_EQ(D3DXCreateMesh(static_cast<DWORD>(indices.size() / 3), vertexCount, options,
                                 layout, testDevice.Device(), &mesh),
                  S_OK);
        void* data = nullptr;
        ASSERT_EQ(mesh->LockVertexBuffer(0, &data), S_OK);
        // The stride comes from the mesh, that is from layout, so vertexBytes must hold
        // vertexCount vertices packed exactly as the layout describes.
        std::memcpy(data, vertexBytes, vertexCount * mesh->GetNumBytesPerVertex());
        mesh->UnlockVertexBuffer();
        ASSERT_EQ(mesh->LockIndexBuffer(0, &data), S_OK);
        for (size_t k = 0; k < indices.size(); ++k)
        {
            // The mesh option decides the width of the index buffer. Without D3DXMESH_32BIT each
            // index is cut to 16 bits, which is ample here: the largest mesh built this way, the
            // sphere patch, has 17 * 17 = 289 vertices.
            if (options & D3DXMESH_32BIT)
                static_cast<DWORD*>(data)[k] = indices[k];
            else
                static_cast<WORD*>(data)[k] = static_cast<WORD>(indices[k]);
        }
        mesh->UnlockIndexBuffer();
    }

    void MakeMesh(const std::vector<TangentVertex>& vertices, const std::vector<DWORD>& indices,
                  DWORD options = D3DXMESH_SYSTEMMEM)
    {
        // The copy uses the stride of kTangentVertex, so that declaration and the TangentVertex
        // struct have to agree in size.
        MakeMesh(vertices.data(), static_cast<DWORD>(vertices.size()), indices, kTangentVertex,
                 options);
    }

    // Valid just for meshes in the kTangentVertex layout, because the bytes are copied straight
    // into TangentVertex objects.
    std::vector<TangentVertex> ReadVertices()
    {
        std::vector<TangentVertex> result(mesh->GetNumVertices());
        void* data = nullptr;
        // EXPECT and not ASSERT, since gtest's fatal assertions cannot be used in a function that
        // returns a value. The null check below keeps the copy from running after a failed lock.
        EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
        if (data)
        {
            std::memcpy(result.data(), data, result.size() * sizeof(TangentVertex));
            mesh->UnlockVertexBuffer();
        }
        return result;
    }

    CTestDevice testDevice;
    ID3DXMesh* mesh = nullptr;
};

TangentVertex Vertex(float x, float y, float z, float u, float v,
                     D3DXVECTOR3 normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f))
{
    return {D3DXVECTOR3(x, y, z), normal, kUnset, D3DXVECTOR2(u, v)};
}

// Compares component by component; a tolerance of 0 demands exact equality, which is how the tests
// check that a value was left alone.
void ExpectVector(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance,
                  const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A 3 x 3 grid of vertices on z = 0 with the mapping (u, v) = map(x, y).
struct PlanarCase
{
    const char* name;
    // The mapping is linear: u = uFromX * x + uFromY * y, and v likewise from the other two.
    float uFromX, uFromY, vFromX, vFromY;
    D3DXVECTOR3 normal;
    // The direction in which u grows while v stays constant, made perpendicular to normal and of
    // unit length.
    D3DXVECTOR3 expectedTangent;
};

// gtest finds this by name and prints the case's name on a failure instead of its raw bytes.
void PrintTo(const PlanarCase& c, std::ostream* os)
{
    *os << c.name;
}

class TangentsOfAPlane : public Tangents, public ::testing::WithParamInterface<PlanarCase>
{
};

TEST_P(TangentsOfAPlane, PointAlongIncreasingU)
{
    const PlanarCase& c = GetParam();
    std::vector<TangentVertex> vertices;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
        {
            // Nine vertices at 0, 0.5 and 1 along each axis, numbered row by row, so that vertex 4
            // is the centre, shared by several faces, and vertex 0 is a corner with a single one.
            const float x = 0.5f * i, y = 0.5f * j;
            vertices.push_back(Vertex(x, y, 0.0f, c.uFromX * x + c.uFromY * y,
                                      c.vFromX * x + c.vFromY * y, c.normal));
        }
    std::vector<DWORD> indices;
    for (DWORD j = 0; j < 2; ++j)
        for (DWORD i = 0; i < 2; ++i)
        {
            const DWORD a = j * 3 + i;
            // Two triangles for the cell whose lowest corner is a. For a = 0 they are 0, 3, 1 and
            // 1, 3, 4, both clockwise seen from +z, so the expected tangent does not rest on the
            // faces winding around the normal in one particular sense.
            indices.insert(indices.end(), {a, a + 3, a + 1, a + 1, a + 3, a + 4});
        }
    MakeMesh(vertices, indices);

    ASSERT_EQ(ComputeTangents(mesh), S_OK);
    const std::vector<TangentVertex> result = ReadVertices();
    for (size_t k = 0; k < result.size(); ++k)
    {
        // The mapping is linear, so all faces share one gradient and all nine vertices must get
        // the same tangent, however the faces are weighted.
        ExpectVector(result[k].tangent, c.expectedTangent, 1e-5f, c.name);
        // The tangents are written into the same buffer that holds the input, so the neighbouring
        // elements must come back bit for bit equal in value, even a normal of length 3.
        ExpectVector(result[k].position, vertices[k].position, 0.0f, "position untouched");
        ExpectVector(result[k].normal, vertices[k].normal, 0.0f, "normal untouched");
    }
}

const float kCos30 = std::cos(kPi / 6.0f);
const float kSin30 = std::sin(kPi / 6.0f);
const D3DXVECTOR3 kUp(0.0f, 0.0f, 1.0f);

// The expected value for a tilted normal follows by projection: (1, 0, 0) minus 0.6 * (0.6, 0,
// 0.8) is (0.64, 0, -0.48), whose length is 0.8, giving (0.8, 0, -0.6). For the mirrored case u =
// -x, so u grows towards -x. The names also become the test names, so they must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Mappings, TangentsOfAPlane,
    ::testing::Values(
        PlanarCase{"UAlongX", 1.0f, 0.0f, 0.0f, 1.0f, kUp, D3DXVECTOR3(1.0f, 0.0f, 0.0f)},
        PlanarCase{"UAlongXVDown", 1.0f, 0.0f, 0.0f, -1.0f, kUp, D3DXVECTOR3(1.0f, 0.0f, 0.0f)},
        PlanarCase{"MirroredUAlongMinusX", -1.0f, 0.0f, 0.0f, 1.0f, kUp,
                   D3DXVECTOR3(-1.0f, 0.0f, 0.0f)},
        PlanarCase{"RotatedBy30Degrees", kCos30, kSin30, -kSin30, kCos30, kUp,
                   D3DXVECTOR3(kCos30, kSin30, 0.0f)},
        PlanarCase{"UStretchedFourTimes", 4.0f, 0.0f, 0.0f, 0.25f, kUp,
                   D3DXVECTOR3(1.0f, 0.0f, 0.0f)},
        // u = x + y, v = y: moving along +u at constant v is moving along +x,
        // although u grows fastest along the diagonal.
        PlanarCase{"Skewed", 1.0f, 1.0f, 0.0f, 1.0f, kUp, D3DXVECTOR3(1.0f, 0.0f, 0.0f)},
        PlanarCase{"NormalTiltedTowardsX", 1.0f, 0.0f, 0.0f, 1.0f, D3DXVECTOR3(0.6f, 0.0f, 0.8f),
                   D3DXVECTOR3(0.8f, 0.0f, -0.6f)},
        PlanarCase{"NormalNotOfUnitLength", 1.0f, 0.0f, 0.0f, 1.0f, D3DXVECTOR3(0.0f, 0.0f, 3.0f),
                   D3DXVECTOR3(1.0f, 0.0f, 0.0f)}),
    [](const ::testing::TestParamInfo<PlanarCase>& info) { return std::string(info.param.name); });

TEST_F(Tangents, FollowTheLongitudeOnASpherePatch)
{
    // Longitude phi in [0, 60] degrees drives u, colatitude theta in [60, 120]
    // drives v; the exact tangent is dP/dphi = (-sin phi, cos phi, 0).
    const int steps = 16;
    std::vector<TangentVertex> vertices;
    std::vector<D3DXVECTOR3> expected;
    for (int j = 0; j <= steps; ++j)
        for (int i = 0; i <= steps; ++i)
        {
            // i runs to steps inclusive, so phi covers both ends of the range: i = 0 gives 0, i =
            // 8 gives 30 degrees and i = 16 gives 60.
            const float phi = (kPi / 3.0f) * i / steps;
            const float theta = kPi / 3.0f + (kPi / 3.0f) * j / steps;
            const D3DXVECTOR3 p(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                std::cos(theta));
            // The sphere has radius 1 and its centre at the origin, so the position p doubles as
            // the unit normal.
            vertices.push_back(Vertex(p.x, p.y, p.z, static_cast<float>(i) / steps,
                                      static_cast<float>(j) / steps, p));
            expected.push_back(D3DXVECTOR3(-std::sin(phi), std::cos(phi), 0.0f));
        }
    std::vector<DWORD> indices;
    // Vertices per row, one more than the number of cells: 17 for 16 steps.
    const DWORD row = steps + 1;
    for (DWORD j = 0; j < static_cast<DWORD>(steps); ++j)
        for (DWORD i = 0; i < static_cast<DWORD>(steps); ++i)
        {
            const DWORD a = j * row + i;
            indices.insert(indices.end(), {a, a + 1, a + row, a + 1, a + row + 1, a + row});
        }
    MakeMesh(vertices, indices);

    ASSERT_EQ(ComputeTangents(mesh), S_OK);
    const std::vector<TangentVertex> result = ReadVertices();
    // The flat faces only approximate the sphere, with cells 3.75 degrees wide, and vertices on
    // the border have faces on one side only. The direction is therefore allowed to be up to 2
    // degrees off, while unit length and the right angle to the normal must hold to 1e-5.
    const float cosTwoDegrees = std::cos(2.0f * kPi / 180.0f);
    for (size_t k = 0; k < result.size(); ++k)
    {
        const D3DXVECTOR3& t = result[k].tangent;
        EXPECT_NEAR(D3DXVec3Length(&t), 1.0f, 1e-5f) << "vertex " << k;
        EXPECT_NEAR(D3DXVec3Dot(&t, &result[k].normal), 0.0f, 1e-5f) << "vertex " << k;
        EXPECT_GT(D3DXVec3Dot(&t, &expected[k]), cosTwoDegrees) << "vertex " << k;
    }
}

TEST_F(Tangents, IgnoreFacesDegenerateInPositionOrTextureSpace)
{
    std::vector<TangentVertex> vertices = {
        Vertex(0.0f, 0.0f, 0.0f, 0.0f, 0.0f), Vertex(1.0f, 0.0f, 0.0f, 1.0f, 0.0f),
        Vertex(0.0f, 1.0f, 0.0f, 0.0f, 1.0f),
        // Same place as vertex 0, with a texture coordinate that would give a
        // face through 0, 3, 2 the direction -y if it were not ignored.
        Vertex(0.0f, 0.0f, 0.0f, 0.0f, 5.0f),
        // Texture coordinates on one line: no gradient at all.
        Vertex(1.0f, 1.0f, 0.0f, 0.5f, 0.5f)};
    // One good face followed by three degenerate ones: 0, 3, 2 has no area because 0 and 3
    // coincide, 1, 4, 2 has its texture coordinates on the line u + v = 1, and 0, 0, 1 repeats an
    // index.
    std::vector<DWORD> indices = {0, 1, 2, 0, 3, 2, 1, 4, 2, 0, 0, 1};
    MakeMesh(vertices, indices);

    ASSERT_EQ(ComputeTangents(mesh), S_OK);
    const std::vector<TangentVertex> result = ReadVertices();
    // Vertices 3 and 4 belong to degenerate faces alone and have no direction to compare with;
    // what such a vertex receives is checked by the next test.
    for (int k : {0, 1, 2})
        ExpectVector(result[k].tangent, D3DXVECTOR3(1.0f, 0.0f, 0.0f), 1e-5f, "good face only");
}

TEST_F(Tangents, GiveAVertexWithoutAGradientAUnitVectorPerpendicularToItsNormal)
{
    const D3DXVECTOR3 tilted(0.6f, 0.0f, 0.8f);
    const D3DXVECTOR3 alongX(1.0f, 0.0f, 0.0f);
    std::vector<TangentVertex> vertices = {
        Vertex(0.0f, 0.0f, 0.0f, 0.0f, 0.0f), Vertex(1.0f, 0.0f, 0.0f, 1.0f, 0.0f),
        Vertex(0.0f, 1.0f, 0.0f, 0.0f, 1.0f),
        // In no face.
        Vertex(5.0f, 5.0f, 0.0f, 0.0f, 0.0f, tilted),
        // Only in a face whose texture coordinates are all the same.
        Vertex(6.0f, 5.0f, 0.0f, 0.0f, 0.0f, alongX), Vertex(5.0f, 6.0f, 0.0f, 0.0f, 0.0f, kUp),
        // Gradient along its own normal, so nothing is left after projection.
        Vertex(0.0f, 0.0f, 2.0f, 0.0f, 0.0f, alongX), Vertex(1.0f, 0.0f, 2.0f, 1.0f, 0.0f, alongX),
        Vertex(0.0f, 1.0f, 2.0f, 0.0f, 1.0f, alongX)};
    // Face 0, 1, 2 is ordinary. Face 4, 5, 3 has (0, 0) at all its corners and so no gradient.
    // Face 6, 7, 8 has its gradient along +x, the very direction of its vertices' normals, so the
    // projection leaves a zero vector that cannot be normalised.
    std::vector<DWORD> indices = {0, 1, 2, 4, 5, 3, 6, 7, 8};
    MakeMesh(vertices, indices);

    ASSERT_EQ(ComputeTangents(mesh), S_OK);
    const std::vector<TangentVertex> result = ReadVertices();
    for (int k : {3, 4, 5, 6, 7, 8})
    {
        const D3DXVECTOR3& t = result[k].tangent;
        D3DXVECTOR3 n;
        // With a unit normal the dot product below is the cosine of the angle, so the tolerance
        // means the same for each vertex.
        D3DXVec3Normalize(&n, &result[k].normal);
        // Normalising a zero vector by plain division would give NaN; this check names that
        // outcome directly.
        EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z)) << k;
        EXPECT_NEAR(D3DXVec3Length(&t), 1.0f, 1e-5f) << "vertex " << k;
        EXPECT_NEAR(D3DXVec3Dot(&t, &n), 0.0f, 1e-5f) << "vertex " << k;
    }
}

TEST_F(Tangents, ReadElementOffsetsFromTheDeclaration)
{
    // The order differs from the one Vertex fills in: texture coordinates come before the normal,
    // and a colour lies between the normal and the tangent. Offsets assumed from TangentVertex
    // would read and write the wrong bytes.
    struct OtherVertex
    {
        float position[3];
        float texcoord[2];
        float normal[3];
        DWORD colour;
        float tangent[3];
    };
    static_assert(sizeof(OtherVertex) == 48, "packed as declared");
    const D3DVERTEXELEMENT9 layout[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 20, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 32, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 36, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        D3DDECL_END()};
    // A recognisable pattern in the four bytes just before the tangent, which a tangent written at
    // too low an offset would damage.
    const DWORD kColour = 0x12345678;
    // From the corners, u = -y and v = x. Holding v constant means holding x constant, and u then
    // grows as y falls.
    OtherVertex vertices[3] = {{{0, 0, 0}, {0, 0}, {0, 0, 1}, kColour, {7, 7, 7}},
                               {{1, 0, 0}, {0, 1}, {0, 0, 1}, kColour, {7, 7, 7}},
                               {{0, 1, 0}, {-1, 0}, {0, 0, 1}, kColour, {7, 7, 7}}};
    // u decreases along +y: the tangent is -y.
    MakeMesh(vertices, 3, {0, 1, 2}, layout, D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT);

    // The mesh was made with D3DXMESH_32BIT, so this call also has to read its indices as DWORDs,
    // unlike in the other tests.
    ASSERT_EQ(ComputeTangents(mesh), S_OK);
    OtherVertex* data = nullptr;
    // ReadVertices would interpret these bytes as TangentVertex, so the buffer is read through the
    // struct that matches the layout.
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&data)), S_OK);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(data[k].tangent[0], 0.0f, 1e-5f);
        EXPECT_NEAR(data[k].tangent[1], -1.0f, 1e-5f);
        EXPECT_NEAR(data[k].tangent[2], 0.0f, 1e-5f);
        EXPECT_EQ(data[k].colour, kColour);
        EXPECT_EQ(std::memcmp(data[k].normal, vertices[k].normal, sizeof(data[k].normal)), 0);
        EXPECT_EQ(std::memcmp(data[k].texcoord, vertices[k].texcoord, sizeof(data[k].texcoord)), 0);
    }
    mesh->UnlockVertexBuffer();
}

TEST_F(Tangents, RejectAMeshWithoutTheNeededElements)
{
    // The elements keep their offsets whichever of them a case leaves out. Without the tangent,
    // for example, bytes 24 to 35 are simply a gap, and each case differs from a usable layout in
    // one respect.
    const D3DVERTEXELEMENT9 position = {
        0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0};
    const D3DVERTEXELEMENT9 normal = {
        0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0};
    const D3DVERTEXELEMENT9 tangent = {
        0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0};
    const D3DVERTEXELEMENT9 texcoord = {
        0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0};
    const D3DVERTEXELEMENT9 texcoord3 = {
        0, 36, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0};
    const D3DVERTEXELEMENT9 texcoord1 = {
        0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1};
    const D3DVERTEXELEMENT9 end = D3DDECL_END();
    struct Case
    {
        const char* name;
        std::vector<D3DVERTEXELEMENT9> layout;
    };
    const Case cases[] = {
        {"no tangent", {position, normal, texcoord, end}},
        {"no normal", {position, tangent, texcoord, end}},
        {"no texture coordinates", {position, normal, tangent, end}},
        {"texture coordinates of set 1 only", {position, normal, tangent, texcoord1, end}},
        {"three-float texture coordinates", {position, normal, tangent, texcoord3, end}},
    };
    // Large enough for the widest layout, the one with three-float texture coordinates: 36 + 12 =
    // 48 bytes per vertex.
    const BYTE zeros[3 * 48] = {};
    for (const Case& c : cases)
    {
        MakeMesh(zeros, 3, {0, 1, 2}, c.layout.data());
        EXPECT_EQ(ComputeTangents(mesh), E_INVALIDARG) << c.name;
        // MakeMesh is about to overwrite the pointer, and the null stops TearDown from releasing
        // the last mesh a second time.
        mesh->Release();
        mesh = nullptr;
    }
    EXPECT_EQ(ComputeTangents(nullptr), E_INVALIDARG);
}

TEST_F(Tangents, WorkOnACloneWithComputedNormals)
{
    // The teapot's path: a mesh in another layout cloned into the tangent
    // layout, normals computed by D3DX, then the tangents.
    ID3DXMesh* source = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                                testDevice.Device(), &source),
              S_OK);
    // Eight floats, 32 bytes, in the order the FVF code above prescribes: position, normal, one
    // pair of texture coordinates.
    struct Plain
    {
        float x, y, z, nx, ny, nz, u, v;
    };
    Plain* data = nullptr;
    ASSERT_EQ(source->LockVertexBuffer(0, reinterpret_cast<void**>(&data)), S_OK);
    // u = x and v = 1 - y, so the tangent is +x. The normals are left at zero, to be filled in by
    // D3DXComputeNormals after cloning.
    const Plain quad[4] = {{0, 0, 0, 0, 0, 0, 0, 1},
                           {0, 1, 0, 0, 0, 0, 0, 0},
                           {1, 1, 0, 0, 0, 0, 1, 0},
                           {1, 0, 0, 0, 0, 0, 1, 1}};
    std::memcpy(data, quad, sizeof(quad));
    source->UnlockVertexBuffer();
    WORD* index = nullptr;
    ASSERT_EQ(source->LockIndexBuffer(0, reinterpret_cast<void**>(&index)), S_OK);
    const WORD faces[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(index, faces, sizeof(faces));
    source->UnlockIndexBuffer();

    // The clone goes into the fixture's mesh, which TearDown releases; source belongs to this test
    // alone and is released right after.
    ASSERT_EQ(source->CloneMesh(source->GetOptions(), kTangentVertex, testDevice.Device(), &mesh),
              S_OK);
    source->Release();
    // Must come before ComputeTangents, because the tangents are made perpendicular to the normals
    // and those are still zero at this point.
    ASSERT_EQ(D3DXComputeNormals(mesh, nullptr), S_OK);
    ASSERT_EQ(ComputeTangents(mesh), S_OK);

    for (const TangentVertex& vertex : ReadVertices())
    {
        // Clockwise seen from -z, so D3DX's normals point to -z.
        ExpectVector(vertex.normal, D3DXVECTOR3(0.0f, 0.0f, -1.0f), 1e-5f, "normal");
        ExpectVector(vertex.tangent, D3DXVECTOR3(1.0f, 0.0f, 0.0f), 1e-5f, "tangent");
    }
}
} // namespace
