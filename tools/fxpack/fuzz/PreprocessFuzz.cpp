// Fuzz target of the effect packer's preprocessor, then the rest of its front
// end: any text as the main source, and the same text again as every file it
// includes, so that includes nest, include themselves and run out of depth.
// What the preprocessor accepts goes on through PackEffect under the same
// property as the packer's own target: whatever is written passes the
// program's compiled-effect checker. A refusal must name a file and line.
#include "effect/EffectFileCheck.h"
#include "tools/fxpack/FxPacker.h"
#include "tools/fxpack/FxPreprocessor.h"
#include "tools/fxpack/fuzz/VersionOnlyAssembler.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CEchoReader reader(text);
    PreprocessedEffect effect;
    std::string message;
    if (!PreprocessEffectFile("main.fx", reader, effect, message))
    {
        if (message.find(':') == std::string::npos)
        {
            std::fprintf(stderr, "refused without a place: '%s'\n", message.c_str());
            std::abort();
        }
        return 0;
    }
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
