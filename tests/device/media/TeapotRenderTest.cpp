// The real teapot and ground from the run folder, drawn as the demo draws
// them (compiled effect, tangent clone, the default camera) in both passes.
// The pictures are kept as build artefacts.
#include "demo/ClearColor.h"
#include "mesh/FileMesh.h"
#include "mesh/Tangents.h"
#include "tests/device/media/MediaReader.h"
#include "util/Ownership.h"
#include "tests/support/RunFolderTest.h"
#include "tests/support/TangentVertex.h"
#include "tests/support/TeapotDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// Sets the device size through the fixture's constructor and the row length SaveDifferenceImage
// uses to index pixels; a frame has 512 * 512 = 262144 of them.
const UINT kImageSize = 512;
const float kSceneTime = 1.2f; // a three-quarter view of spout and handle
// Radians: about -18 degrees of pitch and, below, 90 degrees of yaw.
const float kPitch = -0.31415927f;
const float kYaw = 1.5707964f;
const float kEyeDistance = 5.0f;
const D3DXVECTOR4 kWorldLight(-0.577f, -0.577f, -0.577f, 0.0f);
const float kLightWeight = -0.7f;
const int kWhiteLevel = 224; // every channel at least this: near white
const int kDarkLevel = 8;    // every channel below this: black

// The weights add up to 1, so white gives 1.0, black 0.0 and pure green 0.59.
float Luminance(unsigned pixel)
{
    return (0.3f * RedOf(pixel) + 0.59f * GreenOf(pixel) + 0.11f * BlueOf(pixel)) / 255.0f;
}

// Compares channel by channel, so a change in one colour is not averaged away: 0x102030 against
// 0x112830 differs by 1, 8 and 0, giving 8.
int LargestChannelDifference(unsigned p, unsigned q)
{
    int red = std::abs(RedOf(p) - RedOf(q));
    int green = std::abs(GreenOf(p) - GreenOf(q));
    int blue = std::abs(BlueOf(p) - BlueOf(q));
    return std::max(red, std::max(green, blue));
}

// Taking the array by reference keeps sizeof path at MAX_PATH; with a plain pointer it would be
// the size of the pointer. The result of CreateDirectoryA is ignored because the folder may exist
// from an earlier call.
void ArtefactPath(char (&path)[MAX_PATH], const char* name)
{
    CreateDirectoryA(PARALLAX_ARTEFACTS_DIR, nullptr);
    std::snprintf(path, sizeof path, "%s/%s", PARALLAX_ARTEFACTS_DIR, name);
}

// Everything the demo loads for the teapot, set up in the demo's order.
class TeapotRender : public RunFolderTest
{
protected:
    TeapotRender() : RunFolderTest(kImageSize, kImageSize) {}

    void SetUp() override
    {
        RunFolderTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so this one has to
        // ask before it uses the device.
        if (HasFatalFailure())
            return;
        IDirect3DDevice9* device = testDevice.Device();
        ASSERT_EQ(S_OK, D3DXCreateTextureFromFileA(device, "height.bmp", &heightTexture));
        ASSERT_EQ(S_OK, D3DXCreateTextureFromFileA(device, "normal.bmp", &normalTexture));
        ASSERT_EQ(S_OK, device->CreateVertexDeclaration(kTangentVertex, &declaration));
        ASSERT_EQ(S_OK, teapot.Load(device, "t-pot.x"));
        ASSERT_EQ(S_OK, ground.Load(device, "map.x"));
        ASSERT_EQ(S_OK, ground.CreateDrawMesh(device));

        ID3DXMesh* clone = nullptr;
        ASSERT_EQ(S_OK, teapot.SourceMesh()->CloneMesh(teapot.SourceMesh()->GetOptions(),
                                                       kTangentVertex, device, &clone));
        // Stored before the next assertions can leave SetUp; the fixture keeps no other pointer to
        // the clone.
        teapot.drawMesh = clone;
        // The normals must be final before the tangents are made, since the tangents are later
        // checked to be perpendicular to them.
        ASSERT_EQ(S_OK, D3DXComputeNormals(clone, nullptr));
        ASSERT_EQ(S_OK, ComputeTangents(clone));

        ID3DXBuffer* errors = nullptr;
        HRESULT hr = D3DXCreateEffectFromFileA(device, "hlsl.fx", nullptr, nullptr, 0, nullptr,
                                               &effect, &errors);
        // Released before the assertion, which would return and leak the buffer when the effect
        // fails to compile.
        ReleaseAndNull(errors);
        ASSERT_EQ(S_OK, hr);

        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

        D3DXMATRIX rotX, rotY, camera, lookAt;
        D3DXMatrixRotationX(&rotX, kPitch);
        D3DXMatrixRotationY(&rotY, kYaw);
        // D3DX matrices act on row vectors, so the left factor applies first: the scene is yawed,
        // then pitched, then seen by a fixed eye 5 units back on the z axis.
        D3DXMatrixMultiply(&camera, &rotY, &rotX);
        D3DXVECTOR3 eye(0, 0, -kEyeDistance), target(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&lookAt, &eye, &target, &up);
        view = camera * lookAt;
        // A field of view of 45 degrees; the aspect of 1 goes with the square image.
        D3DXMatrixPerspectiveFovLH(&projection, 0.78539819f, 1.0f, 1.0f, 100.0f);
    }

