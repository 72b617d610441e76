#include "tools/fxpack/FxPacker.h"

#include "tools/fxpack/FxParser.h"
#include "tools/fxpack/FxWriter.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace
{
// Far above any effect source; a bigger file is surely not one.
constexpr long kMaxSourceBytes = 4 * 1024 * 1024;
const char kTemporarySuffix[] = ".fxpack-tmp";

bool ReadSource(const char* path, std::string& text, std::string& message)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
    {
        message = std::string(path) + ": expected a readable effect source file";
        return false;
    }
    bool read = std::fseek(file, 0, SEEK_END) == 0;
    long size = read ? std::ftell(file) : -1;
    read = read && size >= 0 && size <= kMaxSourceBytes && std::fseek(file, 0, SEEK_SET) == 0;
    if (read)
    {
        text.resize(static_cast<size_t>(size));
        read = size == 0 || std::fread(&text[0], 1, text.size(), file) == text.size();
    }
    std::fclose(file);
    if (!read)
        message = std::string(path) + ": expected a readable effect source file of at most " +
                  std::to_string(kMaxSourceBytes) + " bytes";
    return read;
}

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
    if (!ParseEffect(text, effect, error) || !AssembleShaders(effect, assembler, error) ||
        !MoveBindingsIntoShaders(effect, error))
        return false;
    compiled = WriteEffect(effect);
    return true;
}

bool PackEffectFile(const char* sourcePath, const char* outputPath, IShaderAssembler& assembler,
                    std::string& message)
{
    std::string text;
    std::vector<uint8_t> compiled;
    SourceError error;
    bool packed = ReadSource(sourcePath, text, message);
    if (packed && !PackEffect(text, assembler, compiled, error))
    {
        message = std::string(sourcePath) + ":" + std::to_string(error.line) + ": " + error.text;
        packed = false;
    }
    if (packed)
        return WriteOutput(outputPath, compiled, message);
    std::remove(outputPath);
    return false;
}
