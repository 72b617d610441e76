// The program's effect, as the build packs it into the run folder, on a lit
// quad with height and normal maps made here: the contract, the lighting its
// header documents, the map conventions, and parallax against bump mapping.
#include "tests/device/effect/EffectChecks.h"
#include "tests/device/effect/EffectScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
const D3DCOLOR kClearColor = 0x00000000;
const unsigned kWhiteTexel = 0xFFFFFFFF;
const unsigned kFlatNormal = 0xFF8080FF; // (0, 0, 1)
const unsigned kTopSurface = 0xFFFFFFFF; // height 255
const int kParallaxPass = 0;
const int kBumpPass = 1;
const float kEyeDistance = 2.4142f; // the quad fills the 45 degree view
const float kAmbientW = -0.7f;      // the program's vLightDir.w
const UINT kMapSize = 64;

// The program's light and colour conventions, on the quad of CEffectScene
// (object space = world space, normal -z, tangent +x, binormal -y).
class DemoEffect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(scene.Open());
        ASSERT_HRESULT_SUCCEEDED(scene.LoadFile(PARALLAX_RUN_EFFECT)) << scene.LastError();
        effect = scene.Effect();
        ASSERT_HRESULT_SUCCEEDED(effect->SetTechnique("TShader"));
        decal = scene.MakeTexture(4, 4, [](UINT, UINT) { return kWhiteTexel; });
        flatNormals = scene.MakeTexture(4, 4, [](UINT, UINT) { return kFlatNormal; });
        flatHeights = scene.MakeTexture(4, 4, [](UINT, UINT) { return kTopSurface; });
        SetColor(1.0f, 1.0f, 1.0f);
        SetMaps(decal, flatNormals, flatHeights);
        SetEye(D3DXVECTOR3(0, 0, -kEyeDistance));
    }

    void SetMaps(IDirect3DTexture9* colors, IDirect3DTexture9* normals, IDirect3DTexture9* heights)
    {
        effect->SetTexture("DecaleTex", colors);
        effect->SetTexture("NormalMap", normals);
        effect->SetTexture("HeightMap", heights);
    }

    // towardsLight: where the light comes from; the effect takes the direction it travels.
    void SetLight(D3DXVECTOR3 towardsLight)
    {
        D3DXVec3Normalize(&towardsLight, &towardsLight);
        const D3DXVECTOR4 direction(-towardsLight.x, -towardsLight.y, -towardsLight.z, kAmbientW);
        effect->SetVector("vLightDir", &direction);
    }

    void SetColor(float r, float g, float b)
    {
        const D3DXVECTOR4 color(r, g, b, 1.0f);
        effect->SetVector("vColor", &color);
    }

    void SetEye(const D3DXVECTOR3& eye)
    {
        D3DXMATRIX wvp = CEffectScene::ViewProjection(eye);
        effect->SetMatrix("mWVP", &wvp);
        const D3DXVECTOR4 eyePosition(eye.x, eye.y, eye.z, 1.0f);
        effect->SetVector("vEyePos", &eyePosition);
    }

    std::vector<unsigned> Render(int pass)
    {
        std::vector<unsigned> pixels;
        scene.RenderQuad(pass, kClearColor, pixels);
        return pixels;
    }

    Rgb Centre(int pass) { return ToRgb(scene.Pixel(Render(pass), 64, 64)); }

    CEffectScene scene;
    ID3DXEffect* effect = nullptr;
    IDirect3DTexture9* decal = nullptr;
    IDirect3DTexture9* flatNormals = nullptr;
    IDirect3DTexture9* flatHeights = nullptr;
};

unsigned EncodeNormal(float x, float y, float z)
{
    float length = std::sqrt(x * x + y * y + z * z);
    auto channel = [length](float value)
    { return static_cast<unsigned>(std::lround((value / length * 0.5f + 0.5f) * 255.0f)); };
    return 0xFF000000 | channel(x) << 16 | channel(y) << 8 | channel(z);
}