    // Runs even when SetUp stopped early, so some members may still be null. What was created from
    // the device goes before the base class tears down.
    void TearDown() override
    {
        ReleaseAndNull(effect);
        ground.Unload();
        teapot.Unload();
        ReleaseAndNull(declaration);
        ReleaseAndNull(normalTexture);
        ReleaseAndNull(heightTexture);
        RunFolderTest::TearDown();
    }

    // One frame as the demo renders it, without the overlay.
    void RenderFrame(int pass, bool drawTeapot, IDirect3DTexture9* heightMap)
    {
        IDirect3DDevice9* device = testDevice.Device();
        ASSERT_EQ(S_OK, device->BeginScene());
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColor, 1.0f, 0);

        D3DXMATRIX scale, turn, offset, world;
        D3DXMatrixScaling(&scale, 3, 3, 3);
        D3DXMatrixRotationY(&turn, 3.1415927f);
        D3DXMatrixTranslation(&offset, 0, -2, 0);
        // Scale, then half a turn, then the drop: the point (1, 0, 0) goes to (3, 0, 0), then (-3,
        // 0, 0), then (-3, -2, 0).
        world = scale * turn * offset;
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        // Set again for every frame because DrawTeapot leaves stage 0 selecting the diffuse
        // colour, and the ground needs its texture.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        ground.Draw(device, true, true);

        if (drawTeapot)
            DrawTeapot(pass, heightMap);
        device->EndScene();
    }

    // Needs an open scene, so RenderFrame calls it between BeginScene and EndScene, after the
    // ground is in the depth buffer.
    void DrawTeapot(int pass, IDirect3DTexture9* heightMap)
    {
        IDirect3DDevice9* device = testDevice.Device();
        effect->SetTechnique(effect->GetTechniqueByName("TShader"));
        effect->Begin(nullptr, 0);
        effect->BeginPass(pass);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);

        D3DXMATRIX world;
        // The angle is the scene time itself, in radians: 1.2 is about 69 degrees.
        D3DXMatrixRotationY(&world, kSceneTime);
        effect->SetTexture("NormalMap", normalTexture);
        effect->SetTexture("HeightMap", heightMap);
        // The same layout the clone was created with in SetUp; the two must stay equal for the
        // shader to find its inputs.
        device->SetVertexDeclaration(declaration);
        DrawTeapotInPass(effect, teapot, teapot.drawMesh, world, view, projection, kWorldLight,
                         kLightWeight);
        effect->EndPass();
        effect->End();
    }

    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. A
    // failed assertion in RenderFrame ends only that function, and the read-back still runs.
    std::vector<unsigned> Render(int pass, bool drawTeapot, IDirect3DTexture9* heightMap)
    {
        std::vector<unsigned> pixels;
        RenderFrame(pass, drawTeapot, heightMap);
        EXPECT_EQ(S_OK, testDevice.ReadBack(pixels));
        // Drops the unused top byte, so that comparing two pixels compares colour alone.
        for (unsigned& p : pixels)
            p &= 0x00FFFFFF;
        return pixels;
    }

    // A relief with no depth at all: every texel on the top surface.
    IDirect3DTexture9* MakeLevelHeightMap()
    {
        // Null on failure, which the caller has to check; otherwise the caller owns the texture
        // and releases it.
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(D3DXCreateTexture(testDevice.Device(), 4, 4, 1, 0, D3DFMT_X8R8G8B8,
                                     D3DPOOL_MANAGED, &texture)))
            return nullptr;
        D3DLOCKED_RECT locked = {};
        if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0)))
        {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    reinterpret_cast<unsigned*>(static_cast<BYTE*>(locked.pBits) +
                                                y * locked.Pitch)[x] = 0xFFFFFFFF;
            texture->UnlockRect(0);
        }
        return texture;
    }

    CFileMesh teapot{"CD3DFile_Mesh"};
    CFileMesh ground{"CD3DFile_Mesh"};
    // These start as null so that TearDown can tell what an interrupted SetUp never created.
    IDirect3DTexture9* heightTexture = nullptr;
    IDirect3DTexture9* normalTexture = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ID3DXEffect* effect = nullptr;
    // Computed once in SetUp and shared by ground and teapot in every frame, so frames differ only
    // through the arguments of Render.
    D3DXMATRIX view, projection;
};

