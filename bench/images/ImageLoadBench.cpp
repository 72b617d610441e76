// What the image check adds to start-up: the run folder's images (the two
// bitmaps and the four decal textures the program loads at start) made into
// textures by the platform's file loader, the baseline, and by the checked
// loader, in alternating rounds on one device; and the check alone, on the
// files in memory. One line, medians over the rounds, in milliseconds:
//   image-loads platform=<ms> checked=<ms> ratio=<checked/platform> added=<ms> check=<ms>
// The line goes to stdout and is appended to $PARALLAX_BENCH_RESULTS.
#include "bench/common/LoadRounds.h"
#include "image/CheckedTexture.h"
#include "image/ImageFileCheck.h"
#include "tests/support/TestDevice.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int kRounds = 9;
const char* const kImages[] = {"height.bmp",      "normal.bmp",     "brick-red.dds",
                               "brick-slate.dds", "brick-sand.dds", "ground.dds"};

double Now()
{
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Milliseconds for all images through one loader; false when one fails.
template <typename Loader> bool TimeLoads(IDirect3DDevice9* device, Loader load, double& ms)
{
    const double start = Now();
    for (const char* image : kImages)
    {
        const std::string path = std::string(PARALLAX_RUN_DIR) + "/" + image;
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(load(device, path.c_str(), &texture)))
            return false;
        texture->Release();
    }
    ms = (Now() - start) * 1000.0;
    return true;
}

std::vector<std::vector<unsigned char>> ReadImages()
{
    std::vector<std::vector<unsigned char>> files;
    for (const char* image : kImages)
    {
        const std::string path = std::string(PARALLAX_RUN_DIR) + "/" + image;
        std::vector<unsigned char> bytes;
        if (FILE* file = std::fopen(path.c_str(), "rb"))
        {
            unsigned char chunk[65536];
            size_t read;
            while ((read = std::fread(chunk, 1, sizeof chunk, file)) > 0)
                bytes.insert(bytes.end(), chunk, chunk + read);
            std::fclose(file);
        }
        files.push_back(bytes);
    }
    return files;
}

// The check alone, on the images in memory.
bool TimeChecks(const std::vector<std::vector<unsigned char>>& files, double& ms)
{
    const double start = Now();
    for (const std::vector<unsigned char>& bytes : files)
        if (!CheckImageFile(bytes.data(), bytes.size(), nullptr, 0))
            return false;
    ms = (Now() - start) * 1000.0;
    return true;
}
} // namespace

int main()
{
    CTestDevice device;
    if (FAILED(device.Open()))
    {
        std::fprintf(stderr, "image-loads: no device\n");
        return 1;
    }
    auto platform = [](IDirect3DDevice9* d, const char* path, IDirect3DTexture9** t)
    { return D3DXCreateTextureFromFileA(d, path, t); };
    auto checked = [](IDirect3DDevice9* d, const char* path, IDirect3DTexture9** t)
    { return CreateCheckedTextureFromFile(d, path, t); };

    const std::vector<std::vector<unsigned char>> files = ReadImages();
    IDirect3DDevice9* d3d = device.Device();
    LoadRounds medians;
    if (!TimeLoadRounds(
            kRounds, [&](double& ms) { return TimeLoads(d3d, platform, ms); },
            [&](double& ms) { return TimeLoads(d3d, checked, ms); },
            [&](double& ms) { return TimeChecks(files, ms); }, medians))
    {
        std::fprintf(stderr, "image-loads: a load failed\n");
        return 1;
    }
    EmitLoadRounds("image-loads", medians);
    return 0;
}
