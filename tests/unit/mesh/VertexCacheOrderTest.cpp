// The face order for the vertex cache on index lists alone: the same faces
// with the same winding come out, in an order that a 16-entry FIFO transforms
// fewer vertices for; and the cache miss ratio that judges it.
#include "mesh/VertexCacheOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kFifoSize = 16;

using Faces = std::vector<uint32_t>;

// A face as its three corners rotated so that the lowest index comes first:
// two faces are the same triangle with the same winding exactly when these
// are equal.
std::vector<std::array<uint32_t, 3>> CanonicalFaces(const Faces& indices)
{
    std::vector<std::array<uint32_t, 3>> faces;
    for (size_t k = 0; k + 2 < indices.size(); k += 3)
    {
        std::array<uint32_t, 3> f = {indices[k], indices[k + 1], indices[k + 2]};
        while (f[0] > f[1] || f[0] > f[2])
            f = {f[1], f[2], f[0]};
        faces.push_back(f);
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

uint32_t VertexCountOf(const Faces& indices)
{
    return indices.empty() ? 0 : *std::max_element(indices.begin(), indices.end()) + 1;
}

// A grid of columns x rows quads, two faces each, clockwise, row by row.
Faces Grid(uint32_t columns, uint32_t rows)
{
    Faces indices;
    const uint32_t stride = columns + 1;
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < columns; ++x)
        {
            const uint32_t a = y * stride + x, b = a + 1, c = a + stride, d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    return indices;
}

Faces Shuffled(Faces indices)
{
    std::vector<std::array<uint32_t, 3>> faces;
    for (size_t k = 0; k < indices.size(); k += 3)
        faces.push_back({indices[k], indices[k + 1], indices[k + 2]});
    std::mt19937 random(12345);
    std::shuffle(faces.begin(), faces.end(), random);
    indices.clear();
    for (const auto& f : faces)
        indices.insert(indices.end(), f.begin(), f.end());
    return indices;
}

// A fan of spokes faces round one centre vertex 0, closed.
Faces Fan(uint32_t spokes)
{
    Faces indices;
    for (uint32_t k = 0; k < spokes; ++k)
        indices.insert(indices.end(), {0, 1 + k, 1 + (k + 1) % spokes});
    return indices;
}

Faces Reordered(const Faces& indices)
{
    Faces ordered(indices.size(), 0xDEADBEEF);
    EXPECT_EQ(VertexCacheResult::Ordered,
              OrderFacesForVertexCache(indices.data(), static_cast<uint32_t>(indices.size() / 3),
                                       VertexCountOf(indices), ordered.data()));
    return ordered;
}

double Acmr(const Faces& indices)
{
    return AverageCacheMissRatio(indices.data(), static_cast<uint32_t>(indices.size() / 3),
                                 kFifoSize);
}

struct MeshCase
{
    const char* name;
    Faces indices;
    // The reordered faces must reach this ratio in a 16-entry FIFO.
    double goal;
};

std::vector<MeshCase> MeshCases()
{
    Faces degenerate = Grid(4, 4);
    degenerate.insert(degenerate.end(), {3, 3, 7, 5, 5, 5});
    Faces twice = Grid(3, 3);
    twice.insert(twice.end(), twice.begin(), twice.begin() + 6);
    // Two grids that share no vertex: the search must carry on in the second
    // once the first is used up.
    Faces islands = Grid(16, 16);
    for (uint32_t index : Grid(16, 16))
        islands.push_back(index + 17 * 17);
    return {
        {"OneFace", {0, 1, 2}, 3.0},
        {"Fan", Fan(12), 1.1},
        {"WideGrid", Grid(40, 40), 0.72},
        {"ShuffledGrid", Shuffled(Grid(40, 40)), 0.72},
        {"DegenerateFaces", degenerate, 1.0},
        {"RepeatedFaces", twice, 1.0},
        {"Islands", islands, 0.8},
    };
}

void PrintTo(const MeshCase& c, std::ostream* out)
{
    *out << c.name;
}

class VertexCacheOrderOnMesh : public testing::TestWithParam<MeshCase>
{
};

TEST_P(VertexCacheOrderOnMesh, KeepsEveryFaceWithItsWinding)
{
    const Faces& indices = GetParam().indices;
    EXPECT_EQ(CanonicalFaces(indices), CanonicalFaces(Reordered(indices)));
}

TEST_P(VertexCacheOrderOnMesh, ReachesItsMissRatioAndNeverWorsensIt)
{
    const Faces& indices = GetParam().indices;
    const double after = Acmr(Reordered(indices));
    EXPECT_LE(after, GetParam().goal);
    EXPECT_LE(after, Acmr(indices) + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Meshes, VertexCacheOrderOnMesh, testing::ValuesIn(MeshCases()),
                         [](const testing::TestParamInfo<MeshCase>& info)
                         { return std::string(info.param.name); });

TEST(VertexCacheOrder, LeavesNoFacesAlone)
{
    uint32_t unused = 7;
    EXPECT_EQ(VertexCacheResult::Ordered, OrderFacesForVertexCache(nullptr, 0, 0, &unused));
    EXPECT_EQ(7u, unused);
}

TEST(VertexCacheOrder, RefusesAnIndexOutOfRangeAndWritesNothing)
{
    const Faces indices = {0, 1, 2, 2, 1, 3};
    Faces ordered(indices.size(), 99);
    EXPECT_EQ(VertexCacheResult::InvalidArgument,
              OrderFacesForVertexCache(indices.data(), 2, 3, ordered.data()));
    EXPECT_EQ(Faces(indices.size(), 99), ordered);
}

TEST(VertexCacheOrder, RefusesMissingArrays)
{
    const Faces indices = {0, 1, 2};
    Faces ordered(3);
    EXPECT_EQ(VertexCacheResult::InvalidArgument,
              OrderFacesForVertexCache(nullptr, 1, 3, ordered.data()));
    EXPECT_EQ(VertexCacheResult::InvalidArgument,
              OrderFacesForVertexCache(indices.data(), 1, 3, nullptr));
}

struct RatioCase
{
    const char* name;
    Faces indices;
    uint32_t cacheSize;
    double ratio;
};

void PrintTo(const RatioCase& c, std::ostream* out)
{
    *out << c.name;
}

class CacheMissRatio : public testing::TestWithParam<RatioCase>
{
};

TEST_P(CacheMissRatio, CountsVerticesTransformedPerFace)
{
    const RatioCase& c = GetParam();
    EXPECT_DOUBLE_EQ(c.ratio, AverageCacheMissRatio(c.indices.data(),
                                                    static_cast<uint32_t>(c.indices.size() / 3),
                                                    c.cacheSize));
}

// A FIFO does not refresh a vertex on a hit: in "EvictsInLoadOrder" vertex 0
// is hit by the second face and still leaves first (an LRU would give 5/3).
INSTANTIATE_TEST_SUITE_P(
    Cases, CacheMissRatio,
    testing::Values(RatioCase{"NoFaces", {}, 16, 0.0}, RatioCase{"OneFace", {0, 1, 2}, 16, 3.0},
                    RatioCase{"SharedEdge", {0, 1, 2, 2, 1, 3}, 16, 2.0},
                    RatioCase{"SameFaceTwice", {0, 1, 2, 0, 1, 2}, 3, 1.5},
                    RatioCase{"EvictsInLoadOrder", {0, 1, 2, 0, 2, 3, 0, 3, 4}, 3, 2.0},
                    RatioCase{"CacheTooSmallForAFace", {0, 1, 2, 0, 1, 2}, 2, 3.0}),
    [](const testing::TestParamInfo<RatioCase>& info) { return std::string(info.param.name); });
} // namespace
