// The parser on the demo's effect source and on the forms of the subset.
#include "tools/fxpack/FxParser.h"
#include "tools/fxpack/FxPreprocessor.h"
#include "tools/fxpack/FxStates.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
uint32_t Bits(float value)
{
    // Copying the bytes keeps the bit pattern without breaking the aliasing rules, as a pointer
    // cast would: 0.25f gives 0x3E800000 and -1.0f gives 0xBF800000.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

const StateDecl* FindPassState(const PassDecl& pass, const char* name, unsigned index = 0)
{
    // The name goes through the state table, so a state is matched by operation and index, not by
    // its spelling in the source: "CullMode" finds a state written CULLMODE. An unknown name gives
    // a null info, and the loop then matches nothing.
    const StateInfo* info = FindState(name);
    for (const StateDecl& state : pass.states)
    {
        // The first match wins, and the pointer leads into pass.states, so it holds only while
        // that vector is unchanged.
        if (info && state.operation == info->operation && state.index == index)
            return &state;
    }
    return nullptr;
}

TEST(FxParser, ReadsTheDemoEffect)
{
    PreprocessedEffect source;
    std::string message;
    ASSERT_TRUE(PreprocessEffectFile(PARALLAX_SOURCE_EFFECT, source, message)) << message;
    EffectSource effect;
    SourceError error;
    ASSERT_TRUE(ParseEffect(source.text, effect, error))
        << source.Where(error.line) << ": " << error.text;

    struct Expected
    {
        const char* name;
        ParameterKind kind;
    };
    // Each entry must exist with this kind, at any position; further parameters of the effect are
    // not looked at.
    const Expected contract[] = {
        {"mWVP", ParameterKind::Float4x4},     {"vLightDir", ParameterKind::Float4},
        {"vColor", ParameterKind::Float4},     {"vEyePos", ParameterKind::Float4},
        {"DecaleTex", ParameterKind::Texture}, {"NormalMap", ParameterKind::Texture},
        {"HeightMap", ParameterKind::Texture},
    };
    for (const Expected& entry : contract)
    {
        SCOPED_TRACE(entry.name);
        bool found = false;
        for (const ParameterDecl& parameter : effect.parameters)
        {
            if (parameter.name == entry.name)
            {
                found = true;
                EXPECT_EQ(parameter.kind, entry.kind);
            }
        }
        EXPECT_TRUE(found);
    }

    ASSERT_EQ(effect.techniques.size(), 2u);
    const TechniqueDecl& technique = effect.techniques[0];
    EXPECT_EQ(technique.name, "TShader");
    ASSERT_EQ(technique.passes.size(), 2u);
    for (const PassDecl& pass : technique.passes)
    {
        SCOPED_TRACE(pass.name);
        const StateDecl* matrix = FindPassState(pass, "VertexShaderConstant4", 0);
        // FindPassState returns null for a missing state, so the lookup is asserted before it is
        // dereferenced.
        ASSERT_NE(matrix, nullptr);
        EXPECT_EQ(matrix->reference, "mWVP");
        const StateDecl* color = FindPassState(pass, "PixelShaderConstant1", 0);
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->reference, "vColor");
        const StateDecl* decal = FindPassState(pass, "Sampler", 0);
        ASSERT_NE(decal, nullptr);
        EXPECT_EQ(decal->reference, "DecaleSampler");
        const StateDecl* vertexShader = FindPassState(pass, "VertexShader");
        const StateDecl* pixelShader = FindPassState(pass, "PixelShader");
        ASSERT_NE(vertexShader, nullptr);
        ASSERT_NE(pixelShader, nullptr);
        // Equal positions mean the version token is the first thing after leading blanks: in "\n
        // vs_1_1" both searches give 3. With other text in front, find would give a larger
        // position.
        EXPECT_EQ(vertexShader->shaderText.find("vs_1_1"),
                  vertexShader->shaderText.find_first_not_of(" \t\r\n"));
        EXPECT_EQ(pixelShader->shaderText.find("ps_2_0"),
                  pixelShader->shaderText.find_first_not_of(" \t\r\n"));
    }
    // Only the parallax pass reads the height map.
    EXPECT_NE(FindPassState(technique.passes[0], "Sampler", 2), nullptr);
    EXPECT_EQ(FindPassState(technique.passes[1], "Sampler", 2), nullptr);

    // The occlusion pass, for shader model 3 devices, reads it too.
    const TechniqueDecl& occlusion = effect.techniques[1];
    EXPECT_EQ(occlusion.name, "TOcclusion");
    ASSERT_EQ(occlusion.passes.size(), 1u);
    const PassDecl& pass = occlusion.passes[0];
    const StateDecl* vertexShader = FindPassState(pass, "VertexShader");
    const StateDecl* pixelShader = FindPassState(pass, "PixelShader");
    ASSERT_NE(vertexShader, nullptr);
    ASSERT_NE(pixelShader, nullptr);
    EXPECT_EQ(vertexShader->shaderText.find("vs_3_0"),
              vertexShader->shaderText.find_first_not_of(" \t\r\n"));
    EXPECT_EQ(pixelShader->shaderText.find("ps_3_0"),
              pixelShader->shaderText.find_first_not_of(" \t\r\n"));
    EXPECT_NE(FindPassState(pass, "Sampler", 2), nullptr);
}

