// The constant table the packer puts into shaders, read back by D3DX's own
// constant-table reader, and the assembler steps around it.
#include "tools/fxpack/D3DXAssembler.h"
#include "tools/fxpack/FxShaders.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each m4x4 reads four consecutive registers, here c0 to c3 and c8 to c11. The bindings inserted
// in the test below have to name the same start registers.
const char kVertexShader[] = "vs_1_1\n"
                             "dcl_position v0\n"
                             "m4x4 oPos, v0, c0\n"
                             "m4x4 r0, v0, c8\n"
                             "mov oD0, r0\n";

// Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
// The caller therefore checks for empty code itself.
std::vector<uint32_t> Assemble(const char* text)
{
    CD3DXShaderAssembler assembler;
    std::vector<uint32_t> code;
    std::string message;
    EXPECT_TRUE(assembler.Assemble(text, code, message)) << message;
    return code;
}

TEST(ConstantTable, D3DXReadsTheBindingsBackWithTheirRegisters)
{
    std::vector<uint32_t> original = Assemble(kVertexShader);
    ASSERT_FALSE(original.empty());
    // InsertConstantTable changes its argument in place, so the untouched copy is kept for
    // comparing the instructions at the end.
    std::vector<uint32_t> code = original;
    InsertConstantTable(
        code, {{"mWVP", 0, ParameterKind::Float4x4}, {"mWorld", 8, ParameterKind::Float4x4}});

    ID3DXConstantTable* table = nullptr;
    ASSERT_HRESULT_SUCCEEDED(
        D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(code.data()), &table));
    D3DXCONSTANTTABLE_DESC desc = {};
    ASSERT_HRESULT_SUCCEEDED(table->GetDesc(&desc));
    EXPECT_STREQ(desc.Creator, "fxpack");
    EXPECT_EQ(desc.Version, D3DVS_VERSION(1, 1));
    EXPECT_EQ(desc.Constants, 2u);

    struct Expected
    {
        const char* name;
        UINT firstRegister;
    };
    for (const Expected& entry : {Expected{"mWVP", 0}, Expected{"mWorld", 8}})
    {
        SCOPED_TRACE(entry.name);
        D3DXHANDLE constant = table->GetConstantByName(nullptr, entry.name);
        ASSERT_NE(constant, nullptr);
        D3DXCONSTANT_DESC constantDesc = {};
        // Goes in as the room for descriptions and comes back as the number found.
        UINT count = 1;
        ASSERT_HRESULT_SUCCEEDED(table->GetConstantDesc(constant, &constantDesc, &count));
        EXPECT_EQ(constantDesc.RegisterSet, D3DXRS_FLOAT4);
        EXPECT_EQ(constantDesc.RegisterIndex, entry.firstRegister);
        EXPECT_EQ(constantDesc.RegisterCount, 4u);
        // Column-major in the shader, so m4x4 gives the row-vector product.
        EXPECT_EQ(constantDesc.Class, D3DXPC_MATRIX_COLUMNS);
        EXPECT_EQ(constantDesc.Type, D3DXPT_FLOAT);
        EXPECT_EQ(constantDesc.Rows, 4u);
        EXPECT_EQ(constantDesc.Columns, 4u);
    }
    table->Release();

    // The instructions are untouched behind the comment.
    ASSERT_GT(code.size(), original.size());
    // The table sits in a comment token right after the version token. The low 16 bits are the
    // comment opcode 0xFFFE, and the bits above hold the length in 32-bit words.
    uint32_t comment = code[1];
    EXPECT_EQ(comment & 0xFFFF, 0xFFFEu);
    // The stored length leaves out the token itself, hence the extra 1.
    size_t commentWords = 1 + (comment >> 16);
    EXPECT_EQ(code.size(), original.size() + commentWords);
    EXPECT_EQ(std::vector<uint32_t>(code.begin() + 1 + commentWords, code.end()),
              std::vector<uint32_t>(original.begin() + 1, original.end()));
    // D3DX finds the end by walking the tokens, so a wrong comment length would show up here. It
    // returns bytes, hence the factor 4.
    EXPECT_EQ(D3DXGetShaderSize(reinterpret_cast<const DWORD*>(code.data())), code.size() * 4);
}

struct AssemblerMessage
{
    const char* message;
    const char* text;
    int line;
};

class AssemblerMessages : public ::testing::TestWithParam<AssemblerMessage>
{
};

TEST_P(AssemblerMessages, GiveTheirReasonAndLine)
{
    std::string text;
    int line = -1;
    SplitAssemblerMessage(GetParam().message, text, line);
    EXPECT_EQ(text, GetParam().text);
    EXPECT_EQ(line, GetParam().line);
}

// Names are picked by position, so they must keep the order and number of the values below.
std::string AssemblerMessageName(const ::testing::TestParamInfo<AssemblerMessage>& info)
{
    static const char* const names[] = {"WineLineAndBison", "NativeLineInParentheses",
                                        "NativeFileLineAndColumn", "BlanksAroundText", "Empty"};
    return names[info.index];
}

// Of several messages only the first is kept, without its line prefix. In "(3,7)" the line is 3
// and the column is dropped, and an empty message gets a fixed text instead of a blank reason.
INSTANTIATE_TEST_SUITE_P(
    WineAndNative, AssemblerMessages,
    ::testing::Values(
        AssemblerMessage{"Line 5: Unexpected input f\nLine 5: Error \"syntax error\" from bison\n",
                         "Unexpected input f", 5},
        AssemblerMessage{"(12): error X5300: invalid register\n", "error X5300: invalid register",
                         12},
        AssemblerMessage{"memory(3,7): error X2000: syntax error : unexpected token 'foo'",
                         "error X2000: syntax error : unexpected token 'foo'", 3},
        AssemblerMessage{"\n\n  something went wrong  \n", "something went wrong", 0},
        AssemblerMessage{"", "the assembler gave no reason", 0}),
    AssemblerMessageName);

TEST(ShaderAssembly, ErrorLineCountsFromTheLineOfTheAsmBlock)
{
    EffectSource effect;
    effect.techniques.resize(1);
    effect.techniques[0].passes.resize(1);
    StateDecl shader;
    shader.form = StateForm::Shader;
    shader.pixelShader = true;
    shader.shaderText = " ps_2_0\n    mov oC0, c0\n    nonsense\n";
    shader.shaderLine = 40;
    effect.techniques[0].passes[0].states.push_back(shader);

    CD3DXShaderAssembler assembler;
    SourceError error;
    EXPECT_FALSE(AssembleShaders(effect, assembler, error));
    EXPECT_EQ(error.line, 42);
}
} // namespace
