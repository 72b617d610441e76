// The preprocessor subset of effect files: includes relative to the including
// file, object-like macros (in asm text too), conditionals, and messages that
// name the file and line a fault stands on. Fixture files for the whole
// route through the packer, sources in memory for the small cases.
#include "tools/fxpack/FxPreprocessor.h"

#include "tools/fxpack/D3DXAssembler.h"
#include "tools/fxpack/FxPacker.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{
std::string Fixture(const char* name)
{
    // The same joined path serves to open a fixture and to build the expected message, since
    // messages repeat the path as it was given.
    return std::string(PARALLAX_FXPACK_FIXTURES) + "/preprocessor/" + name;
}

// Packs a fixture; the message on failure, "" on success.
std::string PackFixture(const char* name)
{
    CD3DXShaderAssembler assembler;
    std::string message;
    // Written to the current folder under a name made from the fixture's, which the tests rebuild
    // to read the result: define.fx gives preprocessor-define.fx.out.
    const std::string output = std::string("preprocessor-") + name + ".out";
    if (PackEffectFile(Fixture(name).c_str(), output.c_str(), assembler, message))
        return "";
    return message;
}

// Files held in memory, by path.
class CMemoryReader : public IFxFileReader
{
public:
    FxReadResult Read(const std::string& path, std::string& text) override
    {
        // Paths are looked up as plain strings, with no normalising, so a key must equal the path
        // the preprocessor joins: "inc/a.fxh" for that include in main.fx. An unknown path leaves
        // text untouched.
        const auto found = files.find(path);
        if (found == files.end())
            return FxReadResult::Unreadable;
        text = found->second;
        return FxReadResult::Read;
    }

    std::map<std::string, std::string> files;
};

TEST(FxPreprocessor, IncludesRelativeToTheIncludingFileAndKeepsEachLinesOrigin)
{
    CFxDiskReader reader;
    PreprocessedEffect effect;
    std::string message;
    ASSERT_TRUE(PreprocessEffectFile(Fixture("include.fx"), reader, effect, message)) << message;

    // Files are listed in the order they are opened, the main source first. parts/texture.fxh is
    // found beside parameters.fxh, not beside include.fx.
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
    EXPECT_NE(effect.text.find("def c0, 0.5, -0.5, 0.0, 1.0 // kHalf stays in a comment\n"),
              std::string::npos)
        << effect.text;

    CD3DXShaderAssembler assembler;
    ASSERT_EQ(PackFixture("define.fx"), "");
    ASSERT_EQ(PackFixture("define-literal.fx"), "");
    const std::vector<uint8_t> defined = ReadFileBytes("preprocessor-define.fx.out");
    // Checked first because two empty results would compare equal below.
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
    // Counted in the file named by where, not in the joined text.
    int line;
    const char* text; // "" for the missing include, whose text names a path
};

// gtest finds this by argument-dependent lookup; without it a failing case would be printed as the
// raw bytes of the struct, pointers included.
void PrintTo(const BadFixture& entry, std::ostream* out)
{
    *out << entry.file;
}

// error-after-include.fx checks that counting resumes in the including file once the include ends;
// self-include.fx checks that a file including itself ends at the depth limit, with the fault
// placed on its include line.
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
    // The missing include's message names both the file as written and the path it was joined to.
    // That path depends on the fixture folder, so this text is built here and its table entry is
    // left empty.
    if (entry.text[0])
        expected += entry.text;
    else
        expected += "expected a readable file for #include \"parts/nowhere.fxh\", found none at " +
                    Fixture("parts/nowhere.fxh");
    EXPECT_EQ(PackFixture(entry.file), expected);
    // A failed pack must leave no output under the name PackFixture uses.
    EXPECT_TRUE(ReadFileBytes(std::string("preprocessor-") + entry.file + ".out").empty());
}

std::string FixtureName(const testing::TestParamInfo<BadFixture>& info)
{
    // gtest allows only letters, digits and underscores in a case name, so a file name with '-'
    // and '.' cannot be used as it stands.
    return CaseNameFromWords(info.param.file, '-', '.');
}

INSTANTIATE_TEST_SUITE_P(Fixture, PreprocessorFixture, testing::ValuesIn(kBadFixtures),
                         FixtureName);

// Small sources in memory: main.fx, and inc/a.fxh beside it where a case
// includes something.
struct MemoryCase
{
    const char* name;
    const char* main;
    const char* included; // inc/a.fxh, or nullptr
    const char* result;   // the text, or the whole message when it fails
};

void PrintTo(const MemoryCase& entry, std::ostream* out)
{
    *out << entry.name;
}

