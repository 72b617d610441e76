// Bad effect source: each case gives its "file:line: what was expected"
// message and leaves no output file, not even a stale one from before.
#include "tools/fxpack/D3DXAssembler.h"
#include "tools/fxpack/FxPacker.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>

namespace
{
// ctest runs the cases in parallel in one folder: each uses files of its own name.
std::string FileOfThisTest(const char* suffix)
{
    // name() holds the test and parameter name without the suite name, such as
    // "GivesFileLineAndWhatWasExpectedAndNoOutput/" followed by the case's name. Two suites with a
    // test of the same name would therefore share files, so keep test names distinct among the
    // tests that call this.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
    {
        // gtest joins the parameter's name to the test name with a slash, which fopen would take
        // for a folder that does not exist.
        if (c == '/')
            c = '-';
    }
    return name + suffix;
}

const char kPrelude[] = "float4x4 mWVP;\n"                                              // 1
                        "float4 vColor;\n"                                              // 2
                        "texture Picture;\n"                                            // 3
                        "sampler Sampler0 = sampler_state { Texture = <Picture>; };\n"; // 4

// One row of the table: the text to pack and the message it has to give. The test puts the file
// name and line in front of text, so text holds just the part after "file:line: ".
struct BadSource
{
    // Words with spaces, which CaseName turns into the gtest name. That name also ends up in the
    // file names of the case, so it must be unique in the table.
    const char* name;
    // Mind hex escapes here: they run on through every hex digit that follows. In "mov oC0,\x01
    // c0" the space ends the escape; without it "c0" would be read as part of the number.
    const char* source; // follows the prelude, from line 5
    int line;
    const char* text;
    // The default lets a row stop after text; only the assembler error row sets it.
    bool wholeText = true; // false: the message starts with text (the assembler's words vary)
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of BadSource.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const BadSource& entry, std::ostream* out)
{
    *out << entry.name;
}

const BadSource kBadSources[] = {
    {"unknown type", "int count;\n", 5,
     "expected a parameter type (float, float4, float4x4, texture, sampler) or 'technique', "
     "found 'int'"},
    {"missing semicolon", "float4 vTint = {1, 2, 3, 4}\ntexture Other;\n", 6,
     "expected ';' after the parameter 'vTint', found 'texture'"},
    {"too few values", "float4 vTint = {1, 2, 3};\n", 5,
     "expected 4 values for the float4 'vTint', found 3"},
    {"too many matrix values", "float4x4 mOther = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0, 1}};\n",
     5, "expected 16 values for the float4x4 'mOther', found 13"},
    {"values nested too deeply", "float4 vTint = {{{1, 2, 3, 4}}};\n", 5,
     "expected a number, found '{'"},
    {"malformed number", "float fScale = 1.2.3;\n", 5, "expected a number, found '1.2.3'"},
    {"duplicate parameter", "\nfloat4 vColor;\n", 6,
     "expected a new parameter name, 'vColor' is already declared at line 2"},
    {"texture with a value", "texture Other = 1;\n", 5,
     "expected ';' after the texture 'Other', found '='"},
    {"sampler without sampler_state", "sampler Other = Picture;\n", 5,
     "expected 'sampler_state' after '=', found 'Picture'"},
    {"unknown sampler state", "sampler Other = sampler_state\n{\n    MinFiltre = LINEAR;\n};\n", 7,
     "expected a sampler state (Texture, AddressU, MinFilter, ...) or '}', found 'MinFiltre'"},
    {"sampler texture not a texture", "sampler Other = sampler_state { Texture = <vColor>; };\n", 5,
     "expected the name of a texture parameter declared earlier, found 'vColor'"},
    {"filter value unknown", "sampler Other = sampler_state { MinFilter = CLAMP; };\n", 5,
     "expected a filter (NONE, POINT, LINEAR, ANISOTROPIC, PYRAMIDALQUAD, GAUSSIANQUAD) for "
     "'MinFilter', found 'CLAMP'"},
    {"technique without name", "technique { pass P { } }\n", 5,
     "expected a technique name, found '{'"},
    {"pass without name", "technique T\n{\n    pass { }\n}\n", 7,
     "expected a pass name, found '{'"},
    {"duplicate pass", "technique T { pass P { }\npass P { } }\n", 6,
     "expected a new pass name, 'P' is already declared at line 5"},
    {"end of file inside technique", "technique T\n{\n    pass P { }\n", 7,
     "expected 'pass' or '}', found the end of the file"},
    {"unknown pass state", "technique T { pass P {\n    ZEnabled = TRUE;\n} }\n", 6,
     "expected a pass state (a render state, a sampler state, Sampler, VertexShader, "
     "PixelShader, VertexShaderConstant4, PixelShaderConstant1, ...) or '}', found 'ZEnabled'"},
    {"render state value of another state", "technique T { pass P { CullMode = LINEAR; } }\n", 5,
     "expected a cull mode (NONE, CW, CCW) for 'CullMode', found 'LINEAR'"},
    {"integer state given a fraction", "technique T { pass P { AlphaRef = 0.5; } }\n", 5,
     "expected an integer for 'AlphaRef', found '0.5'"},
    {"missing semicolon after state", "technique T { pass P {\n    ZEnable = TRUE\n} }\n", 7,
     "expected ';' after the state 'ZEnable', found '}'"},
    {"unknown parameter reference",
     "technique T { pass P { PixelShaderConstant1[0] = <vTint>; } }\n", 5,
     "expected the name of a numeric parameter declared earlier, found 'vTint'"},
    {"reference without brackets", "technique T { pass P { Sampler[0] = Sampler0; } }\n", 5,
     "expected '<' and the name of a sampler parameter, found 'Sampler0'"},
    {"sampler given a texture", "technique T { pass P { Sampler[0] = <Picture>; } }\n", 5,
     "expected the name of a sampler parameter declared earlier, found 'Picture'"},
    {"sampler stage out of range", "technique T { pass P { Sampler[16] = <Sampler0>; } }\n", 5,
     "expected a sampler stage below 16, found '16'"},
    {"register count mismatch", "technique T { pass P { VertexShaderConstant4[0] = <vColor>; } }\n",
     5,
     "expected a parameter of 4 registers for 'VertexShaderConstant4' ('vColor' is a float4), "
     "found 'vColor'"},
    {"binding past the last register",
     "technique T { pass P { VertexShaderConstant[254] = <mWVP>; } }\n", 5,
     "expected a binding that ends below register 256, found 'mWVP'"},
    {"matrix binding without a vertex shader",
     "technique T { pass P {\n    VertexShaderConstant4[0] = <mWVP>;\n} }\n", 6,
     "expected a VertexShader in this pass to take the binding of 'mWVP' (4 registers)"},
    {"shader without asm", "technique T { pass P { VertexShader = compile vs_1_1 Main(); } }\n", 5,
     "expected 'asm {' after 'VertexShader =', found 'compile'"},
    {"unterminated asm block",
     "technique T { pass P {\n    PixelShader = asm {\n        ps_2_0\n        mov oC0, c0\n", 6,
     "expected '}' to close the asm block"},
    {"assembler error",
     "technique T { pass P {\n    PixelShader = asm {\n        ps_2_0\n        mov oC0, c0\n"
     "        bogus r0\n    };\n} }\n",
     9, "expected valid shader assembly (", false},
    {"vertex shader text in a pixel shader",
     "technique T { pass P {\n    PixelShader = asm { vs_1_1\n        mov oPos, v0\n    };\n} }\n",
     6, "expected a pixel shader for 'PixelShader', found vs_1_1"},
    {"two vertex shaders in a pass",
     "technique T { pass P {\n    VertexShader = asm { vs_1_1\n mov oPos, v0\n };\n"
     "    VertexShader = asm { vs_1_1\n mov oPos, v0\n };\n} }\n",
     9, "expected one VertexShader per pass, another is at line 6"},
    {"control character in assembly",
     "technique T { pass P {\n    PixelShader = asm { ps_2_0\n        mov oC0,\x01 c0\n    };\n} "
     "}\n",
     7, "expected shader assembly, found a control character 0x01"},
    {"foreign byte in assembly",
     "technique T { pass P {\n    PixelShader = asm { ps_2_0\n        mov oC0, c0 \xC3\xA9\n    "
     "};\n} "
     "}\n",
     7, "expected shader assembly, found a non-ASCII byte 0xC3"},
    {"foreign byte in a declaration", "float4 vCouleur\xC3\xA9;\n", 5,
     "expected a declaration, found a non-ASCII byte 0xC3"},
    {"control character in a declaration", "float4\x02 vColour;\n", 5,
     "expected a declaration, found a control character 0x02"},
    {"technique without passes", "technique T\n{\n}\n", 7, "expected a pass in technique 'T'"},
    {"no technique", "float4 vTint;\n// nothing else\n", 5,
     "expected a technique with at least one pass, found none before the end of the file"},
    {"comment swallowing nothing with CR line ends", "// a comment\rfloat4 vTint;\r// another\r", 6,
     "expected a technique with at least one pass, found none before the end of the file"},
    {"unterminated comment", "/* a comment\nthat never ends\n", 5,
     "expected '*/' to close the comment"},
    {"include of a missing file", "#include \"other.fx\"\n", 5,
     "expected a readable file for #include \"other.fx\", found none at other.fx"},
    {"directive inside a line", "float4 vTint; #define kOne 1\n", 5,
     "expected a declaration; preprocessor directives are not supported"},
    {"string", "technique T { pass P { ZEnable = \"TRUE\"; } }\n", 5,
     "expected a declaration; strings are not supported"},
};

// Existence is judged by opening for reading, so a file that cannot be opened counts as absent.
bool FileExists(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    // fclose must not be given a null pointer.
    if (file)
        std::fclose(file);
    return file != nullptr;
}

// Returns void because ASSERT_NE leaves the function with a plain return. A failure there ends
// this helper and marks the test as failed, but the calling test runs on.
void WriteFile(const char* path, const std::string& text)
{
    // Binary mode keeps the bytes as the case wrote them. In text mode Windows would turn each \n
    // into \r\n, and the cases with \r line ends or control characters would no longer test what
    // they spell out.
    FILE* file = std::fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

class MalformedSource : public ::testing::TestWithParam<BadSource>
{
};

// Each case runs the whole file route: source on disk, PackEffectFile, message, and then the state
// of the folder.
TEST_P(MalformedSource, GivesFileLineAndWhatWasExpectedAndNoOutput)
{
    const BadSource& entry = GetParam();
    std::string source = FileOfThisTest(".fx");
    std::string output = FileOfThisTest(".out.fx");
    WriteFile(source.c_str(), std::string(kPrelude) + entry.source);
    // The output exists before the call, so its absence afterwards shows that the packer removed
    // it and not merely that it wrote nothing.
    WriteFile(output.c_str(), "stale output of an earlier run");

    CD3DXShaderAssembler assembler;
    std::string message;
    EXPECT_FALSE(PackEffectFile(source.c_str(), output.c_str(), assembler, message));
    // The path appears just as it was passed in. For the unknown type case this gives the source
    // name, then ":5: ", then "expected a parameter type" and the rest.
    std::string expected = source + ":" + std::to_string(entry.line) + ": " + entry.text;
    // The prefix form compares as many characters as expected has. A message shorter than that is
    // returned whole by substr and so fails the comparison instead of throwing.
    if (entry.wholeText)
        EXPECT_EQ(message, expected);
    else
        EXPECT_EQ(message.substr(0, expected.size()), expected);
    EXPECT_FALSE(FileExists(output.c_str()));
    // The packer's temporary file is named after the output with this suffix; a refused source
    // must not leave it behind either.
    EXPECT_FALSE(FileExists((output + ".fxpack-tmp").c_str()));
}

// gtest accepts only letters, digits and underscores in these names, and they must be unique
// within the instantiation.
std::string CaseName(const ::testing::TestParamInfo<BadSource>& info)
{
    return CaseNameFromWords(info.param.name);
}

// TEST_P alone runs nothing; this line makes one test of each row, so a new row needs no other
// change.
INSTANTIATE_TEST_SUITE_P(Table, MalformedSource, ::testing::ValuesIn(kBadSources), CaseName);

// Here the source cannot be opened at all, so the message has the file name but no line number.
// The stale output has to go even though nothing was parsed.
TEST(MalformedSourceFile, MissingSourceNamesTheFileAndLeavesNoOutput)
{
    std::string output = FileOfThisTest(".out.fx");
    WriteFile(output.c_str(), "stale");
    CD3DXShaderAssembler assembler;
    std::string message;
    // Relies on the working folder holding no file of this name.
    EXPECT_FALSE(PackEffectFile("no-such-source.fx", output.c_str(), assembler, message));
    EXPECT_EQ(message, "no-such-source.fx: expected a readable effect source file");
    EXPECT_FALSE(FileExists(output.c_str()));
}

TEST(MalformedSourceFile, UnwritableOutputIsReportedAndLeavesNoTemporaryFile)
{
    std::string source = FileOfThisTest(".fx");
    // A valid effect, since a technique with one empty pass is enough. The refusal can then come
    // from the output path alone.
    WriteFile(source.c_str(), "float4 vColor;\ntechnique T { pass P { } }\n");
    CD3DXShaderAssembler assembler;
    std::string message;
    // The file cannot be created because its folder does not exist. The message begins with the
    // output's path, not the source's, and has no line.
    EXPECT_FALSE(PackEffectFile(source.c_str(), "no-such-folder/out.fx", assembler, message));
    EXPECT_EQ(message, "no-such-folder/out.fx: expected a writable output file");
}
} // namespace