// Pixels where the teapot covers the scene behind it.
std::vector<bool> TeapotMask(const std::vector<unsigned>& withTeapot,
                             const std::vector<unsigned>& without)
{
    // A teapot pixel that happens to have exactly the background's colour is left out, so the mask
    // can fall slightly short of the silhouette. Both frames must have the same size.
    std::vector<bool> mask(withTeapot.size());
    for (size_t k = 0; k < mask.size(); ++k)
        mask[k] = withTeapot[k] != without[k];
    return mask;
}

void SaveDifferenceImage(IDirect3DDevice9* device, const std::vector<unsigned>& a,
                         const std::vector<unsigned>& b, const char* path)
{
    IDirect3DSurface9* surface = nullptr;
    // Failure returns quietly: the picture is for looking at, and no check depends on it.
    if (FAILED(device->CreateOffscreenPlainSurface(kImageSize, kImageSize, D3DFMT_X8R8G8B8,
                                                   D3DPOOL_SYSTEMMEM, &surface, nullptr)))
        return;
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(surface->LockRect(&locked, nullptr, 0)))
    {
        for (UINT y = 0; y < kImageSize; ++y)
            for (UINT x = 0; x < kImageSize; ++x)
            {
                // Amplified four times so that small differences show: 10 becomes 40, and anything
                // from 64 up is clipped to 255.
                int d = std::min(255, 4 * LargestChannelDifference(a[y * kImageSize + x],
                                                                   b[y * kImageSize + x]));
                // The multiplication copies d into all three channels, 40 giving 0x282828. It
                // works because d is at most 255 and cannot carry into the next channel.
                reinterpret_cast<unsigned*>(static_cast<BYTE*>(locked.pBits) +
                                            y * locked.Pitch)[x] = 0x010101u * d;
            }
        surface->UnlockRect();
        D3DXSaveSurfaceToFileA(path, D3DXIFF_PNG, surface, nullptr, nullptr);
    }
    surface->Release();
}
} // namespace

// Each pass shows a teapot that is lit and textured: neither black nor
// washed out, with a specular highlight well above its mean brightness.
TEST_F(TeapotRender, BothPassesShowALitTeapotWithAHighlight)
{
    // With the teapot off, the pass and the height map are not used, so this one background serves
    // both passes.
    std::vector<unsigned> groundOnly = Render(0, false, heightTexture);
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        std::vector<unsigned> frame = Render(pass, true, heightTexture);
        char path[MAX_PATH];
        ArtefactPath(path, pass == 0 ? "teapot-pass0.png" : "teapot-pass1.png");
        // Has to come before the next Render, which draws over the back buffer.
        EXPECT_EQ(S_OK, testDevice.SaveBackBuffer(path));

        std::vector<bool> mask = TeapotMask(frame, groundOnly);
        size_t covered = 0, saturated = 0, dark = 0, white = 0;
        double sum = 0;
        for (size_t k = 0; k < frame.size(); ++k)
        {
            if (!mask[k])
                continue;
            ++covered;
            sum += Luminance(frame[k]);
            // Least and most bound all three channels at once. A pixel of 255, 230, 224 has a
            // least of 224: it counts as white but not as saturated, which takes 255 in every
            // channel.
            int least = std::min(RedOf(frame[k]), std::min(GreenOf(frame[k]), BlueOf(frame[k])));
            int most = std::max(RedOf(frame[k]), std::max(GreenOf(frame[k]), BlueOf(frame[k])));
            saturated += least == 255;
            white += least >= kWhiteLevel;
            dark += most < kDarkLevel;
        }
        // Fatal because it also guards the division below: more than 26214 pixels must be covered.
        ASSERT_GT(covered, frame.size() / 10) << "the teapot covers a good part of the picture";
        double mean = sum / covered;
        EXPECT_GT(mean, 0.2);
        EXPECT_LT(mean, 0.75);
        EXPECT_LT(saturated, covered / 20);
        EXPECT_LT(dark, covered / 10);
        // The decals are coloured, so only the white specular term makes
        // pixels near white.
        EXPECT_GT(white, covered / 1000) << "a highlight";
        // With 100000 pixels covered, the number of near-white ones has to lie strictly between
        // 100 and 10000.
        EXPECT_LT(white, covered / 10) << "a highlight, not a glare";
    }
}