// Bricks of 16 x 8 texels on a 2-texel mortar grid: 255 on the bricks, 0 in the mortar.
int BrickHeight(UINT x, UINT y)
{
    UINT row = (y % kMapSize) / 8;
    UINT column = ((x % kMapSize) + (row % 2) * 8) % 16;
    bool mortar = (y % 8) < 2 || column < 2;
    return mortar ? 0 : 255;
}

// The normal map of a height field, in the convention of the effect's header.
unsigned BrickNormal(UINT x, UINT y)
{
    const float kSlope = 2.0f / 255.0f;
    float du = (BrickHeight(x + 1, y) - BrickHeight(x + kMapSize - 1, y)) * 0.5f;
    float dv = (BrickHeight(x, y + 1) - BrickHeight(x, y + kMapSize - 1)) * 0.5f;
    return EncodeNormal(-kSlope * du, -kSlope * dv, 1.0f);
}

unsigned Grey(int level)
{
    return 0xFF000000 | level << 16 | level << 8 | level;
}

int Difference(unsigned a, unsigned b)
{
    Rgb x = ToRgb(a);
    Rgb y = ToRgb(b);
    return std::max({std::abs(x.r - y.r), std::abs(x.g - y.g), std::abs(x.b - y.b)});
}

TEST(DemoEffectContract, OffersTechniqueTShaderWithTheSevenParameters)
{
    CEffectScene scene;
    ASSERT_HRESULT_SUCCEEDED(scene.Open());
    ASSERT_HRESULT_SUCCEEDED(scene.LoadFile(PARALLAX_RUN_EFFECT)) << scene.LastError();
    ID3DXEffect* effect = scene.Effect();

    const ParameterShape expected[] = {
        {"mWVP", D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 4, 4},
        {"vLightDir", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4},
        {"vColor", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4},
        {"vEyePos", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4},
        {"DecaleTex", D3DXPC_OBJECT, D3DXPT_TEXTURE, 0, 0},
        {"NormalMap", D3DXPC_OBJECT, D3DXPT_TEXTURE, 0, 0},
        {"HeightMap", D3DXPC_OBJECT, D3DXPT_TEXTURE, 0, 0},
    };
    for (const ParameterShape& entry : expected)
    {
        SCOPED_TRACE(entry.name);
        D3DXPARAMETER_DESC desc;
        ASSERT_NO_FATAL_FAILURE(ExpectParameterShape(effect, entry, desc));
    }

    D3DXHANDLE technique = effect->GetTechniqueByName("TShader");
    ASSERT_NE(technique, nullptr);
    EXPECT_HRESULT_SUCCEEDED(effect->ValidateTechnique(technique));
    D3DXTECHNIQUE_DESC techniqueDesc = {};
    ASSERT_HRESULT_SUCCEEDED(effect->GetTechniqueDesc(technique, &techniqueDesc));
    ASSERT_GE(techniqueDesc.Passes, 2u);
    for (UINT pass = 0; pass < 2; ++pass)
    {
        // vs_1_1 and ps_2_0: what the program's device check guarantees.
        D3DXPASS_DESC passDesc = {};
        ASSERT_HRESULT_SUCCEEDED(effect->GetPassDesc(effect->GetPass(technique, pass), &passDesc));
        ASSERT_NE(passDesc.pVertexShaderFunction, nullptr);
        ASSERT_NE(passDesc.pPixelShaderFunction, nullptr);
        EXPECT_EQ(D3DXGetShaderVersion(passDesc.pVertexShaderFunction), D3DVS_VERSION(1, 1));
        EXPECT_EQ(D3DXGetShaderVersion(passDesc.pPixelShaderFunction), D3DPS_VERSION(2, 0));
    }
}

