// Every single-bit flip of the run folder's compiled effect, through the
// program's own effect road on a real device: the check refuses it, or D3DX
// reads a file whose every bound holds and creates the effect or refuses it.
// A flip that crashes ends this program, and the check's soak test fails.
//   effect_flip_sweep.exe RUN_DIR\hlsl.fx
// Prints its figures last; exit code 0 when every flip was survived.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "demo/EffectLoading.h"
#include "effect/EffectFileCheck.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestFiles.h"

namespace
{
bool WriteBytes(const char* path, const std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: effect_flip_sweep.exe hlsl.fx\n");
        return 2;
    }
    const std::vector<unsigned char> intact = ReadFileBytes(argv[1]);
    if (intact.empty())
    {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 2;
    }
    CTestDevice device;
    if (FAILED(device.Open()))
    {
        std::fprintf(stderr, "no device\n");
        return 2;
    }
    const char kDamaged[] = "effect-flip.fx";
    long refusedByCheck = 0, refusedByD3DX = 0, created = 0;
    const DWORD started = GetTickCount();
    for (size_t at = 0; at < intact.size(); ++at)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            std::vector<unsigned char> copy = intact;
            copy[at] ^= static_cast<unsigned char>(1u << bit);
            if (!CheckEffectFile(copy.data(), copy.size(), nullptr, 0))
            {
                ++refusedByCheck;
                continue;
            }
            // Only what passes the check reaches D3DX; print it first, so a
            // crash names the flip.
            std::printf("flip byte %zu bit %d\n", at, bit);
            std::fflush(stdout);
            if (!WriteBytes(kDamaged, copy))
                return 2;
            ID3DXEffect* effect = nullptr;
            char report[512];
            if (SUCCEEDED(
                    LoadEffectFile(device.Device(), kDamaged, &effect, report, sizeof(report))))
            {
                ++created;
                effect->Release();
            }
            else
            {
                ++refusedByD3DX;
            }
        }
    }
    DeleteFileA(kDamaged);
    std::printf("effect flip sweep: %zu flips of %zu bytes: %ld refused by the check, %ld by "
                "D3DX, %ld created; none crashed (%lu ms)\n",
                intact.size() * 8, intact.size(), refusedByCheck, refusedByD3DX, created,
                GetTickCount() - started);
    return 0;
}
