// The generated media as the program reads them: meshes and images through
// D3DX, texture names through the media search, from the build's run folder.
#include "tests/device/media/MediaReader.h"
#include "tests/support/RunFolderTest.h"
#include "util/MediaSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
// Loads the meshes and images from the run folder and holds them to numeric rules on materials,
// extent, winding, texture mapping, relief and normals. Each test reads its own copies through the
// fixture's two OrFail helpers and then walks the arrays, so nothing passes from one test to the
// next. The face helpers take a face number and reach its corners through the index list, three
// indices to a face. Tests that compare two maps texel by texel assert equal sizes first. The
// order of this table counts: entry k is the texture expected on the teapot's material k.
const char kDecalOfMaterial[][16] = {"brick-red.dds", "brick-slate.dds", "brick-sand.dds"};

// Works in the run folder, as the program does.
class MediaFiles : public RunFolderTest
{
protected:
    // Returns void because gtest's ASSERT macros leave the function with a plain return.
    void ReadMeshOrFail(const char* name, MeshContents& contents)
    {
        char path[MAX_PATH] = "";
        // Meshes are looked up by the media search first, while the images below are opened by
        // bare name in the working folder.
        ASSERT_EQ(S_OK, LocateMediaFile(path, MAX_PATH, name)) << name;
        ASSERT_EQ(S_OK, ReadMesh(testDevice.Device(), path, contents)) << name;
    }

    void ReadImageOrFail(const char* name, ImageContents& contents)
    {
        ASSERT_EQ(S_OK, ReadImage(testDevice.Device(), name, contents)) << name;
    }

    // Every material names a texture that the media search finds and D3DX loads.
    void ExpectTexturesFound(const MeshContents& mesh)
    {
        // textureNames runs parallel to materials, so k indexes both.
        for (size_t k = 0; k < mesh.materials.size(); ++k)
        {
            // An empty name has to end the check here, since the lines below read the name as a C
            // string.
            ASSERT_FALSE(mesh.textureNames[k].empty()) << "material " << k;
            const char* name = mesh.textureNames[k].data();
            // A separator or a drive colon would tie the mesh to one folder layout instead of
            // leaving the place to the search.
            EXPECT_EQ(nullptr, std::strpbrk(name, "\\/:")) << name << " is not a bare name";
            char path[MAX_PATH] = "";
            EXPECT_EQ(S_OK, LocateMediaFile(path, MAX_PATH, name)) << name;
            IDirect3DTexture9* texture = nullptr;
            EXPECT_EQ(S_OK, D3DXCreateTextureFromFileA(testDevice.Device(), path, &texture))
                << name;
            // The EXPECT above lets the loop go on after a failed load, so the pointer may still
            // be null here.
            if (texture)
                texture->Release();
        }
    }
};

// The cross product of the two edges from the first corner: its length is twice the face's area
// and its direction is the front of a clockwise face in left-handed space. Corners (0,0,0),
// (0,1,0), (1,0,0) look clockwise from an eye at negative z and give (0,0,-1), towards that eye.
D3DXVECTOR3 FaceCross(const MeshContents& mesh, size_t face)
{
    const D3DXVECTOR3& a = mesh.positions[mesh.indices[face * 3]];
    const D3DXVECTOR3& b = mesh.positions[mesh.indices[face * 3 + 1]];
    const D3DXVECTOR3& c = mesh.positions[mesh.indices[face * 3 + 2]];
    D3DXVECTOR3 ab = b - a, ac = c - a, n;
    D3DXVec3Cross(&n, &ab, &ac);
    return n;
}

// Twice the signed area in texture space, in the order of the face.
float TexCoordArea(const MeshContents& mesh, size_t face)
{
    const D3DXVECTOR2& a = mesh.texCoords[mesh.indices[face * 3]];
    const D3DXVECTOR2& b = mesh.texCoords[mesh.indices[face * 3 + 1]];
    const D3DXVECTOR2& c = mesh.texCoords[mesh.indices[face * 3 + 2]];
    // With v running down the image, corners (0,0), (1,0), (0,1) give +1 and look clockwise, as a
    // front face does; a mirrored face gives a negative value.
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

size_t FaceCount(const MeshContents& mesh)
{
    return mesh.indices.size() / 3;
}

// The weights add up to 1, so black gives 0 and white gives 1.
float Luminance(unsigned pixel)
{
    return (0.3f * RedOf(pixel) + 0.59f * GreenOf(pixel) + 0.11f * BlueOf(pixel)) / 255.0f;
}
} // namespace

