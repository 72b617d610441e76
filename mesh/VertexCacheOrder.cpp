#include "mesh/VertexCacheOrder.h"

#include <memory>
#include <new>
#include <vector>

namespace
{
template <typename T> std::unique_ptr<T[]> Allocate(size_t count)
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[count > 0 ? count : 1]);
}

// Each vertex's faces, as one list per vertex in a shared array; a face that
// uses a vertex twice (a degenerate one) is listed twice. faceCount holds
// the length of each vertex's list.
void ListFacesOfVertices(const uint32_t* faceIndices, size_t cornerCount, uint32_t vertexCount,
                         uint32_t* faceCount, uint32_t* firstFace, uint32_t* facesOfVertex)
{
    for (uint32_t v = 0; v < vertexCount; ++v)
        faceCount[v] = 0;
    for (size_t k = 0; k < cornerCount; ++k)
        ++faceCount[faceIndices[k]];
    uint32_t offset = 0;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        firstFace[v] = offset;
        offset += faceCount[v];
        faceCount[v] = 0;
    }
    for (size_t k = 0; k < cornerCount; ++k)
    {
        const uint32_t v = faceIndices[k];
        facesOfVertex[firstFace[v] + faceCount[v]++] = static_cast<uint32_t>(k / 3);
    }
}

// Fanning round one vertex at a time, for a FIFO of fifoSize entries: all
// the faces left round the current vertex are emitted, then the next vertex
// is one of theirs that is still in the cache and will stay there while its
// own faces go out, the oldest such; failing that, the last vertex emitted
// that has faces left, and failing that the next in vertex order.
VertexCacheResult OrderByFanning(const uint32_t* faceIndices, uint32_t faceCount,
                                 uint32_t vertexCount, uint32_t fifoSize, uint32_t* orderedIndices)
{
    const size_t cornerCount = static_cast<size_t>(faceCount) * 3;
    auto liveFaces = Allocate<uint32_t>(vertexCount);
    auto listLength = Allocate<uint32_t>(vertexCount);
    auto firstFace = Allocate<uint32_t>(vertexCount);
    auto loadedAt = Allocate<uint64_t>(vertexCount);
    auto facesOfVertex = Allocate<uint32_t>(cornerCount);
    auto deadEnds = Allocate<uint32_t>(cornerCount);
    auto candidates = Allocate<uint32_t>(cornerCount);
    auto faceDone = Allocate<bool>(faceCount);
    if (!liveFaces || !listLength || !firstFace || !loadedAt || !facesOfVertex || !deadEnds ||
        !candidates || !faceDone)
        return VertexCacheResult::OutOfMemory;

    uint32_t* live = liveFaces.get();
    uint32_t* length = listLength.get();
    uint32_t* first = firstFace.get();
    uint64_t* loaded = loadedAt.get();
    uint32_t* lists = facesOfVertex.get();
    uint32_t* stack = deadEnds.get();
    uint32_t* fanned = candidates.get();
    bool* done = faceDone.get();
    ListFacesOfVertices(faceIndices, cornerCount, vertexCount, length, first, lists);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        live[v] = length[v];
        loaded[v] = 0;
    }
    for (uint32_t f = 0; f < faceCount; ++f)
        done[f] = false;

    // Time counts vertex loads; it starts past the FIFO's size so that no
    // vertex counts as cached before its first load.
    uint64_t now = fifoSize + 1;
    size_t deadEndCount = 0;
    size_t emitted = 0;
    uint32_t nextInOrder = 0;
    uint32_t fan = 0;
    bool haveFan = false;
    for (; nextInOrder < vertexCount && !haveFan; ++nextInOrder)
        if (live[nextInOrder] > 0)
        {
            fan = nextInOrder;
            haveFan = true;
        }

    while (haveFan)
    {
        size_t candidateCount = 0;
        const uint32_t* list = lists + first[fan];
        for (uint32_t j = 0; j < length[fan]; ++j)
        {
            const uint32_t face = list[j];
            if (done[face])
                continue;
            done[face] = true;
            for (int c = 0; c < 3; ++c)
            {
                const uint32_t v = faceIndices[face * 3 + c];
                orderedIndices[emitted++] = v;
                stack[deadEndCount++] = v;
                fanned[candidateCount++] = v;
                --live[v];
                if (now - loaded[v] > fifoSize)
                    loaded[v] = now++;
            }
        }

        haveFan = false;
        int64_t bestPriority = -1;
        for (size_t k = 0; k < candidateCount; ++k)
        {
            const uint32_t v = fanned[k];
            if (live[v] == 0)
                continue;
            int64_t priority = 0;
            const uint64_t age = now - loaded[v];
            if (age + 2 * static_cast<uint64_t>(live[v]) <= fifoSize)
                priority = static_cast<int64_t>(age);
            if (priority > bestPriority)
            {
                bestPriority = priority;
                fan = v;
                haveFan = true;
            }
        }
        while (!haveFan && deadEndCount > 0)
        {
            const uint32_t v = stack[--deadEndCount];
            if (live[v] > 0)
            {
                fan = v;
                haveFan = true;
            }
        }
        for (; nextInOrder < vertexCount && !haveFan; ++nextInOrder)
            if (live[nextInOrder] > 0)
            {
                fan = nextInOrder;
                haveFan = true;
            }
    }
    return VertexCacheResult::Ordered;
}