// The lighting model of the effect's header, on a flat surface where both
// passes agree: decal * vColor * ((1 + w) + (-w) * N.L) + 0.6 * (N.H)^24.
TEST_F(DemoEffect, LightsWithAmbientDiffuseAndHighlightAsDocumented)
{
    SetColor(1.0f, 0.5f, 0.25f);
    struct Case
    {
        const char* name;
        D3DXVECTOR3 towardsLight;
        Rgb expected;
    };
    const float kSin60 = 0.8660254f;
    const Case cases[] = {
        // Behind the surface: the ambient level 1 + w = 0.3 alone, no highlight.
        {"light behind", D3DXVECTOR3(0, 0, 1), {77, 38, 19}},
        // 60 degrees off the normal: N.L = 0.5, N.H = cos 30, a faint highlight.
        {"light at 60 degrees", D3DXVECTOR3(kSin60, 0, -0.5f), {171, 88, 46}},
        // Light and eye on the normal: full diffuse and the full highlight.
        {"light on the normal", D3DXVECTOR3(0, 0, -1), {255, 255, 217}},
    };
    for (const Case& entry : cases)
    {
        SetLight(entry.towardsLight);
        for (int pass : {kParallaxPass, kBumpPass})
        {
            SCOPED_TRACE(std::string(entry.name) +
                         (pass == kParallaxPass ? ", parallax" : ", bump"));
            ExpectNearRgb(Centre(pass), entry.expected, 3);
        }
    }
}

// Green is the binormal, normal x tangent: on this quad the direction of
// increasing v, down the image and down the screen; red is the tangent, +u.
TEST_F(DemoEffect, NormalMapChannelsFollowTangentAndBinormal)
{
    struct Case
    {
        const char* name;
        unsigned normal;
        D3DXVECTOR3 brighterLight, darkerLight;
    };
    const Case cases[] = {
        {"green tilts towards increasing v", EncodeNormal(0, 0.6f, 0.8f),
         D3DXVECTOR3(0, -0.6f, -0.8f), D3DXVECTOR3(0, 0.6f, -0.8f)},
        {"red tilts towards increasing u", EncodeNormal(0.6f, 0, 0.8f), D3DXVECTOR3(0.6f, 0, -0.8f),
         D3DXVECTOR3(-0.6f, 0, -0.8f)},
    };
    for (const Case& entry : cases)
    {
        unsigned normal = entry.normal;
        IDirect3DTexture9* normals =
            scene.MakeTexture(4, 4, [normal](UINT, UINT) { return normal; });
        SetMaps(decal, normals, flatHeights);
        for (int pass : {kParallaxPass, kBumpPass})
        {
            SCOPED_TRACE(entry.name);
            SetLight(entry.brighterLight);
            int brighter = ToRgb(scene.Pixel(Render(pass), 64, 64)).b;
            SetLight(entry.darkerLight);
            int darker = ToRgb(scene.Pixel(Render(pass), 64, 64)).b;
            // N.L is 1 against 0.28: 1.0 against 0.5 of full brightness.
            EXPECT_GT(brighter, 240);
            EXPECT_LT(darker, 150);
        }
    }
}

TEST_F(DemoEffect, PassesAgreeWhereTheSurfaceIsFlat)
{
    IDirect3DTexture9* colors = scene.MakeTexture(
        kMapSize, kMapSize,
        [](UINT x, UINT y) { return ((x / 8 + y / 8) % 2) ? 0xFFFF8040u : 0xFF4080FFu; });
    IDirect3DTexture9* normals = scene.MakeTexture(kMapSize, kMapSize, BrickNormal);
    SetMaps(colors, normals, flatHeights);
    SetLight(D3DXVECTOR3(-0.3f, 0.4f, -1.0f));
    SetEye(D3DXVECTOR3(1.5f, 0.8f, -2.0f));

    std::vector<unsigned> parallax = Render(kParallaxPass);
    std::vector<unsigned> bump = Render(kBumpPass);
    int largest = 0;
    for (size_t i = 0; i < parallax.size(); ++i)
        largest = std::max(largest, Difference(parallax[i], bump[i]));
    EXPECT_LE(largest, 2);
}

