// The teapot of the run folder as CFileMesh loads it: its faces in an order
// that a 16-entry vertex FIFO serves well, the same triangles with the same
// winding as the compacted, attribute-sorted file, and one contiguous,
// correct range per subset.
#include "mesh/FileMesh.h"
#include "mesh/VertexCacheOrder.h"
#include "tests/support/RunFolderTest.h"
#include "util/MediaSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

namespace
{
// The fixture loads t-pot.x twice, once through CFileMesh and once directly through D3DX with
// compaction and attribute sorting only. ReadFaces turns each mesh into a MeshFaces, which holds
// the raw indices and attributes along with a form of the faces that does not depend on vertex or
// face order. The tests then measure cache misses on the raw indices, compare the order-free faces
// of both meshes, and check the attribute table against the raw arrays.
constexpr uint32_t kFifoSize = 16;
// In misses per face. A face that finds none of its corners in the cache costs 3.
constexpr double kMissRatioGoal = 0.65;
constexpr DWORD kSortOnly = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT;

// A corner as the bytes of its vertex, so that faces compare by what they
// draw, whatever order the vertices themselves were put in.
using Corner = std::vector<BYTE>;
using FaceKey = std::array<Corner, 3>;
using FacesBySubset = std::map<DWORD, std::vector<FaceKey>>;

// indices holds three entries per face and attributes one, both in the mesh's own face order.
// bySubset holds the same faces sorted, so it is fit for comparison but not for judging the order.
struct MeshFaces
{
    std::vector<uint32_t> indices;
    std::vector<DWORD> attributes;
    FacesBySubset bySubset;
};

// Returns void and fills out, because ASSERT_EQ can only be used in void functions. Indices and
// faces are appended, so out must start empty.
void ReadFaces(ID3DXMesh* mesh, MeshFaces& out)
{
    const DWORD faces = mesh->GetNumFaces();
    const DWORD stride = mesh->GetNumBytesPerVertex();
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    void* indexData = nullptr;
    void* vertexData = nullptr;
    DWORD* attributeData = nullptr;
    ASSERT_EQ(S_OK, mesh->LockIndexBuffer(D3DLOCK_READONLY, &indexData));
    for (DWORD k = 0; k < faces * 3; ++k)
        out.indices.push_back(wide ? static_cast<const uint32_t*>(indexData)[k]
                                   : static_cast<const WORD*>(indexData)[k]);
    mesh->UnlockIndexBuffer();
    ASSERT_EQ(S_OK, mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributeData));
    out.attributes.assign(attributeData, attributeData + faces);
    mesh->UnlockAttributeBuffer();

    ASSERT_EQ(S_OK, mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertexData));
    const BYTE* vertices = static_cast<const BYTE*>(vertexData);
    for (DWORD f = 0; f < faces; ++f)
    {
        // Rotating keeps the winding while removing the choice of first corner: C, A, B becomes A,
        // B, C, but the reversed A, C, B stays as it is and compares as different.
        FaceKey key;
        for (int c = 0; c < 3; ++c)
        {
            const BYTE* v = vertices + out.indices[f * 3 + c] * stride;
            key[c].assign(v, v + stride);
        }
        // The lowest corner first, the cyclic order (the winding) kept.
        while (key[0] > key[1] || key[0] > key[2])
            std::rotate(key.begin(), key.begin() + 1, key.end());
        out.bySubset[out.attributes[f]].push_back(key);
    }
    mesh->UnlockVertexBuffer();
    // Face order within a subset is meant to change, so it is sorted away. A vector keeps repeated
    // faces, so their number counts too.
    for (auto& subset : out.bySubset)
        std::sort(subset.second.begin(), subset.second.end());
}