// The FIFO the candidate orders are judged by, and the cache sizes the
// fanning order is planned for: planning for a little more than the FIFO
// holds wins on some meshes (the teapot's subsets among them), because a fan
// often reuses more of the cache than its estimate counts on.
constexpr uint32_t kJudgingFifoSize = 16;
constexpr uint32_t kFanningSizes[] = {16, 18};
} // namespace

VertexCacheResult OrderFacesForVertexCache(const uint32_t* faceIndices, uint32_t faceCount,
                                           uint32_t vertexCount, uint32_t* orderedIndices)
{
    if (faceCount == 0)
        return VertexCacheResult::Ordered;
    if (!faceIndices || !orderedIndices)
        return VertexCacheResult::InvalidArgument;
    const size_t cornerCount = static_cast<size_t>(faceCount) * 3;
    for (size_t k = 0; k < cornerCount; ++k)
        if (faceIndices[k] >= vertexCount)
            return VertexCacheResult::InvalidArgument;

    // The cheapest order to draw is kept, the input order itself if no plan
    // beats it.
    auto candidate = Allocate<uint32_t>(cornerCount);
    if (!candidate)
        return VertexCacheResult::OutOfMemory;
    for (size_t k = 0; k < cornerCount; ++k)
        orderedIndices[k] = faceIndices[k];
    double best = AverageCacheMissRatio(faceIndices, faceCount, kJudgingFifoSize);
    auto keepIfBetter = [&]()
    {
        const double ratio = AverageCacheMissRatio(candidate.get(), faceCount, kJudgingFifoSize);
        if (ratio < best)
        {
            best = ratio;
            for (size_t k = 0; k < cornerCount; ++k)
                orderedIndices[k] = candidate[k];
        }
    };
    for (uint32_t size : kFanningSizes)
    {
        const VertexCacheResult result =
            OrderByFanning(faceIndices, faceCount, vertexCount, size, candidate.get());
        if (result != VertexCacheResult::Ordered)
            return result;
        keepIfBetter();
    }
    return VertexCacheResult::Ordered;
}

double AverageCacheMissRatio(const uint32_t* faceIndices, uint32_t faceCount, uint32_t cacheSize)
{
    if (faceCount == 0 || !faceIndices)
        return 0.0;
    const size_t cornerCount = static_cast<size_t>(faceCount) * 3;
    uint32_t highest = 0;
    for (size_t k = 0; k < cornerCount; ++k)
        highest = faceIndices[k] > highest ? faceIndices[k] : highest;

    // A vertex stays in the FIFO until cacheSize loads of other vertices
    // came after its own; so the load number of each vertex is all it needs.
    const uint64_t kNeverLoaded = ~0ull;
    std::vector<uint64_t> loadedAt(static_cast<size_t>(highest) + 1, kNeverLoaded);
    uint64_t misses = 0;
    for (size_t k = 0; k < cornerCount; ++k)
    {
        uint64_t& at = loadedAt[faceIndices[k]];
        if (at == kNeverLoaded || misses - at > cacheSize)
            at = misses++;
    }
    return static_cast<double>(misses) / faceCount;
}
