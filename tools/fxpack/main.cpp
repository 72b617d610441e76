// fxpack: the offline effect compiler of the build.
//   fxpack SOURCE.fx OUTPUT.fx
// Packs the effect source into the compiled effect that D3DXCreateEffectFromFile
// loads. On bad source it prints "file:line: what was expected" to stderr,
// leaves no output file and exits with 1.
#include "tools/fxpack/D3DXAssembler.h"
#include "tools/fxpack/FxPacker.h"

#include <cstdio>

namespace
{
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: fxpack SOURCE.fx OUTPUT.fx\n");
        return kExitUsage;
    }
    CD3DXShaderAssembler assembler;
    std::string message;
    if (!PackEffectFile(argv[1], argv[2], assembler, message))
    {
        std::fprintf(stderr, "%s\n", message.c_str());
        return kExitFailure;
    }
    return 0;
}