TEST_F(MediaFiles, TeapotHasTexturedMaterialsOfDifferentColours)
{
    MeshContents teapot;
    ReadMeshOrFail("t-pot.x", teapot);
    // Fatal, because the colour comparison below needs at least one pair of materials.
    ASSERT_GE(teapot.materials.size(), 2u);
    ASSERT_GE(FaceCount(teapot), 5000u);

    for (size_t k = 0; k < teapot.materials.size(); ++k)
    {
        EXPECT_FLOAT_EQ(1.0f, teapot.materials[k].MatD3D.Diffuse.a) << "opaque material " << k;
        // At least one attribute entry must name material k, so a material that no face uses
        // fails.
        EXPECT_GT(std::count(teapot.attributes.begin(), teapot.attributes.end(), k), 0)
            << "material " << k << " is used";
        // Comparing only with earlier materials takes each pair once; material 0 has nothing to
        // compare.
        for (size_t other = 0; other < k; ++other)
        {
            const D3DCOLORVALUE& p = teapot.materials[k].MatD3D.Diffuse;
            const D3DCOLORVALUE& q = teapot.materials[other].MatD3D.Diffuse;
            // The differences of the three channels are added up: (0.5, 0.4, 0.3) against (0.5,
            // 0.45, 0.4) gives 0.15 and passes.
            EXPECT_GT(std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b), 0.1f)
                << "materials " << other << " and " << k;
        }
        // Materials past the end of the table have no fixed texture name; theirs only has to be
        // found and load.
        if (k < std::size(kDecalOfMaterial))
        {
            EXPECT_STREQ(kDecalOfMaterial[k], teapot.textureNames[k].data());
        }
    }
    ExpectTexturesFound(teapot);
}

// Seen by the default camera (eye 5 units before the origin, 45 degrees of
// vertical field), the teapot stays inside the picture at every turn and
// spans a good part of it.
TEST_F(MediaFiles, TeapotIsCentredAndFillsTheDefaultView)
{
    MeshContents teapot;
    ReadMeshOrFail("t-pot.x", teapot);

    // Starting from a real vertex spares made-up limits; the box then only grows.
    D3DXVECTOR3 low = teapot.positions[0], high = teapot.positions[0];
    for (const D3DXVECTOR3& p : teapot.positions)
    {
        D3DXVec3Minimize(&low, &low, &p);
        D3DXVec3Maximize(&high, &high, &p);
    }
    // The middle of the bounding box, not the mean of the vertices, which would lean towards
    // densely cut parts.
    D3DXVECTOR3 centre = (low + high) * 0.5f;
    EXPECT_NEAR(0.0f, centre.x, 0.01f);
    EXPECT_NEAR(0.0f, centre.y, 0.01f);
    EXPECT_NEAR(0.0f, centre.z, 0.01f);

    D3DXMATRIX view, projection;
    D3DXVECTOR3 eye(0, 0, -5), target(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    // At the origin, 5 units away, half the picture spans 5 * tan(22.5 degrees), about 2.07 units,
    // so a point there at x = 1.5 lands near 0.72 on screen.
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 1.0f, 1.0f, 100.0f);
    for (int step = 0; step < 8; ++step)
    {
        D3DXMATRIX turn, all;
        D3DXMatrixRotationY(&turn, step * D3DX_PI / 4);
        // D3DX multiplies row vectors from the left, so the turn applies first and the projection
        // last.
        all = turn * view * projection;
        // The limits start crossed over, so the first point inside the picture moves both of them.
        float left = 1, right = -1, bottom = 1, top = -1;
        for (const D3DXVECTOR3& p : teapot.positions)
        {
            D3DXVECTOR3 screen;
            // TransformCoord also divides by w, which puts the picture between -1 and 1 on both
            // axes. The 0.95 limits below thus keep a margin of 2.5% of the picture at each side.
            D3DXVec3TransformCoord(&screen, &p, &all);
            left = std::fmin(left, screen.x);
            right = std::fmax(right, screen.x);
            bottom = std::fmin(bottom, screen.y);
            top = std::fmax(top, screen.y);
        }
        SCOPED_TRACE(step);
        EXPECT_GT(left, -0.95f);
        EXPECT_LT(right, 0.95f);
        EXPECT_GT(bottom, -0.95f);
        EXPECT_LT(top, 0.95f);
        EXPECT_GT(std::fmax(right - left, top - bottom), 0.8f) << "at least 40% of the view";
    }
}

