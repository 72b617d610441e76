#include "tools/fxpack/FxPacker.h"

#include "tools/fxpack/FxParser.h"
#include "tools/fxpack/FxPreprocessor.h"
#include "tools/fxpack/FxWriter.h"

#include <windows.h>

#include <cstdio>

namespace
{
const char kTemporarySuffix[] = ".fxpack-tmp";

bool WriteOutput(const char* path, const std::vector<uint8_t>& bytes, std::string& message)
{
    std::string temporary = std::string(path) + kTemporarySuffix;
    FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file != nullptr;
    if (file)
    {
        written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        written = (std::fclose(file) == 0) && written;
    }
    // MoveFileEx, not rename: rename will not replace an existing file on Windows.
    if (written)
        written = MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING) != 0;
    if (!written)
    {
        std::remove(temporary.c_str());
        message = std::string(path) + ": expected a writable output file";
    }
    return written;
}
} // namespace

bool PackEffect(const std::string& text, IShaderAssembler& assembler,
                std::vector<uint8_t>& compiled, SourceError& error)
{
    EffectSource effect;
    if (!ParseEffect(text, effect, error) || !AssembleShaders(effect, assembler, error) ||
        !MoveBindingsIntoShaders(effect, error))
        return false;
    compiled = WriteEffect(effect);
    return true;
}

bool PackEffectFile(const char* sourcePath, const char* outputPath, IShaderAssembler& assembler,
                    std::string& message)
{
    PreprocessedEffect source;
    std::vector<uint8_t> compiled;
    SourceError error;
    bool packed = PreprocessEffectFile(sourcePath, source, message);
    if (packed && !PackEffect(source.text, assembler, compiled, error))
    {
        message = source.Where(error.line) + ": " + error.text;
        packed = false;
    }
    if (packed)
        return WriteOutput(outputPath, compiled, message);
    std::remove(outputPath);
    return false;
}
