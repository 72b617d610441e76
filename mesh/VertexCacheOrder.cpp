#include "mesh/VertexCacheOrder.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace
{
// The simulated cache is larger than the hardware's FIFO on purpose: an order
// that keeps vertices warm in a 32-entry LRU does well in every smaller FIFO.
constexpr int kCacheSize = 32;
constexpr float kLastFaceScore = 0.75f;
constexpr float kCacheDecayPower = 1.5f;
constexpr float kValenceBoostScale = 2.0f;
constexpr float kValenceBoostPower = 0.5f;
constexpr int kValenceTableSize = 32;
constexpr int kNotCached = -1;
constexpr uint32_t kNoFace = 0xFFFFFFFFu;

class CScoreTable
{
public:
    CScoreTable()
    {
        for (int position = 0; position < kCacheSize; ++position)
        {
            // The three vertices of the face just drawn score the same fixed
            // value, so that the next face is not biased towards one edge.
            if (position < 3)
                cached[position] = kLastFaceScore;
            else
            {
                const float scale = 1.0f / (kCacheSize - 3);
                cached[position] = std::pow(1.0f - (position - 3) * scale, kCacheDecayPower);
            }
        }
        for (int faces = 0; faces < kValenceTableSize; ++faces)
            valence[faces] = Boost(faces);
    }

    // A vertex that few remaining faces use is worth finishing off, so that
    // it leaves no lonely face behind for later.
    float Of(int cachePosition, uint32_t activeFaces) const
    {
        if (activeFaces == 0)
            return -1.0f;
        float score = cachePosition >= 0 ? cached[cachePosition] : 0.0f;
        score += activeFaces < kValenceTableSize ? valence[activeFaces] : Boost(activeFaces);
        return score;
    }

private:
    static float Boost(uint32_t faces)
    {
        return faces == 0
                   ? 0.0f
                   : kValenceBoostScale * std::pow(static_cast<float>(faces), -kValenceBoostPower);
    }

    float cached[kCacheSize];
    float valence[kValenceTableSize];
};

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

// The greedy order by vertex scores in a simulated LRU cache.
HRESULT OrderByScore(const uint32_t* faceIndices, uint32_t faceCount, uint32_t vertexCount,
                     uint32_t* orderedIndices)
{
    const size_t cornerCount = static_cast<size_t>(faceCount) * 3;
    auto activeFaces = Allocate<uint32_t>(vertexCount);
    auto firstFace = Allocate<uint32_t>(vertexCount);
    auto cachePosition = Allocate<int>(vertexCount);
    auto vertexScore = Allocate<float>(vertexCount);
    auto facesOfVertex = Allocate<uint32_t>(cornerCount);
    auto faceScore = Allocate<float>(faceCount);
    auto faceDone = Allocate<bool>(faceCount);
    if (!activeFaces || !firstFace || !cachePosition || !vertexScore || !facesOfVertex ||
        !faceScore || !faceDone)
        return E_OUTOFMEMORY;

    ListFacesOfVertices(faceIndices, cornerCount, vertexCount, activeFaces.get(), firstFace.get(),
                        facesOfVertex.get());
    for (uint32_t v = 0; v < vertexCount; ++v)
        cachePosition[v] = kNotCached;

    static const CScoreTable scores;
    for (uint32_t v = 0; v < vertexCount; ++v)
        vertexScore[v] = scores.Of(kNotCached, activeFaces[v]);
    uint32_t bestFace = kNoFace;
    float bestScore = -1.0f;
    for (uint32_t f = 0; f < faceCount; ++f)
    {
        faceDone[f] = false;
        const uint32_t* corner = faceIndices + f * 3;
        faceScore[f] = vertexScore[corner[0]] + vertexScore[corner[1]] + vertexScore[corner[2]];
        if (faceScore[f] > bestScore)
        {
            bestScore = faceScore[f];
            bestFace = f;
        }
    }

    uint32_t cache[kCacheSize + 3];
    int cacheUsed = 0;
    uint32_t nextUndone = 0;
    for (uint32_t emitted = 0; emitted < faceCount; ++emitted)
    {
        // No face touches the cache any more: go on with the first face not
        // yet emitted. The cursor only moves forward, so the search stays
        // linear over the whole run.
        if (bestFace == kNoFace)
        {
            while (faceDone[nextUndone])
                ++nextUndone;
            bestFace = nextUndone;
        }
        const uint32_t face = bestFace;
        const uint32_t* corner = faceIndices + face * 3;
        faceDone[face] = true;
        orderedIndices[emitted * 3 + 0] = corner[0];
        orderedIndices[emitted * 3 + 1] = corner[1];
        orderedIndices[emitted * 3 + 2] = corner[2];

        for (int c = 0; c < 3; ++c)
        {
            const uint32_t v = corner[c];
            uint32_t* list = facesOfVertex.get() + firstFace[v];
            for (uint32_t k = 0; k < activeFaces[v]; ++k)
            {
                if (list[k] == face)
                {
                    list[k] = list[activeFaces[v] - 1];
                    --activeFaces[v];
                    break;
                }
            }
        }

        // The face's vertices go to the front of the cache, the others move
        // back; what falls off the end leaves the cache.
        uint32_t updated[kCacheSize + 3];
        int updatedUsed = 0;
        for (int c = 0; c < 3; ++c)
        {
            bool seen = false;
            for (int k = 0; k < updatedUsed; ++k)
                seen = seen || updated[k] == corner[c];
            if (!seen)
                updated[updatedUsed++] = corner[c];
        }
        for (int k = 0; k < cacheUsed; ++k)
        {
            const uint32_t v = cache[k];
            if (v != corner[0] && v != corner[1] && v != corner[2])
                updated[updatedUsed++] = v;
        }
        for (int k = 0; k < updatedUsed; ++k)
        {
            const uint32_t v = updated[k];
            cachePosition[v] = k < kCacheSize ? k : kNotCached;
            vertexScore[v] = scores.Of(cachePosition[v], activeFaces[v]);
        }

        bestFace = kNoFace;
        bestScore = -1.0f;
        for (int k = 0; k < updatedUsed; ++k)
        {
            const uint32_t v = updated[k];
            const uint32_t* list = facesOfVertex.get() + firstFace[v];
            for (uint32_t j = 0; j < activeFaces[v]; ++j)
            {
                const uint32_t f = list[j];
                const uint32_t* fc = faceIndices + f * 3;
                faceScore[f] = vertexScore[fc[0]] + vertexScore[fc[1]] + vertexScore[fc[2]];
                if (faceScore[f] > bestScore)
                {
                    bestScore = faceScore[f];
                    bestFace = f;
                }
            }
        }

        cacheUsed = updatedUsed < kCacheSize ? updatedUsed : kCacheSize;
        for (int k = 0; k < cacheUsed; ++k)
            cache[k] = updated[k];
    }
    return S_OK;
}

// Fanning round one vertex at a time, for a FIFO of fifoSize entries: all
// the faces left round the current vertex are emitted, then the next vertex
// is one of theirs that is still in the cache and will stay there while its
// own faces go out, the oldest such; failing that, the last vertex emitted
// that has faces left, and failing that the next in vertex order.
HRESULT OrderByFanning(const uint32_t* faceIndices, uint32_t faceCount, uint32_t vertexCount,
                       uint32_t fifoSize, uint32_t* orderedIndices)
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
        return E_OUTOFMEMORY;

    ListFacesOfVertices(faceIndices, cornerCount, vertexCount, listLength.get(), firstFace.get(),
                        facesOfVertex.get());
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        liveFaces[v] = listLength[v];
        loadedAt[v] = 0;
    }
    for (uint32_t f = 0; f < faceCount; ++f)
        faceDone[f] = false;

    // Time counts vertex loads; it starts past the FIFO's size so that no
    // vertex counts as cached before its first load.
    uint64_t now = fifoSize + 1;
    size_t deadEndCount = 0;
    size_t emitted = 0;
    uint32_t nextInOrder = 0;
    uint32_t fan = 0;
    bool haveFan = false;
    for (; nextInOrder < vertexCount && !haveFan; ++nextInOrder)
        if (liveFaces[nextInOrder] > 0)
        {
            fan = nextInOrder;
            haveFan = true;
        }

    while (haveFan)
    {
        size_t candidateCount = 0;
        const uint32_t* list = facesOfVertex.get() + firstFace[fan];
        for (uint32_t j = 0; j < listLength[fan]; ++j)
        {
            const uint32_t face = list[j];
            if (faceDone[face])
                continue;
            faceDone[face] = true;
            for (int c = 0; c < 3; ++c)
            {
                const uint32_t v = faceIndices[face * 3 + c];
                orderedIndices[emitted++] = v;
                deadEnds[deadEndCount++] = v;
                candidates[candidateCount++] = v;
                --liveFaces[v];
                if (now - loadedAt[v] > fifoSize)
                    loadedAt[v] = now++;
            }
        }

        haveFan = false;
        int64_t bestPriority = -1;
        for (size_t k = 0; k < candidateCount; ++k)
        {
            const uint32_t v = candidates[k];
            if (liveFaces[v] == 0)
                continue;
            int64_t priority = 0;
            const uint64_t age = now - loadedAt[v];
            if (age + 2 * static_cast<uint64_t>(liveFaces[v]) <= fifoSize)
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
            const uint32_t v = deadEnds[--deadEndCount];
            if (liveFaces[v] > 0)
            {
                fan = v;
                haveFan = true;
            }
        }
        for (; nextInOrder < vertexCount && !haveFan; ++nextInOrder)
            if (liveFaces[nextInOrder] > 0)
            {
                fan = nextInOrder;
                haveFan = true;
            }
    }
    return S_OK;
}