// Faces go clockwise seen from outside, so their winding normals agree with
// the stored normals and the closed teapot has a positive volume.
TEST_F(MediaFiles, TeapotFacesPointOutwards)
{
    MeshContents teapot;
    ReadMeshOrFail("t-pot.x", teapot);
    double volume = 0;
    size_t disagreeing = 0;
    for (size_t f = 0; f < FaceCount(teapot); ++f)
    {
        D3DXVECTOR3 n = FaceCross(teapot, f);
        // Only the sign of the dot product is used, so the sum of the three normals needs no
        // scaling to unit length.
        D3DXVECTOR3 stored = teapot.normals[teapot.indices[f * 3]] +
                             teapot.normals[teapot.indices[f * 3 + 1]] +
                             teapot.normals[teapot.indices[f * 3 + 2]];
        // Zero counts as disagreement too, which catches faces without area and normals lying in
        // the face.
        if (D3DXVec3Dot(&n, &stored) <= 0)
            ++disagreeing;
        const D3DXVECTOR3& a = teapot.positions[teapot.indices[f * 3]];
        const D3DXVECTOR3& b = teapot.positions[teapot.indices[f * 3 + 1]];
        const D3DXVECTOR3& c = teapot.positions[teapot.indices[f * 3 + 2]];
        D3DXVECTOR3 bc(0.0f, 0.0f, 0.0f);
        D3DXVec3Cross(&bc, &b, &c);
        // The signed volume of the tetrahedron between the origin and the face. Over a closed
        // surface the parts outside cancel, and outward winding makes the total positive: corners
        // (1,0,0), (0,1,0), (0,0,1) give +1/6. The sum is a double because thousands of small
        // terms go into it.
        volume += D3DXVec3Dot(&a, &bc) / 6.0;
    }
    EXPECT_EQ(0u, disagreeing);
    EXPECT_GT(volume, 0.5);
}

// The tangent frame needs every face to span an area both on the surface and
// in texture space, and the texture not mirrored (u, v turning the same way
// as the face's front); continuous coordinates keep every face's texture
// footprint small.
TEST_F(MediaFiles, TeapotFacesHaveAreaAndUnmirroredContinuousTexture)
{
    MeshContents teapot;
    ReadMeshOrFail("t-pot.x", teapot);
    size_t flat = 0, flatInTexture = 0, mirrored = 0, stretched = 0;
    for (size_t f = 0; f < FaceCount(teapot); ++f)
    {
        D3DXVECTOR3 n = FaceCross(teapot, f);
        // The length is twice the area, so this counts faces smaller than 5e-8 square units.
        if (D3DXVec3Length(&n) < 1e-7f)
            ++flat;
        float area = TexCoordArea(teapot, f);
        // Tested before the sign, which is only rounding noise when the area is this close to
        // zero.
        if (std::fabs(area) < 1e-9f)
            ++flatInTexture;
        else if (area < 0)
            ++mirrored;
        for (int corner = 0; corner < 3; ++corner)
        {
            // The modulo closes the triangle: sides 0-1, 1-2 and 2-0. A face running across a
            // seam, say from u = 0.98 to u = 0.02, has a side of 0.96 and is counted.
            D3DXVECTOR2 edge = teapot.texCoords[teapot.indices[f * 3 + corner]] -
                               teapot.texCoords[teapot.indices[f * 3 + (corner + 1) % 3]];
            if (D3DXVec2Length(&edge) > 0.1f)
                ++stretched;
        }
    }
    EXPECT_EQ(0u, flat);
    EXPECT_EQ(0u, flatInTexture);
    EXPECT_EQ(0u, mirrored);
    EXPECT_EQ(0u, stretched);
    for (const D3DXVECTOR2& t : teapot.texCoords)
    {
        EXPECT_TRUE(t.x >= 0 && t.x <= 1 && t.y >= 0 && t.y <= 1) << t.x << ", " << t.y;
    }
}

