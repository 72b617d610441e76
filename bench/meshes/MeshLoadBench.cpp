// What our X reader costs start-up against the platform's X loader it
// replaces: the run folder's meshes ("t-pot.x", "map.x") loaded by the
// platform's file loader, the baseline, and along the mesh object's road
// (the file read into a block of its size, parsed by our reader, its buffers
// built and filled into a mesh made with D3DXCreateMeshFVF), in alternating
// rounds on one device; and our reader alone (parse and buffers) on the
// files in memory. One line, medians over the rounds, in milliseconds:
//   mesh-loads platform=<ms> checked=<ms> ratio=<checked/platform> added=<ms> check=<ms>
// ("checked" is our road, "check" our reader alone). Then, with the image
// benchmark's line earlier in $PARALLAX_BENCH_RESULTS, what both of our
// readers add to start-up against its budget:
//   start-up checks added=<ms> (images <ms> + meshes <ms>) | goal <= 5 ms | met
// Last, the faces' adjacency of a fan of faces about one vertex (the shape
// the platform's loader compared pair by pair), ours (the whole read with
// it) against GenerateAdjacency on the same mesh, for two sizes, with how
// each grows from the smaller to the larger:
//   mesh-adjacency faces=<n>,<4n> ours=<ms>,<ms> platform=<ms>,<ms> growth ours=<x> platform=<x>
// The lines go to stdout and are appended to $PARALLAX_BENCH_RESULTS.
#include "bench/common/BenchProbe.h"
#include "bench/common/LoadRounds.h"
#include "mesh/XFileMesh.h"
#include "xfile/XFileMeshBuffers.h"
#include "xfile/XFileReader.h"
#include "tests/support/TestDevice.h"
#include "tests/support/XFileWriter.h"

#include <d3dx9.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kRounds = 9;
constexpr double kBudgetMs = 5.0;
const char* const kMeshes[] = {"t-pot.x", "map.x"};

std::string RunPath(const char* name)
{
    return std::string(PARALLAX_RUN_DIR) + "/" + name;
}

// The file's bytes as the mesh object reads them: one ReadFile of the size.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER length = {};
    DWORD got = 0;
    bool read = GetFileSizeEx(file, &length) && length.QuadPart > 0;
    if (read)
    {
        bytes.resize(static_cast<size_t>(length.QuadPart));
        read = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
               got == bytes.size();
    }
    CloseHandle(file);
    return read;
}

// Our reader's part: the header, the inflation of a compressed file, the
// check. The bytes become what the platform's reader is handed.
bool Check(const std::vector<unsigned char>& bytes)
{
    XFileModel model;
    XMeshBuffers buffers;
    return ReadXFile(bytes.data(), bytes.size(), model, nullptr, 0) &&
           BuildXMeshBuffers(model, buffers, nullptr, 0);
}

// One mesh as the program's loader gets it, with the same outputs.
HRESULT Finish(HRESULT hr, ID3DXBuffer* adjacency, ID3DXBuffer* materials, ID3DXMesh* mesh)
{
    if (adjacency)
        adjacency->Release();
    if (materials)
        materials->Release();
    if (mesh)
        mesh->Release();
    return hr;
}

HRESULT LoadByPlatform(IDirect3DDevice9* device, const char* name)
{
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    ID3DXMesh* mesh = nullptr;
    DWORD count = 0;
    const HRESULT hr = D3DXLoadMeshFromXA(RunPath(name).c_str(), D3DXMESH_SYSTEMMEM, device,
                                          &adjacency, &materials, nullptr, &count, &mesh);
    return Finish(hr, adjacency, materials, mesh);
}

HRESULT LoadChecked(IDirect3DDevice9* device, const char* name)
{
    XMeshBuffers buffers;
    HRESULT hr = ReadMeshBuffers(RunPath(name).c_str(), buffers);
    ID3DXMesh* mesh = nullptr;
    if (SUCCEEDED(hr))
        hr = CreateMeshFromBuffers(device, buffers, &mesh);
    return Finish(hr, nullptr, nullptr, mesh);
}

// Milliseconds for all meshes through one road; false when one fails.
template <typename Loader> bool TimeLoads(IDirect3DDevice9* device, Loader load, double& ms)
{
    const double start = BenchSeconds();
    for (const char* mesh : kMeshes)
        if (FAILED(load(device, mesh)))
            return false;
    ms = (BenchSeconds() - start) * 1000.0;
    return true;
}

bool TimeChecks(const std::vector<std::vector<unsigned char>>& files, double& ms)
{
    const double start = BenchSeconds();
    for (const std::vector<unsigned char>& bytes : files)
        if (!Check(bytes))
            return false;
    ms = (BenchSeconds() - start) * 1000.0;
    return true;
}

