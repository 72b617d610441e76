// Fuzz target of the vertex-cache face order, which runs on the index lists
// of the meshes the program loads: the first two bytes give the vertex count
// (1 to 4096: the work grows with it, the paths do not), the rest are 32-bit
// indices, three a face. OrderFacesForVertexCache must refuse an index out of range
// and otherwise give the same faces, each with its corners in the same
// rotation, in some order.
#include "mesh/VertexCacheOrder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
using Face = std::array<uint32_t, 3>;

// A face's corners from its smallest index on, so that faces can be compared
// whatever corner they start at, but not with their winding reversed.
Face Rotated(const uint32_t* corners)
{
    const int first = corners[1] < corners[0] ? (corners[2] < corners[1] ? 2 : 1)
                                              : (corners[2] < corners[0] ? 2 : 0);
    return {corners[first], corners[(first + 1) % 3], corners[(first + 2) % 3]};
}

std::vector<Face> SortedFaces(const std::vector<uint32_t>& indices)
{
    std::vector<Face> faces;
    for (size_t k = 0; k + 2 < indices.size(); k += 3)
        faces.push_back(Rotated(&indices[k]));
    std::sort(faces.begin(), faces.end());
    return faces;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint32_t vertexCount = 1 + ((uint32_t(data[0]) | uint32_t(data[1]) << 8) & 0xFFF);
    const uint32_t faceCount = static_cast<uint32_t>((size - 2) / 12);
    std::vector<uint32_t> indices(static_cast<size_t>(faceCount) * 3);
    if (!indices.empty())
        std::memcpy(indices.data(), data + 2, indices.size() * 4);
    // Mostly in range: an index is taken modulo a little more than the count.
    for (uint32_t& index : indices)
        index %= vertexCount + 1;

    std::vector<uint32_t> ordered(indices.size(), 0xFFFFFFFF);
    const VertexCacheResult result =
        OrderFacesForVertexCache(indices.data(), faceCount, vertexCount, ordered.data());
    const bool inRange = std::all_of(indices.begin(), indices.end(),
                                     [&](uint32_t index) { return index < vertexCount; });
    if (!inRange)
    {
        if (result != VertexCacheResult::InvalidArgument)
            std::abort();
        return 0;
    }
    if (result != VertexCacheResult::Ordered || SortedFaces(ordered) != SortedFaces(indices))
        std::abort();
    const double before = AverageCacheMissRatio(indices.data(), faceCount, 16);
    const double after = AverageCacheMissRatio(ordered.data(), faceCount, 16);
    // The order is kept only where it draws with fewer misses.
    if (after > before)
        std::abort();
    return 0;
}