TEST_F(MediaFiles, GroundShowsFromAboveAndBelow)
{
    MeshContents ground;
    ReadMeshOrFail("map.x", ground);
    ASSERT_EQ(1u, ground.materials.size());
    EXPECT_FLOAT_EQ(1.0f, ground.materials[0].MatD3D.Diffuse.a);
    ExpectTexturesFound(ground);

    double areaUp = 0, areaDown = 0;
    for (size_t f = 0; f < FaceCount(ground); ++f)
    {
        // The ground lies in the plane y = 0, so its normals may point only straight up or
        // straight down.
        D3DXVECTOR3 n = FaceCross(ground, f);
        EXPECT_NEAR(0.0f, n.x, 1e-6f);
        EXPECT_NEAR(0.0f, n.z, 1e-6f);
        (n.y > 0 ? areaUp : areaDown) += std::fabs(n.y) / 2;
    }
    EXPECT_GT(areaUp, 1.0);
    // With back faces culled, the ground shows from both sides only if as much area faces down as
    // up.
    EXPECT_DOUBLE_EQ(areaUp, areaDown);
    for (const D3DXVECTOR3& p : ground.positions)
        EXPECT_FLOAT_EQ(0.0f, p.y);
    for (const D3DXVECTOR2& t : ground.texCoords)
        EXPECT_TRUE(t.x >= 0 && t.x <= 1 && t.y >= 0 && t.y <= 1) << t.x << ", " << t.y;
}

TEST_F(MediaFiles, ReliefMapsLoadAsTexturesOfOneSize)
{
    ImageContents height, normal;
    ReadImageOrFail("height.bmp", height);
    ReadImageOrFail("normal.bmp", normal);
    EXPECT_EQ(height.width, normal.width);
    EXPECT_EQ(height.height, normal.height);
    // Clearing the lowest set bit leaves zero only for a power of two: 256 & 255 is 0, but 384 &
    // 383 is 256.
    EXPECT_EQ(0u, height.width & (height.width - 1)) << "power of two";
    EXPECT_EQ(0u, height.height & (height.height - 1)) << "power of two";
    EXPECT_GE(height.width, 256u);

    for (const char* name : {"height.bmp", "normal.bmp"})
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(S_OK, D3DXCreateTextureFromFileA(testDevice.Device(), name, &texture)) << name;
        if (texture)
            texture->Release();
    }
}

// Grey levels with a clear structure: brick faces at the top of the range
// over a large share of the map, joints sunk at least half the range below.
TEST_F(MediaFiles, HeightMapIsGreyWithClearRelief)
{
    ImageContents height;
    ReadImageOrFail("height.bmp", height);
    int lowest = 255, highest = 0;
    for (unsigned pixel : height.pixels)
    {
        // Once all three channels are known to agree, red alone stands for the height.
        ASSERT_EQ(RedOf(pixel), GreenOf(pixel));
        ASSERT_EQ(RedOf(pixel), BlueOf(pixel));
        lowest = std::min(lowest, RedOf(pixel));
        highest = std::max(highest, RedOf(pixel));
    }
    EXPECT_EQ(255, highest);
    EXPECT_LE(lowest, 128);
    size_t high = 0, low = 0;
    // A second pass, because the extremes are known only after the first.
    for (unsigned pixel : height.pixels)
    {
        high += RedOf(pixel) == highest;
        low += RedOf(pixel) == lowest;
    }
    // On a map of 256 by 256 this asks for more than 16384 texels at the top and more than 3276 at
    // the bottom.
    EXPECT_GT(high, height.pixels.size() / 4);
    EXPECT_GT(low, height.pixels.size() / 20);
}

// Where the height is level all round, the normal is (0.5, 0.5, 1): straight
// out of the surface.
TEST_F(MediaFiles, NormalMapIsFlatWhereTheHeightIsLevel)
{
    ImageContents height, normal;
    ReadImageOrFail("height.bmp", height);
    ReadImageOrFail("normal.bmp", normal);
    ASSERT_EQ(height.pixels.size(), normal.pixels.size());
    size_t level = 0;
    for (int y = 0; y < static_cast<int>(height.height); ++y)
        for (int x = 0; x < static_cast<int>(height.width); ++x)
        {
            int h = RedOf(height.At(x, y));
            bool isLevel = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    isLevel = isLevel && RedOf(height.AtWrapped(x + dx, y + dy)) == h;
            // The texel and its eight neighbours must share one height; neighbours past the border
            // are taken from the opposite edge, as the map repeats.
            if (!isLevel)
                continue;
            ++level;
            unsigned n = normal.At(x, y);
            // Half of 255 is 127.5, which no byte can hold, so 127 and 128 both have to pass.
            ASSERT_NEAR(128, RedOf(n), 1) << x << ", " << y;
            ASSERT_NEAR(128, GreenOf(n), 1) << x << ", " << y;
            ASSERT_EQ(255, BlueOf(n)) << x << ", " << y;
        }
    // Without enough level texels the loop above would pass having checked next to nothing.
    EXPECT_GT(level, height.pixels.size() / 4);
}

