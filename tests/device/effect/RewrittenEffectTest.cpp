// The program's road for the run folder's hlsl.fx, on a real device: the
// effect as our writer writes it anew draws the same pictures as the packed
// file. To give the rewrite work to do, every shader of the effect first gets
// a comment of another tool ('TEXT') in front of its constant table, which
// the platform reads past; written anew, the comment is gone and the bytes
// are the packed file's again, and both passes draw pixel for pixel alike.
#include "tests/device/effect/EffectScene.h"

#include "effect/EffectFileCheck.h"
#include "effect/EffectModel.h"
#include "tests/support/TestFiles.h"
#include "tools/fxpack/FxWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

const uint32_t kForeignComment[] = {0x0002FFFE, 0x54584554, 0x12345678}; // 'TEXT', one word

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::unique_ptr<uint8_t[]> Exact(const Bytes& bytes)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

// The packed effect with the foreign comment after each shader's version token.
Bytes WithForeignComments(const Bytes& packed)
{
    const std::unique_ptr<uint8_t[]> copy = Exact(packed);
    EffectSource model;
    char fault[200] = "";
    EXPECT_TRUE(ReadEffectModel(copy.get(), packed.size(), model, fault, sizeof(fault))) << fault;
    int shaders = 0;
    for (TechniqueDecl& technique : model.techniques)
        for (PassDecl& pass : technique.passes)
            for (StateDecl& state : pass.states)
            {
                if (state.form != StateForm::Shader)
                    continue;
                state.bytecode.insert(state.bytecode.begin() + 1, std::begin(kForeignComment),
                                      std::end(kForeignComment));
                ++shaders;
            }
    EXPECT_GE(shaders, 4);
    return WriteEffect(model);
}

Bytes Rewritten(const Bytes& bytes)
{
    const std::unique_ptr<uint8_t[]> copy = Exact(bytes);
    char fault[200] = "";
    EXPECT_TRUE(CheckEffectFile(copy.get(), bytes.size(), fault, sizeof(fault))) << fault;
    Bytes rewritten;
    EXPECT_TRUE(RewriteCheckedEffect(copy.get(), bytes.size(), rewritten, fault, sizeof(fault)))
        << fault;
    return rewritten;
}

// Both passes of the effect in path on a brick-like scene: colour checks,
// height stripes, normals leaning with x.
std::vector<std::vector<unsigned>> DrawPasses(CEffectScene& scene, const std::string& path)
{
    std::vector<std::vector<unsigned>> pictures;
    EXPECT_EQ(scene.LoadFile(path.c_str()), S_OK) << scene.LastError();
    ID3DXEffect* effect = scene.Effect();
    if (!effect)
        return pictures;
    IDirect3DTexture9* decal = scene.MakeTexture(
        64, 64, [](UINT x, UINT y) { return ((x / 8 + y / 8) % 2) ? 0xFFC04020u : 0xFF20A0E0u; });
    IDirect3DTexture9* heights = scene.MakeTexture(
        64, 64, [](UINT x, UINT) { return (x / 4) % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
    IDirect3DTexture9* normals = scene.MakeTexture(
        64, 64, [](UINT x, UINT) { return 0xFF000000u | ((96 + x) << 16) | (128 << 8) | 240; });
    effect->SetTechnique("TShader");
    const D3DXVECTOR3 eye(0.6f, 0.8f, -3.0f);
    const D3DXMATRIX wvp = CEffectScene::ViewProjection(eye);
    effect->SetMatrix("mWVP", &wvp);
    const D3DXVECTOR4 light(0.3f, -0.4f, 0.866f, -0.7f), color(1.0f, 0.9f, 0.8f, 1.0f);
    const D3DXVECTOR4 eyePosition(eye.x, eye.y, eye.z, 1.0f);
    effect->SetVector("vLightDir", &light);
    effect->SetVector("vColor", &color);
    effect->SetVector("vEyePos", &eyePosition);
    effect->SetTexture("DecaleTex", decal);
    effect->SetTexture("HeightMap", heights);
    effect->SetTexture("NormalMap", normals);
    for (UINT pass = 0; pass < 2; ++pass)
    {
        std::vector<unsigned> pixels;
        EXPECT_EQ(scene.RenderQuad(pass, 0x000060C0, pixels), S_OK);
        pictures.push_back(pixels);
    }
    return pictures;
}

TEST(RewrittenEffect, IsThePackedEffectAgainAndDrawsItsPicturesWithoutTheForeignComments)
{
    const Bytes packed = ReadFileBytes(PARALLAX_RUN_EFFECT);
    ASSERT_GT(packed.size(), 1000u);
    const Bytes foreign = WithForeignComments(packed);
    ASSERT_GT(foreign.size(), packed.size());
    const Bytes rewritten = Rewritten(foreign);
    EXPECT_TRUE(rewritten == packed) << rewritten.size() << " bytes, packed " << packed.size();

    WriteBytes("foreign.fx", foreign);
    WriteBytes("rewritten.fx", rewritten);
    CEffectScene scene;
    ASSERT_EQ(scene.Open(), S_OK);
    const std::vector<std::vector<unsigned>> asRead = DrawPasses(scene, "foreign.fx");
    const std::vector<std::vector<unsigned>> asWritten = DrawPasses(scene, "rewritten.fx");
    ASSERT_EQ(asRead.size(), 2u);
    ASSERT_EQ(asWritten.size(), 2u);
    for (size_t pass = 0; pass < 2; ++pass)
    {
        int lit = 0, differing = 0;
        for (size_t i = 0; i < asRead[pass].size(); ++i)
        {
            lit += (asRead[pass][i] & 0x00FFFFFF) != 0x000060C0;
            differing += (asRead[pass][i] & 0x00FFFFFF) != (asWritten[pass][i] & 0x00FFFFFF);
        }
        EXPECT_GT(lit, 1000) << "pass " << pass << " drew next to nothing";
        EXPECT_EQ(differing, 0) << "pass " << pass;
    }
}
} // namespace