// The FIFO the candidate orders are judged by, and the sizes the fanning
// order is tried with: a little below the FIFO's size leaves room for the
// vertices a fan loads beyond its estimate.
constexpr uint32_t kJudgingFifoSize = 16;
constexpr uint32_t kFanningSizes[] = {12, 14, 16};
} // namespace

HRESULT OrderFacesForVertexCache(const uint32_t* faceIndices, uint32_t faceCount,
                                 uint32_t vertexCount, uint32_t* orderedIndices)
{
    if (faceCount == 0)
        return S_OK;
    if (!faceIndices || !orderedIndices)
        return E_INVALIDARG;
    const size_t cornerCount = static_cast<size_t>(faceCount) * 3;
    for (size_t k = 0; k < cornerCount; ++k)
        if (faceIndices[k] >= vertexCount)
            return E_INVALIDARG;

    // Each method wins on some meshes; the cheaper to draw is kept, and the
    // input order itself if neither beats it.
    auto candidate = Allocate<uint32_t>(cornerCount);
    if (!candidate)
        return E_OUTOFMEMORY;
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
    HRESULT hr = OrderByScore(faceIndices, faceCount, vertexCount, candidate.get());
    if (FAILED(hr))
        return hr;
    keepIfBetter();
    for (uint32_t size : kFanningSizes)
    {
        hr = OrderByFanning(faceIndices, faceCount, vertexCount, size, candidate.get());
        if (FAILED(hr))
            return hr;
        keepIfBetter();
    }
    return S_OK;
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

HRESULT ReorderMeshForVertexCache(ID3DXMesh* mesh)
{
    if (!mesh)
        return E_INVALIDARG;
    const DWORD faceCount = mesh->GetNumFaces();
    const DWORD vertexCount = mesh->GetNumVertices();
    const bool wideIndices = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    if (faceCount == 0)
        return S_OK;

    auto attributes = Allocate<DWORD>(faceCount);
    auto indices = Allocate<uint32_t>(static_cast<size_t>(faceCount) * 3);
    auto ordered = Allocate<uint32_t>(static_cast<size_t>(faceCount) * 3);
    auto ranges = Allocate<D3DXATTRIBUTERANGE>(faceCount);
    if (!attributes || !indices || !ordered || !ranges)
        return E_OUTOFMEMORY;

    DWORD* attributeBuffer = nullptr;
    HRESULT hr = mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributeBuffer);
    if (FAILED(hr))
        return hr;
    for (DWORD f = 0; f < faceCount; ++f)
        attributes[f] = attributeBuffer[f];
    mesh->UnlockAttributeBuffer();

    DWORD rangeCount = 0;
    for (DWORD f = 0; f < faceCount; ++f)
    {
        if (rangeCount > 0 && ranges[rangeCount - 1].AttribId == attributes[f])
        {
            ++ranges[rangeCount - 1].FaceCount;
            continue;
        }
        if (rangeCount > 0 && attributes[f] < ranges[rangeCount - 1].AttribId)
            return E_INVALIDARG;
        ranges[rangeCount++] = {attributes[f], f, 1, 0, 0};
    }

    void* indexBuffer = nullptr;
    hr = mesh->LockIndexBuffer(0, &indexBuffer);
    if (FAILED(hr))
        return hr;
    const size_t cornerCount = static_cast<size_t>(faceCount) * 3;
    for (size_t k = 0; k < cornerCount; ++k)
        indices[k] = wideIndices ? static_cast<const uint32_t*>(indexBuffer)[k]
                                 : static_cast<const WORD*>(indexBuffer)[k];

    for (DWORD r = 0; r < rangeCount && SUCCEEDED(hr); ++r)
    {
        const size_t first = static_cast<size_t>(ranges[r].FaceStart) * 3;
        hr = OrderFacesForVertexCache(indices.get() + first, ranges[r].FaceCount, vertexCount,
                                      ordered.get() + first);
        uint32_t lowest = 0xFFFFFFFFu, highest = 0;
        for (size_t k = first; k < first + ranges[r].FaceCount * 3; ++k)
        {
            lowest = indices[k] < lowest ? indices[k] : lowest;
            highest = indices[k] > highest ? indices[k] : highest;
        }
        ranges[r].VertexStart = lowest;
        ranges[r].VertexCount = highest - lowest + 1;
    }
    if (SUCCEEDED(hr))
    {
        for (size_t k = 0; k < cornerCount; ++k)
        {
            if (wideIndices)
                static_cast<uint32_t*>(indexBuffer)[k] = ordered[k];
            else
                static_cast<WORD*>(indexBuffer)[k] = static_cast<WORD>(ordered[k]);
        }
    }
    mesh->UnlockIndexBuffer();
    if (FAILED(hr))
        return hr;
    return mesh->SetAttributeTable(ranges.get(), rangeCount);
}