// A directive leaves an empty line, hence the leading line breaks in the results. A macro is not
// expanded again inside its own expansion: with A as "A B" and B as "A", the line A becomes "A B",
// whose A stays and whose B gives an A that stays too, so "A A". Names match as whole words: x
// changes c3.x but not cx, x_ or 2x. CRLF and a lone CR each come out as one \n.
const MemoryCase kMemoryCases[] = {
    {"macro naming a macro", "#define A B\n#define B 2\nA\n", nullptr, "\n\n2\n"},
    {"macro naming itself ends", "#define A A B\n#define B A\nA\n", nullptr, "\n\nA A\n"},
    {"name inside another name stays", "#define x 1\nc3.x cx x_ 2x\n", nullptr,
     "\nc3.1 cx x_ 2x\n"},
    {"number keeps its exponent", "#define e 7\n1e-5 2.5e e\n", nullptr, "\n1e-5 2.5e 7\n"},
    {"no expansion in comments", "#define A 1\nA // A\n/* A\nA */ A\n", nullptr,
     "\n1 // A\n/* A\nA */ 1\n"},
    {"directive inside a comment is text", "/*\n#define A 1\n*/A\n", nullptr,
     "/*\n#define A 1\n*/A\n"},
    {"comment after a directive", "#define A 1 // one\n#ifdef A /* yes */\nA\n#endif\n", nullptr,
     "\n\n1\n\n"},
    {"same definition twice is fine", "#define A 1\n#define A 1\nA\n", nullptr, "\n\n1\n"},
    {"undef then define again", "#define A 1\n#undef A\n#define A 2\nA\n", nullptr, "\n\n\n2\n"},
    {"include sees earlier macros and defines later ones",
     "#define A 1\n#include \"inc/a.fxh\"\nB\n", "A\n#define B 2\n", "\n1\n\n2\n"},
    {"CRLF and CR line ends", "#define A 1\r\n#ifdef A\rA\r\n#endif\r", nullptr, "\n\n1\n\n"},
    {"skipped lines may hold anything", "#ifdef NONE\n#pragma once\n#define A(x) x\n#endif\n",
     nullptr, "\n\n\n\n"},
    {"macro with arguments", "\n#define F(x) x\n", nullptr,
     "main.fx:2: expected an object-like macro, found 'F(': macros with arguments are not "
     "supported"},
    {"different definition", "#define A 1\n#define A 2\n", nullptr,
     "main.fx:2: expected one definition of 'A', found another at main.fx:1 (use #undef first)"},
    {"define without name", "#define\n", nullptr, "main.fx:1: expected a macro name after #define"},
    {"unknown directive", "#if 1\n#endif\n", nullptr,
     "main.fx:1: expected a directive of the effect subset (#include, #define, #undef, #ifdef, "
     "#ifndef, #else, #endif), found '#if'"},
    {"include without quotes", "#include <a.fxh>\n", nullptr,
     "main.fx:1: expected a file name in double quotes after #include"},
    {"text after endif", "#ifdef A\n#endif A\n", nullptr,
     "main.fx:2: expected the end of the line after #endif, found 'A'"},
    {"missing endif", "\n#ifndef A\n#ifdef B\n#endif\n", nullptr,
     "main.fx:2: expected #endif to close this #ifndef before the end of the file"},
    {"second else", "#ifdef A\n#else\n#else\n#endif\n", nullptr,
     "main.fx:3: expected #endif, found a second #else for the #ifdef of line 1"},
    {"else without ifdef", "\n#else\n", nullptr,
     "main.fx:2: expected #ifdef or #ifndef before #else"},
    {"conditional does not span files", "#ifndef A\n#include \"inc/a.fxh\"\n", "#endif\n",
     "inc/a.fxh:1: expected #ifdef or #ifndef before #endif"},
    {"comment does not run on from an include", "#include \"inc/a.fxh\"\n*/\n", "\n/* open\n",
     "inc/a.fxh:2: expected '*/' to close the comment"},
};

class PreprocessorCase : public testing::TestWithParam<MemoryCase>
{
};

TEST_P(PreprocessorCase, GivesTheTextOrTheMessage)
{
    const MemoryCase& entry = GetParam();
    CMemoryReader reader;
    // Only the paths held here exist, so a case with nullptr for included that names an #include
    // would fail as unreadable.
    reader.files["main.fx"] = entry.main;
    if (entry.included)
        reader.files["inc/a.fxh"] = entry.included;
    PreprocessedEffect effect;
    std::string message;
    const bool done = PreprocessEffectFile("main.fx", reader, effect, message);
    // One comparison covers both kinds of case. If a case that should fail succeeds, its text is
    // compared with the expected message and differs; the other way round, the unexpected message
    // shows in the failure.
    EXPECT_EQ(done ? effect.text : message, entry.result);
}

std::string MemoryCaseName(const testing::TestParamInfo<MemoryCase>& info)
{
    return CaseNameFromWords(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Source, PreprocessorCase, testing::ValuesIn(kMemoryCases), MemoryCaseName);

TEST(FxPreprocessor, ExpansionThatGrowsWithoutBoundIsRefused)
{
    // Each macro doubles the one before: 2^40 copies if nothing stopped it.
    std::string source = "#define M0 xxxxxxxxxxxxxxxx\n";
    // With M0 at 16 characters, Mn comes to 17 * 2^n - 1 counting the spaces: 33 for M1, 2228223
    // for M17 and 4456447 for M18, the first above the limit of 4194304. The full text of M40
    // would run to terabytes, so the limit has to act while expanding.
    for (int i = 1; i <= 40; ++i)
        source += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" +
                  std::to_string(i - 1) + "\n";
    source += "M40\n";
    CMemoryReader reader;
    reader.files["main.fx"] = source;
    PreprocessedEffect effect;
    std::string message;
    EXPECT_FALSE(PreprocessEffectFile("main.fx", reader, effect, message));
    EXPECT_EQ(message, "main.fx:42: expected the source with its includes and macros to come to "
                       "at most 4194304 bytes");
}

TEST(FxPreprocessor, UnreadableMainSourceIsNamed)
{
    CMemoryReader reader;
    PreprocessedEffect effect;
    std::string message;
    EXPECT_FALSE(PreprocessEffectFile("absent.fx", reader, effect, message));
    // The message has no line number, since no #include line asked for this file.
    EXPECT_EQ(message, "absent.fx: expected a readable effect source file");
}
} // namespace
