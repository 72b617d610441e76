// The preprocessor subset that effect files share code with:
//   #include "file"        the file's lines in place, the name relative to the
//                          folder of the file that includes it
//   #define NAME text      an object-like macro, expanded wherever NAME stands
//                          as a name outside comments, asm text included
//   #undef NAME
//   #ifdef / #ifndef NAME, #else, #endif
// Each line of a source becomes one line of the result (a directive or a
// skipped line an empty one), so the parser's line numbers map back to the
// file and line they came from. Plain C++ with no platform headers, so it
// can be built and tested anywhere.
#pragma once

#include <string>
#include <vector>

// Far above any effect source; a bigger file, or a bigger source with its
// includes and macros expanded, is surely not one.
constexpr size_t kMaxFxSourceBytes = 4 * 1024 * 1024;

enum class FxReadResult
{
    Read,
    Unreadable,
    TooLarge // more than kMaxFxSourceBytes
};

// Reads a whole file. Tests hand the preprocessor files of their own making.
class IFxFileReader
{
public:
    virtual ~IFxFileReader() = default;
    virtual FxReadResult Read(const std::string& path, std::string& text) = 0;
};

// Files from disk.
class CFxDiskReader : public IFxFileReader
{
public:
    FxReadResult Read(const std::string& path, std::string& text) override;
};
// Includes nest at most this deep, so a file that includes itself ends.
constexpr int kMaxFxIncludeDepth = 16;
// Includes in all, however they nest: a file of include lines emits nothing,
// so without this a few small files that include each other ten times over
// would run for ever under the output bound.
constexpr int kMaxFxIncludes = 256;
// A macro naming a macro naming a macro ...: far deeper than any effect
// needs, and shallow enough for the expansion's recursion.
constexpr int kMaxFxMacroNesting = 64;

struct FxLineOrigin
{
    int file = 0; // index into PreprocessedEffect::files
    int line = 0; // from 1
};

struct PreprocessedEffect
{
    std::string text;                  // LF line ends, one line per source line
    std::vector<std::string> files;    // the main source, then each include as it came
    std::vector<FxLineOrigin> origins; // origins[n - 1]: where line n of text came from

    // "file:line" of a line of text; a line past the end names the last one.
    std::string Where(int line) const;
};

// False with "file:line: what was expected" (or "file: what went wrong" when
// the main source cannot be read) in message.
bool PreprocessEffectFile(const std::string& path, IFxFileReader& reader,
                          PreprocessedEffect& effect, std::string& message);
// The same with the files on disk.
bool PreprocessEffectFile(const std::string& path, PreprocessedEffect& effect,
                          std::string& message);
