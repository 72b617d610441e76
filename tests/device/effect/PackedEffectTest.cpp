// Effects packed by fxpack, loaded by the platform's D3DX and run on a real
// device: names, states, samplers, constants and changes inside a pass.
#include "tests/device/effect/EffectChecks.h"
#include "tests/device/effect/EffectScene.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Runs a two-pass effect through the D3DX runtime on a real device. The scene packs and loads the
// source text below, and the tests then query its handles, read device state between BeginPass and
// EndPass, or draw a quad and compare pixels. The fixture shares one scene, its effect and the
// selected technique with the tests that draw. Values reach the shaders only if they are set
// before the pass begins or are followed by CommitChanges. The pixel positions used below assume
// the scene's default target of 128 by 128.
const char kEffectSource[] = R"(
// Two passes over a textured quad; the vertex shader takes a matrix.
float fScale = 0.5;
float4 vTint = {0.25, 0.5, 0.75, 1.0};
float4x4 mTransform = {1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1};
texture Picture;
sampler PictureSampler = sampler_state
{
    Texture = <Picture>;
    MinFilter = POINT;
    MagFilter = POINT;
    AddressU = CLAMP;
    AddressV = MIRROR;
};

technique Flat
{
    pass Tinted
    {
        CullMode = NONE;
        ZEnable = FALSE;
        FogStart = 0.5;
        AlphaBlendEnable = FALSE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        VertexShaderConstant4[0] = <mTransform>;
        PixelShaderConstant1[0] = <vTint>;
        Sampler[0] = <PictureSampler>;
        VertexShader = asm
        {
            vs_1_1
            dcl_position v0
            dcl_texcoord v3
            m4x4 oPos, v0, c0
            mov oT0.xy, v3
        };
        PixelShader = asm
        {
            ps_2_0
            dcl t0.xy
            dcl_2d s0
            texld r0, t0, s0
            mul r0, r0, c0
            mov oC0, r0
        };
    }
    pass Scaled
    {
        CullMode = CCW;
        MipFilter[2] = LINEAR;
        Sampler[2] = <PictureSampler>;
        VertexShaderConstant4[0] = <mTransform>;
        PixelShaderConstant1[3] = <fScale>;
        PixelShaderConstant1[4] = <vTint>;
        VertexShader = asm
        {
            vs_1_1
            dcl_position v0
            m4x4 oPos, v0, c0
        };
        PixelShader = asm
        {
            ps_2_0
            def c0, 0, 0, 0, 1
            mov r0, c0
            mov r0.x, c3.x
            mov r0.y, c3.y
            mov r0.z, c4.z
            mov oC0, r0
        };
    }
}
)";

// Alpha must stay zero here: CEffectScene::Pixel masks the alpha byte off, and its result is
// compared directly with this constant.
const D3DCOLOR kClearColor = 0x00000000;
// Texels are 0xAARRGGBB. In pass 0 the shader multiplies texel and tint, so white shows the tint
// itself and red keeps only the tint's red channel.
const unsigned kRedTexel = 0xFFFF0000;
const unsigned kWhiteTexel = 0xFFFFFFFF;

// Render states are DWORDs, so a float state such as D3DRS_FOGSTART holds the float's bit pattern:
// 0.5f reads back as 0x3F000000, not as 0.
DWORD FloatBits(float value)
{
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// 0..255 channel of a constant in 0..1, as the render target stores it.
int Channel(float value)
{
    // Adding a half makes the truncating cast round to the nearest step: 0.75 gives 191.25 + 0.5,
    // so 191, and 1.0 gives 255.5, so 255.
    return static_cast<int>(value * 255.0f + 0.5f);
}

// Each test gets its own device and a freshly loaded effect, so parameters set by one test cannot
// leak into another.
class PackedEffect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use effect
        // and technique without checking them.
        ASSERT_HRESULT_SUCCEEDED(scene.Open());
        ASSERT_HRESULT_SUCCEEDED(scene.LoadSource(kEffectSource)) << scene.LastError();
        effect = scene.Effect();
        technique = effect->GetTechniqueByName("Flat");
        ASSERT_NE(technique, nullptr);
        // Begin runs the current technique, so it has to be chosen before a test draws.
        ASSERT_HRESULT_SUCCEEDED(effect->SetTechnique(technique));
    }

    // The device may round the shader's result differently from Channel(), hence a tolerance of 1
    // instead of equality.
    void ExpectNear(unsigned pixel, Rgb expected) { ExpectNearRgb(ToRgb(pixel), expected, 1); }

    CEffectScene scene;
    // Borrowed from the scene without a reference of its own; it must not be released here or used
    // after the scene closes.
    ID3DXEffect* effect = nullptr;
    D3DXHANDLE technique = nullptr;
};

