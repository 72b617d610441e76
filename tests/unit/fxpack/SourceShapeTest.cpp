// Whole sources of odd shape: the line ends an editor may write, and sources
// that would pack into an effect that draws nothing, kept as fixture files.
#include "tools/fxpack/D3DXAssembler.h"
#include "tools/fxpack/FxPacker.h"
#include "tools/fxpack/FxPreprocessor.h"
#include "tests/support/TestFiles.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Expects \n or \r\n in text. Dropping each \r first makes both count as one line end: "a\r\nb"
// with "\r" gives "a\rb". A lone \r in the input would vanish and join two lines.
std::string WithLineEnds(const std::string& text, const char* lineEnd)
{
    std::string converted;
    for (char c : text)
    {
        if (c == '\n')
            converted += lineEnd;
        else if (c != '\r')
            converted += c;
    }
    return converted;
}

// The files from disk with every line end turned into lineEnd.
class CLineEndReader : public IFxFileReader
{
public:
    // Stores the pointer, not the characters, so the string must outlive the reader. The tests
    // pass literals.
    explicit CLineEndReader(const char* lineEnd) : lineEnd(lineEnd) {}
    FxReadResult Read(const std::string& path, std::string& text) override
    {
        // The outcome of the disk read is passed on unchanged; only the text is converted. As the
        // preprocessor reads through this object, included files are converted as well as the main
        // one.
        const FxReadResult read = disk.Read(path, text);
        text = WithLineEnds(text, lineEnd);
        return read;
    }

private:
    CFxDiskReader disk;
    const char* lineEnd;
};

// Packs the same effect once per kind of line end and compares the bytes, so a line end that
// leaked into a token or hid a line after a comment would show.
TEST(SourceShape, DemoEffectPacksToTheSameBytesWithLfCrlfOrCrLineEnds)
{
    CD3DXShaderAssembler assembler;
    std::vector<uint8_t> expected;
    // "\n" comes first and sets the bytes that the other two are compared with.
    for (const char* lineEnd : {"\n", "\r\n", "\r"})
    {
        CLineEndReader reader(lineEnd);
        PreprocessedEffect source;
        std::string message;
        ASSERT_TRUE(PreprocessEffectFile(PARALLAX_SOURCE_EFFECT, reader, source, message))
            << message;
        // With a single file the test would say nothing about line ends in included ones.
        ASSERT_GT(source.files.size(), 1u) << "the demo effect includes its shared pieces";
        std::vector<uint8_t> packed;
        SourceError error;
        // error.line counts lines of the joined text, so source.Where is asked for the place to
        // print.
        ASSERT_TRUE(PackEffect(source.text, assembler, packed, error))
            << source.Where(error.line) << ": " << error.text;
        if (expected.empty())
            expected = packed;
        // The second character tells the two apart: \n in "\r\n", the closing zero in "\r". The
        // first round compares a value with its own copy and cannot fail, so LF needs no name
        // here.
        EXPECT_EQ(packed, expected) << (lineEnd[1] ? "CRLF" : "CR");
    }
}

TEST(SourceShape, LinesAreCountedAlikeWhateverTheLineEnds)
{
    const std::string bad = "float4 vTint;\n\n// a comment\nfloat4 vTint;\n";
    CD3DXShaderAssembler assembler;
    for (const char* lineEnd : {"\n", "\r\n", "\r"})
    {
        std::vector<uint8_t> packed;
        SourceError error;
        EXPECT_FALSE(PackEffect(WithLineEnds(bad, lineEnd), assembler, packed, error));
        EXPECT_EQ(error.line, 4);
        EXPECT_EQ(error.text, "expected a new parameter name, 'vTint' is already declared at "
                              "line 1");
    }
}

// One fixture file with the line and text of its refusal. Lines count in the fixture itself, as no
// prelude is put in front.
struct DrawsNothing
{
    // Serves three ends: the path under the fixtures folder, the name of the output and the name
    // of the test. It has to be unique for tests that run in parallel.
    const char* file;
    int line;
    const char* text;
};

void PrintTo(const DrawsNothing& entry, std::ostream* out)
{
    *out << entry.file;
}

class SourceThatDrawsNothing : public testing::TestWithParam<DrawsNothing>
{
};

TEST_P(SourceThatDrawsNothing, IsRefusedWithAClearMessageAndNoOutput)
{
    const DrawsNothing& entry = GetParam();
    const std::string source = std::string(PARALLAX_FXPACK_FIXTURES) + "/" + entry.file;
    // Written to the working folder, so the fixtures folder stays as it is.
    const std::string output = std::string(entry.file) + ".out";
    {
        // Something must be there to remove; otherwise the check at the end would pass for a
        // packer that leaves old output in place.
        FILE* stale = std::fopen(output.c_str(), "wb");
        ASSERT_NE(stale, nullptr);
        std::fputs("stale", stale);
        std::fclose(stale);
    }
    CD3DXShaderAssembler assembler;
    std::string message;
    EXPECT_FALSE(PackEffectFile(source.c_str(), output.c_str(), assembler, message));
    EXPECT_EQ(message, source + ":" + std::to_string(entry.line) + ": " + entry.text);
    FILE* left = std::fopen(output.c_str(), "rb");
    EXPECT_EQ(left, nullptr);
    // Reached with an open file only when the check above has failed; the handle is still
    // released.
    if (left)
        std::fclose(left);
}

const char kNoTechnique[] =
    "expected a technique with at least one pass, found none before the end of the file";

const DrawsNothing kDrawsNothing[] = {
    {"empty.fx", 1, kNoTechnique},
    {"comment-only.fx", 1, kNoTechnique},
    {"comment-only-cr.fx", 4, kNoTechnique},
    {"no-technique.fx", 4, kNoTechnique},
    {"technique-without-pass.fx", 5, "expected a pass in technique 'TShader'"},
};

// File names such as comment-only-cr.fx hold dashes and a dot, which gtest does not allow in a
// test name, so both are handed over as separators.
std::string FixtureName(const testing::TestParamInfo<DrawsNothing>& info)
{
    return CaseNameFromWords(info.param.file, '-', '.');
}

INSTANTIATE_TEST_SUITE_P(Fixture, SourceThatDrawsNothing, testing::ValuesIn(kDrawsNothing),
                         FixtureName);
} // namespace