// A deep groove across u under a red decal stripe. Seen obliquely, the groove's
// floor shows where the eye ray meets it: its content appears moved towards
// the eye. Parallax mapping shows that; bump mapping leaves it in place.
TEST_F(DemoEffect, ParallaxMovesTheReliefWithTheViewAndBumpDoesNot)
{
    const UINT kGrooveFirst = 24;
    const UINT kGrooveEnd = 40;
    auto inGroove = [=](UINT x) { return x >= kGrooveFirst && x < kGrooveEnd; };
    IDirect3DTexture9* colors = scene.MakeTexture(
        kMapSize, kMapSize, [=](UINT x, UINT) { return inGroove(x) ? 0xFFFF0000u : kWhiteTexel; });
    IDirect3DTexture9* heights = scene.MakeTexture(
        kMapSize, kMapSize, [=](UINT x, UINT) { return inGroove(x) ? Grey(0) : kTopSurface; });
    SetMaps(colors, flatNormals, heights);
    SetLight(D3DXVECTOR3(0, 0, -1));
    // A relief four times as deep as the program's, so that the groove's
    // floor moves by several pixels on this small map.
    float depth = 0;
    ASSERT_HRESULT_SUCCEEDED(effect->GetFloat("fParallaxScale", &depth));
    ASSERT_HRESULT_SUCCEEDED(effect->SetFloat("fParallaxScale", 4 * depth));

    // Mean column of the red pixels in the middle row.
    auto redCentre = [this](const std::vector<unsigned>& pixels)
    {
        double sum = 0;
        int count = 0;
        for (UINT x = 0; x < scene.Width(); ++x)
        {
            Rgb c = ToRgb(scene.Pixel(pixels, x, 64));
            if (c.r > 2 * c.g + 20)
            {
                sum += x;
                ++count;
            }
        }
        return count ? sum / count : -1.0;
    };

    const D3DXVECTOR3 eyeLeft(-1.5f, 0, -1.9f);
    const D3DXVECTOR3 eyeRight(1.5f, 0, -1.9f);
    double parallaxFromLeft, parallaxFromRight, bumpFromLeft, bumpFromRight;
    SetEye(eyeLeft);
    parallaxFromLeft = redCentre(Render(kParallaxPass));
    bumpFromLeft = redCentre(Render(kBumpPass));
    SetEye(eyeRight);
    parallaxFromRight = redCentre(Render(kParallaxPass));
    bumpFromRight = redCentre(Render(kBumpPass));
    ASSERT_GT(parallaxFromLeft, 0);
    ASSERT_GT(parallaxFromRight, 0);
    ASSERT_GT(bumpFromLeft, 0);
    ASSERT_GT(bumpFromRight, 0);

    // The views differ, so the stripe's screen position differs a little in
    // both passes; relative to bump mapping, parallax moves it towards the eye.
    double shiftFromLeft = parallaxFromLeft - bumpFromLeft;
    double shiftFromRight = parallaxFromRight - bumpFromRight;
    EXPECT_LT(shiftFromLeft, -2.0);
    EXPECT_GT(shiftFromRight, 2.0);
}