// Builds its own scene instead of using the fixture, because it needs only handles and initial
// values and draws nothing.
TEST(PackedEffectParameters, FindsEveryKindByNameWithItsTypeAndInitialValue)
{
    CEffectScene scene;
    ASSERT_HRESULT_SUCCEEDED(scene.Open());
    ASSERT_HRESULT_SUCCEEDED(scene.LoadSource(kEffectSource)) << scene.LastError();
    ID3DXEffect* effect = scene.Effect();

    // The last two numbers are rows and columns: a float4 is one row of four, and objects such as
    // textures and samplers report 0 by 0.
    const ParameterShape expected[] = {
        {"fScale", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1},
        {"vTint", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4},
        {"mTransform", D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 4, 4},
        {"Picture", D3DXPC_OBJECT, D3DXPT_TEXTURE, 0, 0},
        {"PictureSampler", D3DXPC_OBJECT, D3DXPT_SAMPLER, 0, 0},
    };
    D3DXEFFECT_DESC effectDesc = {};
    ASSERT_HRESULT_SUCCEEDED(effect->GetDesc(&effectDesc));
    // Textures and samplers count as parameters too: three numeric ones, one texture and one
    // sampler.
    EXPECT_EQ(effectDesc.Parameters, 5u);
    EXPECT_EQ(effectDesc.Techniques, 1u);
    for (const ParameterShape& entry : expected)
    {
        SCOPED_TRACE(entry.name);
        D3DXPARAMETER_DESC desc;
        // desc is uninitialised until this call fills it, so a fatal failure inside has to stop
        // the test before desc.Name is read.
        ASSERT_NO_FATAL_FAILURE(ExpectParameterShape(effect, entry, desc));
        EXPECT_STREQ(desc.Name, entry.name);
    }
    EXPECT_EQ(effect->GetParameterByName(nullptr, "vMissing"), nullptr);

    float scale = 0;
    EXPECT_HRESULT_SUCCEEDED(effect->GetFloat("fScale", &scale));
    // Exact comparison works because 0.5, 0.25 and 0.75 have exact binary forms.
    EXPECT_EQ(scale, 0.5f);
    D3DXVECTOR4 tint;
    EXPECT_HRESULT_SUCCEEDED(effect->GetVector("vTint", &tint));
    EXPECT_EQ(tint, D3DXVECTOR4(0.25f, 0.5f, 0.75f, 1.0f));
    D3DXMATRIX transform;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // An identity equals its transpose, so this covers the values only; row order matters in the
    // drawing test with a moved quad.
    EXPECT_HRESULT_SUCCEEDED(effect->GetMatrix("mTransform", &transform));
    EXPECT_EQ(transform, identity);

    D3DXHANDLE technique = effect->GetTechniqueByName("Flat");
    ASSERT_NE(technique, nullptr);
    D3DXTECHNIQUE_DESC techniqueDesc = {};
    ASSERT_HRESULT_SUCCEEDED(effect->GetTechniqueDesc(technique, &techniqueDesc));
    EXPECT_EQ(techniqueDesc.Passes, 2u);
    EXPECT_NE(effect->GetPassByName(technique, "Tinted"), nullptr);
    EXPECT_NE(effect->GetPassByName(technique, "Scaled"), nullptr);
    EXPECT_EQ(effect->GetTechniqueByName("Missing"), nullptr);
    EXPECT_HRESULT_SUCCEEDED(effect->ValidateTechnique(technique));
}

TEST_F(PackedEffect, BeginPassAppliesRenderStatesAndSamplerStates)
{
    IDirect3DTexture9* picture = scene.MakeTexture(4, 4, [](UINT, UINT) { return kRedTexel; });
    ASSERT_HRESULT_SUCCEEDED(effect->SetTexture("Picture", picture));
    IDirect3DDevice9* device = scene.Device();
    // Neither pass uses CW, so reading NONE and then CCW shows that each pass wrote its own value,
    // and reading CW at the end shows the restore.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);

    ASSERT_HRESULT_SUCCEEDED(effect->Begin(nullptr, 0));
    ASSERT_HRESULT_SUCCEEDED(effect->BeginPass(0));
    DWORD value = 0;
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DZB_FALSE));
    device->GetRenderState(D3DRS_FOGSTART, &value);
    EXPECT_EQ(value, FloatBits(0.5f));
    device->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_SRCALPHA));
    device->GetRenderState(D3DRS_DESTBLEND, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    device->GetSamplerState(0, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_MIRROR));
    IDirect3DBaseTexture9* bound = nullptr;
    // GetTexture adds a reference, which is given back after the comparison.
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, picture);
    if (bound)
        bound->Release();
    IDirect3DVertexShader9* vertexShader = nullptr;
    // The effect creates the shader from its own code, so there is no pointer to compare with,
    // only the fact that one is bound.
    device->GetVertexShader(&vertexShader);
    EXPECT_NE(vertexShader, nullptr);
    if (vertexShader)
        vertexShader->Release();
    effect->EndPass();

    ASSERT_HRESULT_SUCCEEDED(effect->BeginPass(1));
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
    // The mip filter comes from the pass itself, while the address mode at stage 2 comes from the
    // sampler block, so both sources have to be applied to the same stage.
    device->GetSamplerState(2, D3DSAMP_MIPFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));
    device->GetSamplerState(2, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_MIRROR));
    // Cleared so that a failing GetTexture cannot leave the already released stage 0 pointer to be
    // compared and released again.
    bound = nullptr;
    device->GetTexture(2, &bound);
    EXPECT_EQ(bound, picture);
    if (bound)
        bound->Release();
    effect->EndPass();
    effect->End();

    // Begin with flags 0 saved the device state, End put it back.
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CW));
}

