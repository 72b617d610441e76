// The media cache on a rebuild: the demo's loads (the two maps, the teapot and
// the ground with the textures their materials name) from the files through a
// fresh cache, then served from memory by the same cache, and, on its own, the
// comparison of contents that a load from memory makes: every file the cache
// stamped read whole and hashed as the cache hashes it. Medians of a number of
// rounds, in milliseconds, and the comparison's share of each load:
//   media_cache files_ms=<..> memory_ms=<..> compare_ms=<..> compared_mib=<..>
//   media_cache compare_share_of_memory=<..> compare_share_of_files=<..>
// Lines go to stdout and are appended to $PARALLAX_BENCH_RESULTS. The media
// are read where the build gathered them and nothing is written there.
#include "bench/common/BenchProbe.h"
#include "demo/FileHash.h"
#include "demo/MediaCache.h"
#include "tests/support/TestDevice.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int kRounds = 15;

// The files a rebuild of the demo's media compares: the two maps, each
// mesh's file and the textures its materials name.
const char* const kComparedFiles[] = {"height.bmp",    "normal.bmp",      "t-pot.x",
                                      "brick-red.dds", "brick-slate.dds", "brick-sand.dds",
                                      "map.x",         "ground.dds"};

struct Loaded
{
    IDirect3DTexture9* height = nullptr;
    IDirect3DTexture9* normal = nullptr;
    CFileMesh teapot{"CD3DFile_Mesh"};
    CFileMesh ground{"CD3DFile_Mesh"};
    ~Loaded()
    {
        if (height)
            height->Release();
        if (normal)
            normal->Release();
    }
};

HRESULT LoadAll(CMediaCache& cache, IDirect3DDevice9* device, Loaded& loaded)
{
    HRESULT hr = cache.CreateTexture(device, "height.bmp", &loaded.height);
    if (SUCCEEDED(hr))
        hr = cache.CreateTexture(device, "normal.bmp", &loaded.normal);
    if (SUCCEEDED(hr))
        hr = cache.LoadMesh(device, loaded.teapot, "t-pot.x");
    if (SUCCEEDED(hr))
        hr = cache.LoadMesh(device, loaded.ground, "map.x");
    return hr;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Emit(FILE* results, const char* line)
{
    std::fputs(line, stdout);
    if (results)
        std::fputs(line, results);
}
} // namespace

int main()
{
    if (!SetCurrentDirectoryA(PARALLAX_RUN_DIR))
    {
        std::fprintf(stderr, "media_cache: no run folder %s\n", PARALLAX_RUN_DIR);
        return 1;
    }
    CTestDevice device;
    if (FAILED(device.Open()))
    {
        std::fprintf(stderr, "media_cache: no device\n");
        return 1;
    }
    std::vector<double> files, memory, compare;
    UINT64 compared = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        CMediaCache cache;
        {
            Loaded loaded;
            const double start = BenchSeconds();
            if (FAILED(LoadAll(cache, device.Device(), loaded)))
            {
                std::fprintf(stderr, "media_cache: the media do not load\n");
                return 1;
            }
            files.push_back((BenchSeconds() - start) * 1000.0);
            cache.KeepLoaded();
        }
        {
            Loaded loaded;
            const double start = BenchSeconds();
            if (FAILED(LoadAll(cache, device.Device(), loaded)) || cache.ReusedLoads() != 4)
            {
                std::fprintf(stderr, "media_cache: the media are not served from memory (%d)\n",
                             cache.ReusedLoads());
                return 1;
            }
            memory.push_back((BenchSeconds() - start) * 1000.0);
        }
        const double start = BenchSeconds();
        UINT64 total = 0, hash = 0, all = 0;
        for (const char* name : kComparedFiles)
        {
            if (!HashFileBytes(name, hash, &total))
            {
                std::fprintf(stderr, "media_cache: cannot read %s\n", name);
                return 1;
            }
            all ^= hash;
        }
        compare.push_back((BenchSeconds() - start) * 1000.0);
        compared = total + (all & 0); // the hashes are used, so the loop is not dropped
    }

    const char* resultsPath = std::getenv("PARALLAX_BENCH_RESULTS");
    FILE* results = resultsPath && resultsPath[0] ? std::fopen(resultsPath, "a") : nullptr;
    const double filesMs = Median(files), memoryMs = Median(memory), compareMs = Median(compare);
    char line[256];
    std::snprintf(line, sizeof line,
                  "media_cache files_ms=%.2f memory_ms=%.2f compare_ms=%.2f compared_mib=%.2f "
                  "(medians of %d rounds)\n",
                  filesMs, memoryMs, compareMs, static_cast<double>(compared) / (1024.0 * 1024.0),
                  kRounds);
    Emit(results, line);
    std::snprintf(line, sizeof line,
                  "media_cache compare_share_of_memory=%.2f compare_share_of_files=%.3f "
                  "memory_to_files=%.3f\n",
                  compareMs / memoryMs, compareMs / filesMs, memoryMs / filesMs);
    Emit(results, line);
    if (results)
        std::fclose(results);
    return 0;
}
