// Shader model 3 in the packer: vs_3_0 and ps_3_0 passes with loops,
// integer constants and gradient reads pack, with the matrix's constant
// table in the vertex shader; what a device could not run is refused with
// the line and what was expected.
#include "tools/fxpack/D3DXAssembler.h"
#include "tools/fxpack/FxPacker.h"
#include "tools/fxpack/FxParser.h"
#include "tools/fxpack/FxShaders.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace
{
const char kPrelude[] = "float4x4 mWVP;\n"                                             // 1
                        "float4 vColor;\n"                                             // 2
                        "texture Picture;\n"                                           // 3
                        "sampler Sampler0 = sampler_state { Texture = <Picture>; };\n" // 4
                        "technique T { pass P {\n";                                    // 5

// Five lines long, which the line numbers in kRefused count on. Model 3 has no oPos: the position
// goes to an output register that is declared with dcl_position. m4x4 reads four constants from c0
// on, the registers that kBindings fills with mWVP.
const char kVertexShader3[] = "    VertexShader = asm { vs_3_0\n"
                              "        dcl_position v0\n"
                              "        dcl_position o0\n"
                              "        m4x4 o0, v0, c0\n"
                              "    };\n";
const char kVertexShader1[] = "    VertexShader = asm { vs_1_1\n"
                              "        dcl_position v0\n"
                              "        m4x4 oPos, v0, c0\n"
                              "    };\n";
// A search loop with a break and gradient reads, as parallax occlusion mapping has it.
const char kPixelShader3[] = "    PixelShader = asm { ps_3_0\n"
                             "        defi i0, 8, 0, 1, 0\n"
                             "        def c1, 0.125, 0.0, 0.0, 0.0\n"
                             "        dcl_texcoord0 v0.xy\n"
                             "        dcl_2d s0\n"
                             "        dsx r1.xy, v0\n"
                             "        dsy r2.xy, v0\n"
                             "        mov r0, v0\n"
                             "        rep i0\n"
                             "            texldd r3, r0, s0, r1, r2\n"
                             "            break_ge r3.x, c1.x\n"
                             "            add r0.xy, r0, c1.x\n"
                             "        endrep\n"
                             "        mul oC0, r3, c0\n"
                             "    };\n";
// The smallest model 2 pixel shader the tests need: it writes c0 to the output.
const char kPixelShader2[] = "    PixelShader = asm { ps_2_0\n"
                             "        mov oC0, c0\n"
                             "    };\n";
// These registers match the shaders: c0 to c3 for the matrix, c0 of the pixel shader for the
// colour and s0 for the picture. The model 3 pixel shader defines c1 itself, so the binding of
// vColor must stay clear of it.
const char kBindings[] = "    VertexShaderConstant4[0] = <mWVP>;\n"
                         "    PixelShaderConstant1[0] = <vColor>;\n"
                         "    Sampler[0] = <Sampler0>;\n";

// Closes the pass and the technique that kPrelude opened. Everything in pass keeps its line
// numbers, as nothing is put between.
std::string Source(const std::string& pass)
{
    return std::string(kPrelude) + pass + "} }\n";
}

// Takes the packer's steps one at a time so that the effect can be looked at after the last:
// parse, assemble the shaders, then move the matrix binding into the vertex shader. Each step
// works on the effect the one before it filled, hence ASSERT. The same source then goes through
// PackEffect, which does the work in one call.
TEST(ShaderModel3, PassWithLoopsAndGradientReadsPacksWithTheMatrixTableInTheVertexShader)
{
    EffectSource effect;
    SourceError error;
    ASSERT_TRUE(
        ParseEffect(Source(std::string(kBindings) + kVertexShader3 + kPixelShader3), effect, error))
        << error.line << ": " << error.text;
    CD3DXShaderAssembler assembler;
    ASSERT_TRUE(AssembleShaders(effect, assembler, error)) << error.line << ": " << error.text;
    ASSERT_TRUE(MoveBindingsIntoShaders(effect, error)) << error.line << ": " << error.text;

    const PassDecl& pass = effect.techniques[0].passes[0];
    const StateDecl* vertex = nullptr;
    const StateDecl* pixel = nullptr;
    // The conditional picks one of the two pointers itself, not its value, so the assignment sets
    // vertex or pixel. They point into effect and hold only while its states are left alone.
    for (const StateDecl& state : pass.states)
        if (state.form == StateForm::Shader)
            (state.pixelShader ? pixel : vertex) = &state;
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(pixel, nullptr);
    // The first token of Direct3D bytecode is the version: 0xFFFE in the high half for a vertex
    // shader, 0xFFFF for a pixel shader, and major and minor version in the low half, here 3 and
    // 0.
    EXPECT_EQ(vertex->bytecode[0], 0xFFFE0300u);
    EXPECT_EQ(pixel->bytecode[0], 0xFFFF0300u);
    // The constant table follows the version token, naming its target.
    EXPECT_EQ(vertex->bytecode[1] & 0xFFFF, 0xFFFEu);
    // Stored low byte first, so the four bytes in memory read C, T, A, B.
    EXPECT_EQ(vertex->bytecode[2], 0x42415443u); // 'CTAB'
    const char* table = reinterpret_cast<const char*>(&vertex->bytecode[2]);
    // The high half of the comment token counts the 4-byte tokens after it, and the table starts
    // with the first of them. The length is given explicitly because the table is binary: a string
    // built from the pointer alone would stop at the first zero byte.
    const std::string tableText(table, (vertex->bytecode[1] >> 16) * 4);
    EXPECT_NE(tableText.find("vs_3_0"), std::string::npos);
    EXPECT_NE(tableText.find("mWVP"), std::string::npos);

    // The one-call route has to accept what the single steps accepted; it parses the text afresh
    // and does not use the effect above.
    std::vector<uint8_t> compiled;
    EXPECT_TRUE(PackEffect(Source(std::string(kBindings) + kVertexShader3 + kPixelShader3),
                           assembler, compiled, error))
        << error.line << ": " << error.text;
}

// One pass that has to be refused. The test compares line and text in full, without a file name,
// since PackEffect works in memory.
struct RefusedPass
{
    const char* name;
    // A std::string because the rows join several pieces; two character arrays could not be added
    // to each other.
    std::string pass; // from line 6
    int line;
    const char* text;
};

// Makes gtest name the case in a failure instead of dumping the members, which include a string
// object.
void PrintTo(const RefusedPass& entry, std::ostream* out)
{
    *out << entry.name;
}

const RefusedPass kRefused[] = {
    {"model 3 pixel shader after a model 1 vertex shader",
     std::string(kVertexShader1) + kPixelShader3, 10,
     "expected a pixel shader of model 2 or below to go with the vs_1_1 (shader model 3 does not "
     "mix with earlier models), found ps_3_0"},
    {"model 2 pixel shader after a model 3 vertex shader",
     std::string(kVertexShader3) + kPixelShader2, 11,
     "expected a pixel shader of model 3 to go with the vs_3_0 (shader model 3 does not mix with "
     "earlier models), found ps_2_0"},
    {"model 1 vertex shader after a model 3 pixel shader",
     std::string(kPixelShader3) + kVertexShader1, 21,
     "expected a vertex shader of model 3 to go with the ps_3_0 (shader model 3 does not mix with "
     "earlier models), found vs_1_1"},
    {"pixel binding past the registers of ps 2",
     std::string("    PixelShaderConstant1[32] = <vColor>;\n") + kVertexShader1 + kPixelShader2, 6,
     "expected a binding that ends below register 32 of ps_2_0, found 'vColor'"},
    {"pixel binding past the registers of ps 3",
     std::string("    PixelShaderConstant1[224] = <vColor>;\n") + kVertexShader3 + kPixelShader3, 6,
     "expected a binding that ends below register 224 of ps_3_0, found 'vColor'"},
    {"matrix binding past the registers of vs 1",
     std::string("    VertexShaderConstant4[93] = <mWVP>;\n") + kVertexShader1 + kPixelShader2, 6,
     "expected a binding that ends below register 96 of vs_1_1, found 'mWVP'"},
};

class ShaderModels : public ::testing::TestWithParam<RefusedPass>
{
};

// Runs the complete packer with the platform's assembler, so the shaders themselves are valid and
// only their combination or a binding is at fault.
TEST_P(ShaderModels, RefusesWhatTheDeviceCouldNotRunWithLineAndReason)
{
    const RefusedPass& entry = GetParam();
    CD3DXShaderAssembler assembler;
    std::vector<uint8_t> compiled;
    SourceError error;
    EXPECT_FALSE(PackEffect(Source(entry.pass), assembler, compiled, error));
    EXPECT_EQ(error.line, entry.line);
    EXPECT_EQ(error.text, entry.text);
    // A refusal must hand back no bytes that a caller could write out as an effect.
    EXPECT_TRUE(compiled.empty());
}

std::string CaseName(const ::testing::TestParamInfo<RefusedPass>& info)
{
    return CaseNameFromWords(info.param.name);
}

// Every row becomes one test, named by CaseName from the words of its name.
INSTANTIATE_TEST_SUITE_P(Table, ShaderModels, ::testing::ValuesIn(kRefused), CaseName);
} // namespace
