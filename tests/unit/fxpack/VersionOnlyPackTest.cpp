// The packer from source to file without the platform's assembler: with
// shaders that are only their version, the demo's effect packs into a file the
// program's checker accepts, a file is written over a stale one, and the
// shader-model rules refuse what they must with the source line.
#include "effect/EffectFileCheck.h"
#include "tools/fxpack/FxPacker.h"
#include "tools/fxpack/FxPreprocessor.h"
#include "tools/fxpack/fuzz/VersionOnlyAssembler.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The demo's effect with its includes in place, as the packer's file route reads it.
std::string DemoEffectText()
{
    // EXPECT and not ASSERT, because this function returns a value and ASSERT needs a void one. On
    // a failure the test is marked and goes on with whatever text was filled in.
    PreprocessedEffect source;
    std::string message;
    EXPECT_TRUE(PreprocessEffectFile(PARALLAX_SOURCE_EFFECT, source, message)) << message;
    return source.text;
}

// Handed to CheckEffectFile, which calls it while reading the packed file. It gathers what the
// checker saw into one string, so a single comparison covers names, pass counts and order.
struct Techniques : IEffectFileVisitor
{
    void OnTechnique(const char* name, uint32_t, uint32_t passes) override
    {
        // The space goes in front of each entry but the first: after TShader with 2 passes and
        // TOcclusion with 1, names is "TShader:2 TOcclusion:1".
        names += std::string(names.empty() ? "" : " ") + name + ":" + std::to_string(passes);
    }
    std::string names;
};

// Two sides meet here: the packer writes the effect and the program's own checker reads it back.
// The shaders are only version tokens, so this needs no Direct3D assembler.
TEST(VersionOnlyPack, DemoEffectPacksIntoAFileTheCheckerAccepts)
{
    CVersionOnlyAssembler assembler;
    std::vector<uint8_t> compiled;
    SourceError error;
    ASSERT_TRUE(PackEffect(DemoEffectText(), assembler, compiled, error))
        << error.line << ": " << error.text;
    Techniques techniques;
    // Starts empty so that it can be printed even if the checker writes nothing to it.
    char fault[160] = "";
    EXPECT_TRUE(
        CheckEffectFile(compiled.data(), compiled.size(), fault, sizeof(fault), &techniques))
        << fault;
    EXPECT_EQ(techniques.names, "TShader:2 TOcclusion:1");
}

// Ties the two routes together: the file written by PackEffectFile must equal, byte for byte, what
// PackEffect gives in memory for the same preprocessed text.
TEST(VersionOnlyPack, FileReplacesAStaleOneWithTheInMemoryResult)
{
    const std::string output = "replaced.fx";
    {
        FILE* stale = std::fopen(output.c_str(), "wb");
        ASSERT_NE(stale, nullptr);
        std::fputs("stale", stale);
        std::fclose(stale);
    }
    CVersionOnlyAssembler assembler;
    std::string message;
    ASSERT_TRUE(PackEffectFile(PARALLAX_SOURCE_EFFECT, output.c_str(), assembler, message))
        << message;
    std::vector<uint8_t> compiled;
    SourceError error;
    ASSERT_TRUE(PackEffect(DemoEffectText(), assembler, compiled, error));
    EXPECT_EQ(ReadFileBytes(output), compiled);
    // Nothing may be readable under the temporary name once the output is in place.
    EXPECT_TRUE(ReadFileBytes(output + ".fxpack-tmp").empty());
}

struct Refused
{
    const char* name;
    const char* pass;
    int line;
    const char* text;
};

const Refused kRefused[] = {
    {"UnknownVersion",
     "        VertexShader = asm {\n"
     "            // a comment first\n"
     "            vs_9_9\n"
     "        };\n",
     6, "expected valid shader assembly (expected a shader version, found 'vs_9_9')"},
    {"PixelShaderAsVertexShader", "        VertexShader = asm { ps_2_0 };\n", 4,
     "expected a vertex shader for 'VertexShader', found ps_2_0"},
    {"Model3WithModel2",
     "        VertexShader = asm { vs_3_0 };\n"
     "        PixelShader = asm { ps_2_0 };\n",
     5,
     "expected a pixel shader of model 3 to go with the vs_3_0 (shader model 3 does not mix with "
     "earlier models), found ps_2_0"},
};

class VersionOnlyRefused : public testing::TestWithParam<Refused>
{
};

TEST_P(VersionOnlyRefused, NamesTheLineAndTheReason)
{
    // The first piece is made a std::string so that + joins text; two plain character pointers
    // cannot be added.
    const std::string source = std::string("technique T\n"
                                           "{\n"
                                           "    pass P {\n") +
                               GetParam().pass + "    }\n}\n";
    CVersionOnlyAssembler assembler;
    std::vector<uint8_t> compiled;
    SourceError error;
    EXPECT_FALSE(PackEffect(source, assembler, compiled, error));
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_EQ(error.text, GetParam().text);
}

// The names in this table have no spaces, so they can serve as gtest names unchanged.
INSTANTIATE_TEST_SUITE_P(Table, VersionOnlyRefused, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<Refused>& info)
                         { return std::string(info.param.name); });
} // namespace