class TeapotOrder : public RunFolderTest
{
protected:
    void SetUp() override
    {
        RunFolderTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked before testDevice is used.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(S_OK, teapot.Load(testDevice.Device(), "t-pot.x"));
        ASSERT_NO_FATAL_FAILURE(ReadFaces(teapot.SourceMesh(), loaded));

        // The file as the platform's optimiser leaves it without the
        // vertex-cache step: the order ours starts from.
        char path[MAX_PATH] = "";
        ASSERT_EQ(S_OK, LocateMediaFile(path, MAX_PATH, "t-pot.x"));
        ID3DXBuffer* adjacency = nullptr;
        DWORD materials = 0;
        ASSERT_EQ(S_OK, D3DXLoadMeshFromXA(path, D3DXMESH_SYSTEMMEM, testDevice.Device(),
                                           &adjacency, nullptr, nullptr, &materials, &sorted));
        // OptimizeInplace needs the adjacency that the load produced; the buffer is of no use
        // afterwards and is released.
        ASSERT_EQ(S_OK, sorted->OptimizeInplace(kSortOnly,
                                                static_cast<DWORD*>(adjacency->GetBufferPointer()),
                                                nullptr, nullptr, nullptr));
        adjacency->Release();
        ASSERT_NO_FATAL_FAILURE(ReadFaces(sorted, reference));
    }

    void TearDown() override
    {
        // Runs even if SetUp stopped early, when sorted may still be null.
        if (sorted)
            sorted->Release();
        teapot.Unload();
        RunFolderTest::TearDown();
    }

    CFileMesh teapot{"CD3DFile_Mesh"};
    ID3DXMesh* sorted = nullptr;
    MeshFaces loaded;
    MeshFaces reference;
};

TEST_F(TeapotOrder, MissesAtMostTheGoalPerFaceInASixteenEntryFifo)
{
    const uint32_t faces = static_cast<uint32_t>(loaded.attributes.size());
    const double ratio = AverageCacheMissRatio(loaded.indices.data(), faces, kFifoSize);
    // Each vertex in use must miss at least once, so vertices divided by faces is the least
    // possible ratio; 4 vertices in 2 faces cannot do better than 2. A result below it would mean
    // the misses were counted wrongly.
    const double lowerBound = static_cast<double>(teapot.SourceMesh()->GetNumVertices()) / faces;
    EXPECT_LE(ratio, kMissRatioGoal) << "lower bound " << lowerBound;
    EXPECT_GE(ratio, lowerBound);
}

TEST_F(TeapotOrder, KeepsEveryTriangleWithItsWindingInItsSubset)
{
    ASSERT_EQ(reference.attributes.size(), loaded.attributes.size());
    EXPECT_EQ(reference.bySubset.size(), loaded.bySubset.size());
    // Indexing the map with a subset that was not loaded yields an empty list, which shows up as a
    // mismatch. EXPECT_TRUE avoids dumping thousands of vertex bytes on failure.
    for (const auto& subset : reference.bySubset)
        EXPECT_TRUE(subset.second == loaded.bySubset[subset.first]) << "subset " << subset.first;
}

TEST_F(TeapotOrder, KeepsOneContiguousSortedRangePerSubset)
{
    DWORD count = 0;
    // With a null table the call just reports the number of ranges, which sizes the vector for the
    // second call.
    ASSERT_EQ(S_OK, teapot.SourceMesh()->GetAttributeTable(nullptr, &count));
    ASSERT_EQ(teapot.materialCount, count);
    std::vector<D3DXATTRIBUTERANGE> table(count);
    ASSERT_EQ(S_OK, teapot.SourceMesh()->GetAttributeTable(table.data(), &count));

    // Where the next range must begin. Starting at 0 and ending at the face count, it proves that
    // the ranges have no gaps or overlaps.
    DWORD nextFace = 0;
    for (DWORD r = 0; r < count; ++r)
    {
        const D3DXATTRIBUTERANGE& range = table[r];
        EXPECT_EQ(r, range.AttribId);
        EXPECT_EQ(nextFace, range.FaceStart);
        EXPECT_GT(range.FaceCount, 0u);
        for (DWORD f = range.FaceStart; f < range.FaceStart + range.FaceCount; ++f)
        {
            ASSERT_EQ(range.AttribId, loaded.attributes[f]) << "face " << f;
            for (int c = 0; c < 3; ++c)
            {
                const uint32_t index = loaded.indices[f * 3 + c];
                // Drawing a subset passes this vertex range to Direct3D, so an index outside it
                // would break the promise made to the device.
                ASSERT_GE(index, range.VertexStart) << "face " << f;
                ASSERT_LT(index, range.VertexStart + range.VertexCount) << "face " << f;
            }
        }
        nextFace = range.FaceStart + range.FaceCount;
    }
    EXPECT_EQ(loaded.attributes.size(), nextFace);
}
} // namespace