// A fan of faces triangles about vertex 0, in the binary form.
std::string FanFile(uint32_t faces)
{
    CXTokens x;
    std::vector<float> positions = {0, 0, 0};
    std::vector<uint32_t> list = {faces};
    for (uint32_t i = 0; i <= faces; ++i)
    {
        positions.insert(positions.end(), {static_cast<float>(i), 1.0f, 0.0f});
        if (i < faces)
            list.insert(list.end(), {3, 0, i + 1, i + 2});
    }
    return x.Name("Mesh")
        .Open()
        .Integers({faces + 2})
        .Floats(positions)
        .Integers(list)
        .Close()
        .bytes;
}

// Milliseconds of our read with its adjacency, and of GenerateAdjacency on
// the mesh made of it.
bool TimeAdjacency(IDirect3DDevice9* device, uint32_t faces, double& ours, double& platform)
{
    const std::string file = FanFile(faces);
    XFileModel model;
    XMeshBuffers buffers;
    const double start = BenchSeconds();
    if (!ReadXFile(file.data(), file.size(), model, nullptr, 0) ||
        !BuildXMeshBuffers(model, buffers, nullptr, 0))
        return false;
    ours = (BenchSeconds() - start) * 1000.0;
    ID3DXMesh* mesh = nullptr;
    if (FAILED(CreateMeshFromBuffers(device, buffers, &mesh)))
        return false;
    std::vector<DWORD> adjacency(size_t(faces) * 3);
    const double generated = BenchSeconds();
    const HRESULT hr = mesh->GenerateAdjacency(0.0f, adjacency.data());
    platform = (BenchSeconds() - generated) * 1000.0;
    mesh->Release();
    return SUCCEEDED(hr);
}

// The "added=" figure of the image benchmark's line, if it ran before.
bool ImageChecksAdded(const char* resultsPath, double& added)
{
    FILE* results = resultsPath && resultsPath[0] ? std::fopen(resultsPath, "r") : nullptr;
    if (!results)
        return false;
    char line[512];
    bool found = false;
    while (std::fgets(line, sizeof line, results))
        if (!std::strncmp(line, "image-loads ", 12))
            if (const char* at = std::strstr(line, " added="))
                found = std::sscanf(at + 7, "%lf", &added) == 1;
    std::fclose(results);
    return found;
}

} // namespace

int main()
{
    CTestDevice device;
    if (FAILED(device.Open()))
    {
        std::fprintf(stderr, "mesh-loads: no device\n");
        return 1;
    }
    std::vector<std::vector<unsigned char>> files;
    for (const char* mesh : kMeshes)
    {
        files.emplace_back();
        if (!ReadWholeFile(RunPath(mesh), files.back()))
        {
            std::fprintf(stderr, "mesh-loads: cannot read %s\n", mesh);
            return 1;
        }
    }

    IDirect3DDevice9* d3d = device.Device();
    LoadRounds medians;
    if (!TimeLoadRounds(
            kRounds, [&](double& ms) { return TimeLoads(d3d, LoadByPlatform, ms); },
            [&](double& ms) { return TimeLoads(d3d, LoadChecked, ms); },
            [&](double& ms) { return TimeChecks(files, ms); }, medians))
    {
        std::fprintf(stderr, "mesh-loads: a load failed\n");
        return 1;
    }
    EmitLoadRounds("mesh-loads", medians);

    // A check that runs faster than the platform's own file reading adds
    // nothing: a negative share counts as none.
    double images = 0.0;
    if (ImageChecksAdded(std::getenv("PARALLAX_BENCH_RESULTS"), images))
    {
        const double total = std::max(images, 0.0) + std::max(medians.added, 0.0);
        char line[256];
        std::snprintf(line, sizeof line,
                      "start-up checks added=%.2f ms (images %.2f + meshes %.2f) | goal <= %.0f "
                      "ms | %s\n",
                      total, images, medians.added, kBudgetMs,
                      total <= kBudgetMs ? "met" : "not met");
        EmitBenchLine(line);
    }

    constexpr uint32_t kSmallFan = 5000, kLargeFan = 4 * kSmallFan;
    double oursSmall = 0.0, platformSmall = 0.0, oursLarge = 0.0, platformLarge = 0.0;
    if (!TimeAdjacency(d3d, kSmallFan, oursSmall, platformSmall) ||
        !TimeAdjacency(d3d, kLargeFan, oursLarge, platformLarge))
    {
        std::fprintf(stderr, "mesh-adjacency: a fan failed\n");
        return 1;
    }
    char line[256];
    std::snprintf(line, sizeof line,
                  "mesh-adjacency faces=%u,%u ours=%.2f,%.2f platform=%.1f,%.1f growth ours=%.1f "
                  "platform=%.1f\n",
                  kSmallFan, kLargeFan, oursSmall, oursLarge, platformSmall, platformLarge,
                  oursLarge / std::max(oursSmall, 1e-3),
                  platformLarge / std::max(platformSmall, 1e-3));
    EmitBenchLine(line);
    return 0;
}
