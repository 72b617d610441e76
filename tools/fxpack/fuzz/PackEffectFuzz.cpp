// Fuzz target of the effect packer's front end: any text as effect source
// through PackEffect, with shaders from CVersionOnlyAssembler. Two properties
// beyond the sanitizers': what the packer accepts and writes passes the
// program's compiled-effect checker (the packer never writes a malformed
// effect), and what it refuses comes with a reason and a line of the source.
#include "effect/EffectFileCheck.h"
#include "tools/fxpack/FxPacker.h"
#include "tools/fxpack/fuzz/VersionOnlyAssembler.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Lines as the packer counts them: LF, CRLF and a lone CR each end one.
long CountSourceLines(const std::string& text)
{
    long lines = 1;
    for (size_t at = 0; at < text.size(); ++at)
    {
        if (text[at] == '\n' ||
            (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n')))
            ++lines;
    }
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CVersionOnlyAssembler assembler;
    std::vector<uint8_t> compiled;
    SourceError error;
    if (PackEffect(text, assembler, compiled, error))
    {
        char fault[160];
        if (!CheckEffectFile(compiled.data(), compiled.size(), fault, sizeof(fault)))
        {
            std::fprintf(stderr, "the packer wrote an effect the checker refuses: %s\n", fault);
            std::abort();
        }
        return 0;
    }
    const long lines = CountSourceLines(text);
    if (error.text.empty() || error.line < 1 || error.line > lines)
    {
        std::fprintf(stderr, "refused with line %d of %ld: '%s'\n", error.line, lines,
                     error.text.c_str());
        std::abort();
    }
    return 0;
}
