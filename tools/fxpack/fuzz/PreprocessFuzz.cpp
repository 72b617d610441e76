// Fuzz target of the effect packer's preprocessor, then the rest of its front
// end: any text as the main source, and the same text again as every file it
// includes, so that includes nest, include themselves and run out of depth.
// What the preprocessor accepts goes on through PackEffect under the same
// property as the packer's own target: whatever is written passes the
// program's compiled-effect checker. The preprocessor's verdict is judged
// too: a refusal names a file it read and a line of it; an accepted result
// stays within the output bound, with one origin per line, each naming a
// file it read and a line of it; and a source the harness writes from the
// fuzzer's bytes (definitions, uses, balanced conditionals, includes of a
// file of its own) is accepted.
#include "effect/EffectFileCheck.h"
#include "tests/support/FuzzVerdict.h"
#include "tests/unit/fxpack/FxMemoryReader.h"
#include "tools/fxpack/FxPacker.h"
#include "tools/fxpack/FxPreprocessor.h"
#include "tools/fxpack/fuzz/VersionOnlyAssembler.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
class CEchoReader : public IFxFileReader
{
public:
    explicit CEchoReader(const std::string& text) : text(text) {}
    FxReadResult Read(const std::string& path, std::string& out) override
    {
        // A name with "missing" in it stands for a file that is not there.
        if (path.find("missing") != std::string::npos)
            return FxReadResult::Unreadable;
        out = text;
        return FxReadResult::Read;
    }

private:
    const std::string& text;
};

// Lines as the preprocessor counts them: LF, CRLF and a lone CR each end one.
long CountLines(const std::string& text)
{
    long lines = 1;
    for (size_t at = 0; at < text.size(); ++at)
        lines += text[at] == '\n' ||
                 (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'));
    return lines;
}

// "file:line: what": a file that was read, and a line it has.
void JudgeRefusal(const std::string& message, const PreprocessedEffect& effect, long lines)
{
    for (const std::string& file : effect.files)
    {
        if (message.compare(0, file.size() + 1, file + ":") != 0)
            continue;
        char* end = nullptr;
        const long line = std::strtol(message.c_str() + file.size() + 1, &end, 10);
        if (end && end[0] == ':' && end[1] == ' ' && line >= 1 && line <= lines)
            return;
    }
    BrokenVerdict("a refusal without a file and line it read", message.c_str());
}

void JudgeAccepted(const PreprocessedEffect& effect, long lines)
{
    Require(effect.text.size() <= kMaxFxSourceBytes, "an accepted source past the output bound");
    Require(effect.files.size() <= static_cast<size_t>(kMaxFxIncludes) + 1,
            "an accepted source of more includes than the bound");
    size_t lineEnds = 0;
    for (char c : effect.text)
        lineEnds += c == '\n';
    Require(effect.origins.size() == lineEnds, "an accepted source without one origin a line");
    for (const FxLineOrigin& origin : effect.origins)
        Require(origin.file >= 0 && static_cast<size_t>(origin.file) < effect.files.size() &&
                    origin.line >= 1 && origin.line <= lines,
                "an accepted line whose origin is no line of a file read");
}

// Definitions, uses and balanced conditionals from the fuzzer's bytes, with
// includes of a part that defines more.
void RunWritten(const uint8_t* data, size_t size)
{
    size_t at = 0;
    auto next = [&]() -> uint32_t { return at < size ? data[at++] : 0; };
    auto name = [&]() { return std::string(1, static_cast<char>('A' + next() % 8)); };
    CMemoryReader reader;
    std::string& main = reader.files["main.fx"];
    reader.files["inc/part.fxh"] =
        "#ifndef PART\n#define PART 1\n#endif\nfloat4 v" + std::to_string(next()) + ";\n";
    int open = 0;
    const uint32_t lines = next() % 32;
    for (uint32_t l = 0; l < lines; ++l)
    {
        switch (next() % 6)
        {
        case 0:
        {
            const std::string defined = name();
            main +=
                "#undef " + defined + "\n#define " + defined + " " + std::to_string(next()) + "\n";
            break;
        }
        case 1:
            main += (next() & 1 ? "#ifdef " : "#ifndef ") + name() + "\n";
            ++open;
            break;
        case 2:
            if (open > 0)
                main += next() & 1 ? "#else\n#endif\n" : "#endif\n", --open;
            break;
        case 3:
            main += "#include \"inc/part.fxh\"\n";
            break;
        default:
            main += "c" + std::to_string(next()) + " = " + name() + " /* " + name() + " */ " +
                    name() + "; // " + name() + "\n";
        }
    }
    for (; open > 0; --open)
        main += "#endif\n";
    PreprocessedEffect effect;
    std::string message;
    Require(PreprocessEffectFile("main.fx", reader, effect, message),
            "a well-formed source refused", message.c_str());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (OneIn(8, data, size))
        RunWritten(data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const long lines = CountLines(text);
    CEchoReader reader(text);
    PreprocessedEffect effect;
    std::string message;
    if (!PreprocessEffectFile("main.fx", reader, effect, message))
    {
        JudgeRefusal(message, effect, lines);
        return 0;
    }
    JudgeAccepted(effect, lines);
    CVersionOnlyAssembler assembler;
    std::vector<uint8_t> compiled;
    SourceError error;
    if (PackEffect(effect.text, assembler, compiled, error))
    {
        char fault[160];
        if (!CheckEffectFile(compiled.data(), compiled.size(), fault, sizeof(fault)))
        {
            std::fprintf(stderr, "the packer wrote an effect the checker refuses: %s\n", fault);
            std::abort();
        }
    }
    return 0;
}
