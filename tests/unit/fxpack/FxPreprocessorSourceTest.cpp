// The preprocessor on sources held in memory: the small cases of each
// directive, and every limit at its edge (the largest source it takes and
// the first it refuses), including the shapes that once ran without end or
// overflowed the stack. Plain C++: built in the native sanitizer run too.
#include "tools/fxpack/FxPreprocessor.h"

#include "tests/support/CaseName.h"
#include "tests/unit/fxpack/FxMemoryReader.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace
{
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
    reader.files["main.fx"] = entry.main;
    if (entry.included)
        reader.files["inc/a.fxh"] = entry.included;
    PreprocessedEffect effect;
    std::string message;
    const bool done = PreprocessEffectFile("main.fx", reader, effect, message);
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
    EXPECT_EQ(message, "absent.fx: expected a readable effect source file");
}

// The same line n times.
std::string Lines(const std::string& line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + "\n";
    return text;
}

// A chain of object-like macros A1 -> A2 -> ... -> A<depth> -> x, then a line naming A1.
std::string MacroChain(int depth)
{
    std::string text;
    for (int i = 1; i < depth; ++i)
        text += "#define A" + std::to_string(i) + " A" + std::to_string(i + 1) + "\n";
    text += "#define A" + std::to_string(depth) + " x\nA1\n";
    return text;
}

// M0 is 32 bytes, each M<k> names M<k-1> twice: M16 comes to 2,162,687 bytes.
std::string DoublingMacros(const std::string& use)
{
    std::string text = "#define M0 " + std::string(32, 'x') + "\n";
    for (int i = 1; i <= 16; ++i)
        text += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" +
                std::to_string(i - 1) + "\n";
    return text + use;
}

struct LimitCase
{
    const char* name;
    std::map<std::string, std::string> files; // main.fx and what it includes
    const char* message;                      // "" when the source is taken
};

void PrintTo(const LimitCase& entry, std::ostream* out)
{
    *out << entry.name;
}

std::map<std::string, std::string> IncludeChain(int depth)
{
    std::map<std::string, std::string> files;
    for (int i = 0; i < depth; ++i)
        files[i == 0 ? "main.fx" : "f" + std::to_string(i) + ".fxh"] =
            "#include \"f" + std::to_string(i + 1) + ".fxh\"\n";
    files["f" + std::to_string(depth) + ".fxh"] = "x\n";
    return files;
}

// Sixteen files of ten lines that each include the next: 10^16 includes that
// emit nothing but the last file's empty lines.
std::map<std::string, std::string> TenfoldIncludes()
{
    std::map<std::string, std::string> files;
    for (int i = 0; i < 16; ++i)
        files[i == 0 ? "main.fx" : "f" + std::to_string(i) + ".fxh"] =
            Lines("#include \"f" + std::to_string(i + 1) + ".fxh\"", 10);
    files["f16.fxh"] = "";
    return files;
}

const LimitCase kLimitCases[] = {
    {"includes nested 16 deep", IncludeChain(16), ""},
    {"includes nested 17 deep", IncludeChain(17),
     "f16.fxh:1: expected includes nested at most 16 deep, found \"f17.fxh\" deeper (does a file "
     "include itself?)"},
    {"256 includes in all", {{"main.fx", Lines("#include \"a.fxh\"", 256)}, {"a.fxh", ""}}, ""},
    {"257 includes in all",
     {{"main.fx", Lines("#include \"a.fxh\"", 257)}, {"a.fxh", ""}},
     "main.fx:257: expected at most 256 includes in all, found \"a.fxh\" beyond them"},
    {"sixteen files of ten includes each", TenfoldIncludes(),
     "f15.fxh:9: expected at most 256 includes in all, found \"f16.fxh\" beyond them"},
    {"macros nested 64 deep", {{"main.fx", MacroChain(64)}}, ""},
    {"macros nested 65 deep",
     {{"main.fx", MacroChain(65)}},
     "main.fx:66: expected macros nested at most 64 deep"},
    {"macros nested 150000 deep",
     {{"main.fx", MacroChain(150000)}},
     "main.fx:150001: expected macros nested at most 64 deep"},
    // One line and its line feed fill the output exactly; one byte more does not fit.
    {"source of exactly the output bound", {{"main.fx", std::string(4194303, 'x') + "\n"}}, ""},
    {"source one byte past the output bound",
     {{"main.fx", std::string(4194304, 'x') + "\n"}},
     "main.fx:1: expected the source with its includes and macros to come to at most 4194304 "
     "bytes"},
    {"2 MiB macro named once", {{"main.fx", DoublingMacros("M16\n")}}, ""},
    {"2 MiB macro named twice on a line",
     {{"main.fx", DoublingMacros("M16 M16\n")}},
     "main.fx:18: expected the source with its includes and macros to come to at most 4194304 "
     "bytes"},
    // The second line does not fit beside the first: the bound counts what
    // was written before the line, while the macro expands.
    {"2 MiB macro named on two lines",
     {{"main.fx", DoublingMacros("M16\nM16\n")}},
     "main.fx:19: expected the source with its includes and macros to come to at most 4194304 "
     "bytes"},
    // 17 lines of definitions (one byte each), 2,162,688 bytes of the first
    // use, then a literal line that fills the rest exactly, or one byte more.
    {"2 MiB macro then a line up to the bound",
     {{"main.fx", DoublingMacros("M16\n" + std::string(2031598, 'y') + "\n")}},
     ""},
    {"2 MiB macro then a line one byte past the bound",
     {{"main.fx", DoublingMacros("M16\n" + std::string(2031599, 'y') + "\n")}},
     "main.fx:19: expected the source with its includes and macros to come to at most 4194304 "
     "bytes"},
};

class PreprocessorLimit : public testing::TestWithParam<LimitCase>
{
};

TEST_P(PreprocessorLimit, TakesTheLargestSourceAndRefusesTheFirstPastIt)
{
    const LimitCase& entry = GetParam();
    CMemoryReader reader;
    reader.files = entry.files;
    PreprocessedEffect effect;
    std::string message;
    const bool done = PreprocessEffectFile("main.fx", reader, effect, message);
    EXPECT_EQ(message, entry.message);
    EXPECT_EQ(done, entry.message[0] == '\0');
    EXPECT_LE(effect.text.size(), 4194304u);
}

std::string LimitCaseName(const testing::TestParamInfo<LimitCase>& info)
{
    return CaseNameFromWords(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Limit, PreprocessorLimit, testing::ValuesIn(kLimitCases), LimitCaseName);
} // namespace