// Normals are unit vectors and lean away from rising ground: red against a
// rise to the right (increasing u), green against a rise down the image
// (increasing v).
TEST_F(MediaFiles, NormalMapLeansAwayFromRisingHeight)
{
    ImageContents height, normal;
    ReadImageOrFail("height.bmp", height);
    ReadImageOrFail("normal.bmp", normal);
    ASSERT_EQ(height.pixels.size(), normal.pixels.size());
    const int kSteep = 50;
    size_t slopes = 0;
    for (int y = 0; y < static_cast<int>(height.height); ++y)
        for (int x = 0; x < static_cast<int>(height.width); ++x)
        {
            unsigned n = normal.At(x, y);
            // Maps a byte to -1..1: 0 gives -1 and 255 gives 1. One step is about 0.008, hence the
            // tolerance on the length below.
            double nx = RedOf(n) / 127.5 - 1, ny = GreenOf(n) / 127.5 - 1,
                   nz = BlueOf(n) / 127.5 - 1;
            ASSERT_NEAR(1.0, std::sqrt(nx * nx + ny * ny + nz * nz), 0.02) << x << ", " << y;
            ASSERT_GT(nz, 0.0);
            // The difference between the neighbours on either side, so it spans two texels and is
            // centred on the one whose normal is tested.
            int riseU = RedOf(height.AtWrapped(x + 1, y)) - RedOf(height.AtWrapped(x - 1, y));
            int riseV = RedOf(height.AtWrapped(x, y + 1)) - RedOf(height.AtWrapped(x, y - 1));
            if (riseU > kSteep)
            {
                // 110 decodes to about -0.14 and 146 to about 0.15, so a steep slope must show a
                // definite lean, not just a rounding step off the middle.
                ASSERT_LT(RedOf(n), 110) << x << ", " << y;
            }
            if (riseU < -kSteep)
            {
                ASSERT_GT(RedOf(n), 146) << x << ", " << y;
            }
            if (riseV > kSteep)
            {
                ASSERT_LT(GreenOf(n), 110) << x << ", " << y;
            }
            if (riseV < -kSteep)
            {
                ASSERT_GT(GreenOf(n), 146) << x << ", " << y;
            }
            // A texel steep in both directions still counts once.
            slopes += std::abs(riseU) > kSteep || std::abs(riseV) > kSteep;
        }
    EXPECT_GT(slopes, height.pixels.size() / 20);
}

// Each decal is drawn on the same brickwork: its joints, where the relief is
// lowest, are clearly another colour than its brick faces.
TEST_F(MediaFiles, DecalsFollowTheRelief)
{
    ImageContents height;
    ReadImageOrFail("height.bmp", height);
    int lowest = 255;
    for (unsigned pixel : height.pixels)
        lowest = std::min(lowest, RedOf(pixel));
    for (const char* name : kDecalOfMaterial)
    {
        ImageContents decal;
        ReadImageOrFail(name, decal);
        // Equal width and height let index k name the same spot in both images.
        ASSERT_EQ(height.width, decal.width) << name;
        ASSERT_EQ(height.height, decal.height) << name;
        double faceSum = 0, jointSum = 0;
        size_t faces = 0, joints = 0;
        for (size_t k = 0; k < height.pixels.size(); ++k)
        {
            int h = RedOf(height.pixels[k]);
            // Heights between the lowest and 255 are slopes and belong to neither group, so they
            // do not blur the two means.
            if (h == 255)
            {
                faceSum += Luminance(decal.pixels[k]);
                ++faces;
            }
            else if (h == lowest)
            {
                jointSum += Luminance(decal.pixels[k]);
                ++joints;
            }
        }
        // Both counts are divisors below; a map of one height throughout would leave the joints at
        // zero.
        ASSERT_GT(faces, 0u);
        ASSERT_GT(joints, 0u);
        // The absolute difference allows joints lighter or darker than the bricks; 0.05 is about
        // 13 of 255 grey levels.
        EXPECT_GT(std::fabs(faceSum / faces - jointSum / joints), 0.05) << name;
    }
}
