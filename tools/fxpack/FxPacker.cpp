/*
 * Runs the packing steps in order and puts the result on disk. PackEffect parses the text,
 * assembles the shaders, moves the bindings into them and only then writes the compiled bytes,
 * each step working on the EffectSource the previous one left. PackEffectFile feeds it
 * preprocessed text and turns its error into a message.
 */
#include "tools/fxpack/FxPacker.h"

#include "tools/fxpack/FxParser.h"
#include "tools/fxpack/FxPreprocessor.h"
#include "tools/fxpack/FxWriter.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace
{
const char kTemporarySuffix[] = ".fxpack-tmp";

// MoveFileEx on Windows, where rename will not replace an existing file;
// rename elsewhere, where it does.
bool ReplaceFile(const char* from, const char* to)
{
#ifdef _WIN32
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from, to) == 0;
#endif
}

bool WriteOutput(const char* path, const std::vector<uint8_t>& bytes, std::string& message)
{
    std::string temporary = std::string(path) + kTemporarySuffix;
    FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file != nullptr;
    if (file)
    {
        written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // fclose comes first in the expression so that it runs even after a failed fwrite. Its
        // result counts because buffered bytes may reach the disk only now.
        written = (std::fclose(file) == 0) && written;
    }
    if (written)
        written = ReplaceFile(temporary.c_str(), path);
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
    // The first step to fail ends the chain with its own error, and compiled keeps its old
    // contents.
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
        // error.line counts lines of the preprocessed text, so Where has to translate it. A
        // failure in PreprocessEffectFile has filled message already.
        message = source.Where(error.line) + ": " + error.text;
        packed = false;
    }
    if (packed)
        return WriteOutput(outputPath, compiled, message);
    std::remove(outputPath);
    return false;
}