TEST_F(PackedEffect, MatrixVectorAndTextureReachTheShaders)
{
    IDirect3DTexture9* picture = scene.MakeTexture(4, 4, [](UINT, UINT) { return kWhiteTexel; });
    ASSERT_HRESULT_SUCCEEDED(effect->SetTexture("Picture", picture));
    // Row-vector convention: scale x by a half, then move left by a half, so
    // the quad covers the left half of the target only.
    D3DXMATRIX scale;
    D3DXMATRIX move;
    D3DXMatrixScaling(&scale, 0.5f, 1.0f, 1.0f);
    D3DXMatrixTranslation(&move, -0.5f, 0.0f, 0.0f);
    // x becomes 0.5x - 0.5, so -1 stays at -1 and 1 lands on 0, the middle of the target.
    D3DXMATRIX transform = scale * move;
    ASSERT_HRESULT_SUCCEEDED(effect->SetMatrix("mTransform", &transform));
    const D3DXVECTOR4 tint(0.2f, 0.6f, 1.0f, 1.0f);
    ASSERT_HRESULT_SUCCEEDED(effect->SetVector("vTint", &tint));

    std::vector<unsigned> pixels;
    ASSERT_HRESULT_SUCCEEDED(scene.RenderQuad(0, kClearColor, pixels));
    ExpectNear(scene.Pixel(pixels, 32, 64), {Channel(0.2f), Channel(0.6f), Channel(1.0f)});
    EXPECT_EQ(scene.Pixel(pixels, 96, 64), kClearColor);
    // Pixel 70 checks the order of the product: moving first and scaling second would cover x from
    // -0.75 to 0.25, pixels 16 to 80, and paint it.
    EXPECT_EQ(scene.Pixel(pixels, 70, 64), kClearColor);
}

TEST_F(PackedEffect, ScalarParameterFillsTheFirstComponentOfItsRegister)
{
    // Differs from the source's initial 0.5, which would show as 128 in red instead of 191.
    ASSERT_HRESULT_SUCCEEDED(effect->SetFloat("fScale", 0.75f));
    std::vector<unsigned> pixels;
    ASSERT_HRESULT_SUCCEEDED(scene.RenderQuad(1, kClearColor, pixels));
    // c3 = (fScale, 0, 0, 0); blue comes from vTint.z in c4.
    ExpectNear(scene.Pixel(pixels, 64, 64), {Channel(0.75f), 0, Channel(0.75f)});
}

TEST_F(PackedEffect, VectorAndTextureChangedInsideAPassApplyAfterCommitChanges)
{
    IDirect3DTexture9* white = scene.MakeTexture(4, 4, [](UINT, UINT) { return kWhiteTexel; });
    IDirect3DTexture9* red = scene.MakeTexture(4, 4, [](UINT, UINT) { return kRedTexel; });
    const D3DXVECTOR4 firstTint(0.2f, 0.4f, 0.6f, 1.0f);
    // Red texel times this tint gives (255, 0, 0). With the old texture the right half would be
    // (255, 204, 0), with the old tint (51, 0, 0), so both changes are told apart.
    const D3DXVECTOR4 secondTint(1.0f, 0.8f, 0.0f, 1.0f);
    TangentVertex left[4];
    TangentVertex right[4];
    CEffectScene::MakeQuad(left, -1.0f, 0.0f);
    CEffectScene::MakeQuad(right, 0.0f, 1.0f);

    // The clear stands alone because both quads go into one pass; RenderQuad would clear and draw
    // a single full quad.
    ASSERT_HRESULT_SUCCEEDED(scene.Clear(kClearColor));
    auto drawHalves = [&]
    {
        effect->SetVector("vTint", &firstTint);
        effect->SetTexture("Picture", white);
        effect->CommitChanges();
        scene.DrawQuad(left);
        effect->SetVector("vTint", &secondTint);
        effect->SetTexture("Picture", red);
        // Inside a pass, parameter changes wait for CommitChanges. Without this call the right
        // half would be drawn with the first tint and the white texture.
        effect->CommitChanges();
        scene.DrawQuad(right);
    };
    ASSERT_HRESULT_SUCCEEDED(scene.DrawPass(0, drawHalves));

    std::vector<unsigned> pixels;
    ASSERT_HRESULT_SUCCEEDED(scene.ReadBack(pixels));
    ExpectNear(scene.Pixel(pixels, 32, 64), {Channel(0.2f), Channel(0.4f), Channel(0.6f)});
    ExpectNear(scene.Pixel(pixels, 96, 64), {255, 0, 0});
}
} // namespace
