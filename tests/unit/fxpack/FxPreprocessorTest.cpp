// The preprocessor subset of effect files on fixture files, along the whole
// route through the packer: includes relative to the including file, defined
// numbers in asm text, conditionals, and messages that name the file and line
// a fault stands on. Sources in memory, and the limits, are in
// FxPreprocessorSourceTest.cpp.
#include "tools/fxpack/FxPreprocessor.h"

#include "tools/fxpack/D3DXAssembler.h"
#include "tools/fxpack/FxPacker.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
// The name may hold a subdirectory, as in "parts/texture.fxh". The messages and the list of files
// are compared with this exact string, so the tests must hand the packer paths built here.
std::string Fixture(const char* name)
{
    return std::string(PARALLAX_FXPACK_FIXTURES) + "/preprocessor/" + name;
}

// Packs a fixture; the message on failure, "" on success.
std::string PackFixture(const char* name)
{
    CD3DXShaderAssembler assembler;
    std::string message;
    // The tests read the output back under this same pattern, so it must change here and there
    // together. The name becomes part of one file name: "define.fx" gives
    // "preprocessor-define.fx.out" in the working directory.
    const std::string output = std::string("preprocessor-") + name + ".out";
    if (PackEffectFile(Fixture(name).c_str(), output.c_str(), assembler, message))
        return "";
    return message;
}

TEST(FxPreprocessor, IncludesRelativeToTheIncludingFileAndKeepsEachLinesOrigin)
{
    CFxDiskReader reader;
    PreprocessedEffect effect;
    std::string message;
    ASSERT_TRUE(PreprocessEffectFile(Fixture("include.fx"), reader, effect, message)) << message;

    // Files stand in the order they are reached. The last path shows that an include inside parts/
    // is looked up from parts/, not from the main file's directory.
    EXPECT_EQ(effect.files,
              (std::vector<std::string>{Fixture("include.fx"), Fixture("parts/parameters.fxh"),
                                        Fixture("parts/texture.fxh")}));
    const std::string expectedStart =
        "// An include relative to this file, which includes one relative to itself.\n"
        "// Included by include.fx; includes its neighbour by a name relative to parts/.\n"
        "float4 vColor = {1, 1, 1, 1};\n"
        "texture Picture;\n"
        "technique T\n";
    EXPECT_EQ(effect.text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(effect.Where(1), Fixture("include.fx") + ":1");
    EXPECT_EQ(effect.Where(3), Fixture("parts/parameters.fxh") + ":2");
    EXPECT_EQ(effect.Where(4), Fixture("parts/texture.fxh") + ":1");
    EXPECT_EQ(effect.Where(5), Fixture("include.fx") + ":3");
    EXPECT_EQ(PackFixture("include.fx"), "");
}

TEST(FxPreprocessor, DefinedNumbersPackToTheSameBytesAsTheLiterals)
{
    CFxDiskReader reader;
    PreprocessedEffect effect;
    std::string message;
    ASSERT_TRUE(PreprocessEffectFile(Fixture("define.fx"), reader, effect, message)) << message;
    EXPECT_NE(effect.text.find("float4 vTint = {0.5, -0.5, 0.0, 1.0};\n"), std::string::npos)
        << effect.text;
    // The macro is replaced inside the asm text too, but the comment on the same line keeps its
    // name.
    EXPECT_NE(effect.text.find("def c0, 0.5, -0.5, 0.0, 1.0 // kHalf stays in a comment\n"),
              std::string::npos)
        << effect.text;

    CD3DXShaderAssembler assembler;
    ASSERT_EQ(PackFixture("define.fx"), "");
    ASSERT_EQ(PackFixture("define-literal.fx"), "");
    const std::vector<uint8_t> defined = ReadFileBytes("preprocessor-define.fx.out");
    // Two empty results would compare equal, so the bytes must be there before the comparison
    // means anything.
    EXPECT_FALSE(defined.empty());
    EXPECT_EQ(defined, ReadFileBytes("preprocessor-define-literal.fx.out"));
}

TEST(FxPreprocessor, ConditionalsKeepOnlyTheBranchesTaken)
{
    CFxDiskReader reader;
    PreprocessedEffect effect;
    std::string message;
    ASSERT_TRUE(PreprocessEffectFile(Fixture("ifdef-else.fx"), reader, effect, message)) << message;
    EXPECT_EQ(effect.text, "\n\nfloat4 vTint;\n\n\n\n\n\n\nfloat4 vTinted;\n\n\n\n\n"
                           "technique T { pass P { } }\n");
}

struct BadFixture
{
    const char* file;
    const char* where; // the file the message names, relative to the fixtures
    // Counted in the file `where` names, not in the expanded text.
    int line;
    const char* text; // "" for the missing include, whose text names a path
};

// gtest finds this by argument type, so it must stay in the namespace of BadFixture; a failure
// then shows the file name.
void PrintTo(const BadFixture& entry, std::ostream* out)
{
    *out << entry.file;
}

const BadFixture kBadFixtures[] = {
    {"missing-include.fx", "missing-include.fx", 2, ""},
    {"unbalanced-endif.fx", "unbalanced-endif.fx", 5, "expected #ifdef or #ifndef before #endif"},
    {"error-in-include.fx", "parts/bad-parameter.fxh", 3,
     "expected a parameter type (float, float4, float4x4, texture, sampler) or 'technique', "
     "found 'int'"},
    {"error-after-include.fx", "error-after-include.fx", 4,
     "expected 4 values for the float4 'vLate', found 2"},
    {"self-include.fx", "self-include.fx", 2,
     "expected includes nested at most 16 deep, found \"self-include.fx\" deeper (does a file "
     "include itself?)"},
};

class PreprocessorFixture : public testing::TestWithParam<BadFixture>
{
};

TEST_P(PreprocessorFixture, NamesTheFileAndLineOfTheFault)
{
    const BadFixture& entry = GetParam();
    std::string expected = Fixture(entry.where) + ":" + std::to_string(entry.line) + ": ";
    // An empty text stands for the missing include alone, whose message ends in a path known only
    // through Fixture. Another case with "" would be held to this same message.
    if (entry.text[0])
        expected += entry.text;
    else
        expected += "expected a readable file for #include \"parts/nowhere.fxh\", found none at " +
                    Fixture("parts/nowhere.fxh");
    EXPECT_EQ(PackFixture(entry.file), expected);
    // A refused source must leave no bytes under the name PackFixture gave its output.
    EXPECT_TRUE(ReadFileBytes(std::string("preprocessor-") + entry.file + ".out").empty());
}

std::string FixtureName(const testing::TestParamInfo<BadFixture>& info)
{
    // gtest allows only letters, digits and underscores in a case name, and each name once, so a
    // fixture can be listed only once.
    return CaseNameFromWords(info.param.file, '-', '.');
}

INSTANTIATE_TEST_SUITE_P(Fixture, PreprocessorFixture, testing::ValuesIn(kBadFixtures),
                         FixtureName);

} // namespace