// The program's order: every value is set after BeginPass, colour and decal
// change per subset; CommitChanges before each draw makes them all apply.
TEST_F(DemoEffect, ValuesSetInsideThePassApplyPerSubsetAfterCommitChanges)
{
    IDirect3DTexture9* red = scene.MakeTexture(4, 4, [](UINT, UINT) { return 0xFFFF0000u; });
    const D3DXVECTOR4 blueish(0.2f, 0.4f, 1.0f, 1.0f);
    const D3DXVECTOR4 white(1.0f, 1.0f, 1.0f, 1.0f);
    const D3DXVECTOR4 light(-0.8660254f, 0.0f, 0.5f, kAmbientW);
    const D3DXVECTOR3 eye(0, 0, -kEyeDistance);
    const D3DXMATRIX wvp = CEffectScene::ViewProjection(eye);
    const D3DXVECTOR4 eyePosition(eye.x, eye.y, eye.z, 1.0f);
    TangentVertex left[4];
    TangentVertex right[4];
    CEffectScene::MakeQuad(left, -1.0f, 0.0f);
    CEffectScene::MakeQuad(right, 0.0f, 1.0f);

    // A fresh effect: nothing set before the pass begins.
    ASSERT_HRESULT_SUCCEEDED(scene.LoadFile(PARALLAX_RUN_EFFECT));
    effect = scene.Effect();
    effect->SetTechnique("TShader");
    scene.Clear(kClearColor);
    auto drawHalves = [&]
    {
        effect->SetMatrix("mWVP", &wvp);
        effect->SetVector("vLightDir", &light);
        effect->SetVector("vEyePos", &eyePosition);
        effect->SetTexture("NormalMap", flatNormals);
        effect->SetTexture("HeightMap", flatHeights);
        effect->SetVector("vColor", &blueish);
        effect->SetTexture("DecaleTex", decal);
        effect->CommitChanges();
        scene.DrawQuad(left);
        effect->SetVector("vColor", &white);
        effect->SetTexture("DecaleTex", red);
        effect->CommitChanges();
        scene.DrawQuad(right);
    };
    ASSERT_HRESULT_SUCCEEDED(scene.DrawPass(kBumpPass, drawHalves));

    std::vector<unsigned> pixels;
    ASSERT_HRESULT_SUCCEEDED(scene.ReadBack(pixels));
    Rgb first = ToRgb(scene.Pixel(pixels, 32, 64));
    Rgb second = ToRgb(scene.Pixel(pixels, 96, 64));
    EXPECT_GT(first.b, first.g + 40);
    EXPECT_GT(first.g, first.r + 20);
    EXPECT_GT(second.r, second.g + 80);
    EXPECT_NEAR(second.g, second.b, 2); // the white highlight alone
}

// Bricks in the height and normal maps, the light and view of a typical frame:
// the picture is neither black nor saturated, has a highlight, and the passes
// differ along the mortar, not on the brick faces.
TEST_F(DemoEffect, BricksRenderLitWithHighlightAndPassesDifferAtTheRelief)
{
    IDirect3DTexture9* normals = scene.MakeTexture(kMapSize, kMapSize, BrickNormal);
    IDirect3DTexture9* heights = scene.MakeTexture(
        kMapSize, kMapSize, [](UINT x, UINT y) { return Grey(BrickHeight(x, y)); });
    SetMaps(decal, normals, heights);
    SetColor(0.8f, 0.6f, 0.4f);
    SetLight(D3DXVECTOR3(-0.3f, 0.3f, -1.0f));
    SetEye(D3DXVECTOR3(1.2f, -0.6f, -2.0f));

    std::vector<unsigned> parallax = Render(kParallaxPass);
    scene.TestDevice().SaveBackBuffer(PARALLAX_ARTEFACTS_DIR "/bricks-parallax.png");
    std::vector<unsigned> bump = Render(kBumpPass);
    scene.TestDevice().SaveBackBuffer(PARALLAX_ARTEFACTS_DIR "/bricks-bump.png");
    for (const std::vector<unsigned>* pixels : {&parallax, &bump})
    {
        SCOPED_TRACE(pixels == &parallax ? "parallax" : "bump");
        std::vector<int> levels;
        int saturated = 0;
        for (unsigned pixel : *pixels)
        {
            levels.push_back(Luminance(pixel));
            Rgb c = ToRgb(pixel);
            if (c.r == 255 && c.g == 255 && c.b == 255)
                ++saturated;
        }
        std::sort(levels.begin(), levels.end());
        int median = levels[levels.size() / 2];
        int brightest = levels.back();
        EXPECT_GT(median, 60);
        EXPECT_LT(median, 200);
        EXPECT_LT(saturated, static_cast<int>(pixels->size() / 20));
        EXPECT_GT(brightest, median + 40) << "no highlight";
    }

    int differing = 0;
    for (size_t i = 0; i < parallax.size(); ++i)
    {
        if (Difference(parallax[i], bump[i]) > 16)
            ++differing;
    }
    EXPECT_GT(differing, static_cast<int>(parallax.size() / 50));
}
} // namespace