// Parallax moves the texture with the relief: with the real height map the
// passes differ clearly over a good share of the teapot; with a level height
// map, the same scene otherwise, they agree.
TEST_F(TeapotRender, PassesDifferWhereTheReliefIs)
{
    // The comparison is strict: a difference of 24 does not count, 25 does.
    const int kVisible = 24; // levels of one channel
    std::vector<unsigned> groundOnly = Render(0, false, heightTexture);
    std::vector<unsigned> parallax = Render(0, true, heightTexture);
    std::vector<unsigned> bump = Render(1, true, heightTexture);
    // Taken from the parallax frame and applied to all four, so both shares are measured over the
    // same pixels.
    std::vector<bool> mask = TeapotMask(parallax, groundOnly);
    char path[MAX_PATH];
    ArtefactPath(path, "teapot-pass-difference.png");
    // Written before any of the comparisons, so the picture is there when they fail.
    SaveDifferenceImage(testDevice.Device(), parallax, bump, path);

    IDirect3DTexture9* level = MakeLevelHeightMap();
    ASSERT_NE(nullptr, level);
    std::vector<unsigned> levelParallax = Render(0, true, level);
    std::vector<unsigned> levelBump = Render(1, true, level);
    level->Release();

    size_t covered = 0, differing = 0, differingLevel = 0;
    for (size_t k = 0; k < mask.size(); ++k)
    {
        if (!mask[k])
            continue;
        ++covered;
        differing += LargestChannelDifference(parallax[k], bump[k]) > kVisible;
        differingLevel += LargestChannelDifference(levelParallax[k], levelBump[k]) > kVisible;
    }
    ASSERT_GT(covered, 0u);
    // With 50000 pixels covered, more than 2500 must differ under the real relief and fewer than
    // 50 under the level one.
    EXPECT_GT(differing, covered / 20);
    EXPECT_LT(differingLevel, covered / 1000);
}

// The texture coordinates give the tangent routine a usable frame on every
// vertex: unit tangents perpendicular to the normals and running with u.
TEST_F(TeapotRender, TangentsFollowTheTextureAroundTheTeapot)
{
    ID3DXMesh* mesh = teapot.drawMesh;
    void* data = nullptr;
    ASSERT_EQ(S_OK, mesh->LockVertexBuffer(D3DLOCK_READONLY, &data));
    // Copied so that the buffer can be unlocked at once; the assertions further down return on
    // failure and would otherwise leave it locked.
    std::vector<TangentVertex> vertices(static_cast<TangentVertex*>(data),
                                        static_cast<TangentVertex*>(data) + mesh->GetNumVertices());
    mesh->UnlockVertexBuffer();
    ASSERT_EQ(S_OK, mesh->LockIndexBuffer(D3DLOCK_READONLY, &data));
    std::vector<DWORD> indices;
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    for (DWORD k = 0; k < mesh->GetNumFaces() * 3; ++k)
        indices.push_back(wide ? static_cast<DWORD*>(data)[k] : static_cast<WORD*>(data)[k]);
    mesh->UnlockIndexBuffer();

    for (const TangentVertex& v : vertices)
    {
        ASSERT_NEAR(1.0f, D3DXVec3Length(&v.tangent), 1e-3f);
        ASSERT_NEAR(0.0f, D3DXVec3Dot(&v.tangent, &v.normal), 1e-3f);
    }
    // Each face's own direction of increasing u agrees with its corners' tangents.
    size_t against = 0;
    for (size_t f = 0; f < indices.size() / 3; ++f)
    {
        const TangentVertex& a = vertices[indices[f * 3]];
        const TangentVertex& b = vertices[indices[f * 3 + 1]];
        const TangentVertex& c = vertices[indices[f * 3 + 2]];
        D3DXVECTOR3 e1 = b.position - a.position, e2 = c.position - a.position;
        D3DXVECTOR2 t1 = b.texCoord - a.texCoord, t2 = c.texCoord - a.texCoord;
        float det = t1.x * t2.y - t2.x * t1.y;
        // Each edge is its u step times dP/du plus its v step times dP/dv; eliminating dP/dv gives
        // this quotient. For steps (1, 0) and (0, 1) det is 1 and the result is e1. With the steps
        // swapped det is -1 and the result is e2, so mirrored mapping keeps the right sign.
        D3DXVECTOR3 dPdu = (e1 * t2.y - e2 * t1.y) / det;
        // Only the sign matters, so dPdu needs no normalising. A tangent at a right angle to it
        // counts as against, too.
        for (const TangentVertex* corner : {&a, &b, &c})
            against += D3DXVec3Dot(&dPdu, &corner->tangent) <= 0;
    }
    EXPECT_EQ(0u, against);
}