TEST(FxParser, ReadsInitialisersInEveryForm)
{
    // In order: a plain number, a sign with exponent and suffix, a scalar in braces, the
    // constructor form, braces, nested rows, and no initialiser. 4f, which C++ itself would
    // reject, is accepted.
    const char kSource[] = "float a = 2;\n"
                           "float b = -1.5e-1f;\n"
                           "float c = {.25};\n"
                           "float4 d = float4(1, -2, 3.5, 4f);\n"
                           "float4 e = {0, 0, 0, 1};\n"
                           "float4x4 f = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, "
                           "{13, 14, 15, 16}};\n"
                           "float4 g;\n"
                           "technique T { pass P { } }\n";
    EffectSource effect;
    SourceError error;
    ASSERT_TRUE(ParseEffect(kSource, effect, error)) << error.line << ": " << error.text;
    ASSERT_EQ(effect.parameters.size(), 7u);
    EXPECT_EQ(effect.parameters[0].values, std::vector<float>{2.0f});
    // The vectors are compared exactly, so the parser must reach the same float as the compiler
    // does for -0.15f.
    EXPECT_EQ(effect.parameters[1].values, std::vector<float>{-0.15f});
    EXPECT_EQ(effect.parameters[2].values, std::vector<float>{0.25f});
    EXPECT_EQ(effect.parameters[3].values, (std::vector<float>{1, -2, 3.5f, 4}));
    EXPECT_EQ(effect.parameters[4].values, (std::vector<float>{0, 0, 0, 1}));
    ASSERT_EQ(effect.parameters[5].values.size(), 16u);
    // A column by column reading would put 5 at index 1 and 2 at index 4, so these two elements
    // tell the orders apart.
    EXPECT_EQ(effect.parameters[5].values[1], 2.0f); // row by row
    EXPECT_EQ(effect.parameters[5].values[4], 5.0f);
    // A float4 without initialiser still gets four zeros, not an empty list.
    EXPECT_EQ(effect.parameters[6].values, (std::vector<float>{0, 0, 0, 0}));
}

TEST(FxParser, ReadsStateValuesAsTheirDirect3DWords)
{
    const char kSource[] = "texture t;\n"
                           "sampler s = sampler_state { texture = <t>; addressu = Mirror; };\n"
                           "technique T { pass P {\n"
                           "    CULLMODE = ccw;\n"
                           "    ZFunc = LessEqual;\n"
                           "    AlphaRef = 0x80;\n"
                           "    StencilRef = 7;\n"
                           "    FogDensity = 0.25;\n"
                           "    DepthBias = -1;\n"
                           "    MipFilter[3] = ANISOTROPIC;\n"
                           "} }\n";
    EffectSource effect;
    SourceError error;
    ASSERT_TRUE(ParseEffect(kSource, effect, error)) << error.line << ": " << error.text;
    const ParameterDecl& sampler = effect.parameters[1];
    ASSERT_EQ(sampler.states.size(), 2u);
    EXPECT_EQ(sampler.states[0].form, StateForm::Reference);
    // The reference is resolved to a position in effect.parameters; t is declared first, so it is
    // 0.
    EXPECT_EQ(sampler.states[0].referenceIndex, 0);
    EXPECT_EQ(sampler.states[1].value, 2u); // D3DTADDRESS_MIRROR

    const PassDecl& pass = effect.techniques[0].passes[0];
    struct Expected
    {
        const char* state;
        unsigned index;
        uint32_t value;
    };
    // Enumerated values are the numbers of the Direct3D 9 enumerations, such as 3 for D3DCULL_CCW
    // and 4 for D3DCMP_LESSEQUAL. Render states that hold a float carry its bit pattern, so
    // DepthBias = -1 is expected as 0xBF800000 and not as the integer -1, 0xFFFFFFFF; StencilRef =
    // 7 stays the integer 7.
    const Expected expected[] = {
        {"CullMode", 0, 3},
        {"ZFunc", 0, 4},
        {"AlphaRef", 0, 0x80},
        {"StencilRef", 0, 7},
        {"FogDensity", 0, Bits(0.25f)},
        {"DepthBias", 0, Bits(-1.0f)},
        {"MipFilter", 3, 3},
    };
    for (const Expected& entry : expected)
    {
        SCOPED_TRACE(entry.state);
        // The index matters for MipFilter[3]: looked up with index 0 it would not be found.
        const StateDecl* state = FindPassState(pass, entry.state, entry.index);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->form, StateForm::Constant);
        EXPECT_EQ(state->value, entry.value);
    }
}

TEST(FxParser, SkipsAByteOrderMark)
{
    EffectSource effect;
    SourceError error;
    // The literal is split after the mark because a hex escape takes every hex digit that follows:
    // joined, \xBF would also swallow the f of float4.
    ASSERT_TRUE(ParseEffect("\xEF\xBB\xBF"
                            "float4 vColor;\n"
                            "technique T { pass P { } }\n",
                            effect, error))
        << error.text;
    ASSERT_EQ(effect.parameters.size(), 1u);
    EXPECT_EQ(effect.parameters[0].name, "vColor");
}

TEST(FxParser, KeepsAsmTextWithItsFirstLine)
{
    // Closing braces stand in both comment styles of asm text, // and ;. Ending the block at the
    // first one would cut off the mov line, and ending it at the second would leave the word
    // "here" for the effect parser.
    const char kSource[] = "technique T\n"
                           "{\n"
                           "    pass P\n"
                           "    {\n"
                           "        PixelShader = asm { ps_2_0 // } in a comment\n"
                           "            mov oC0, c0 ; and } here\n"
                           "        };\n"
                           "    }\n"
                           "}\n";
    EffectSource effect;
    SourceError error;
    ASSERT_TRUE(ParseEffect(kSource, effect, error)) << error.line << ": " << error.text;
    const StateDecl& shader = effect.techniques[0].passes[0].states[0];
    EXPECT_EQ(shader.shaderLine, 5);
    EXPECT_TRUE(shader.pixelShader);
    EXPECT_NE(shader.shaderText.find("mov oC0, c0"), std::string::npos);
}
} // namespace
