/*
 * Works in two passes over the locked buffers. The first adds each usable face's gradient to a
 * running sum for each of its three corners; the second turns every sum into a unit tangent and
 * writes it into the vertex. The passes cannot be merged, because a vertex's sum is complete only
 * after the last face. The element offsets are settled before anything is locked, so an unsuitable
 * declaration returns with no cleanup to do.
 */
#include "mesh/Tangents.h"

#include <cmath>
#include <vector>

namespace
{
// Sine of the smallest angle, and the smallest texture-space area relative to
// the edge lengths, that a face may have and still define a direction.
const float kDegenerateRatio = 1e-6f;

// Byte offsets from the start of a vertex in stream 0; -1 marks an element that is absent or of
// another type.
struct ElementOffsets
{
    int position;
    int normal;
    int tangent;
    int texcoord;
};

int FindElement(const D3DVERTEXELEMENT9* elements, BYTE usage, BYTE type)
{
    // Stream 0xFF is the end marker of a declaration. The first element with the right usage
    // decides: if its type differs, the search ends with -1.
    for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF; ++e)
    {
        if (e->Usage == usage && e->UsageIndex == 0 && e->Stream == 0)
            return e->Type == type ? e->Offset : -1;
    }
    return -1;
}

bool IsFinite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Any unit vector perpendicular to normal: crossed with the axis it is least
// aligned with.
D3DXVECTOR3 PerpendicularTo(const D3DXVECTOR3& normal)
{
    const float ax = std::fabs(normal.x);
    const float ay = std::fabs(normal.y);
    const float az = std::fabs(normal.z);
    D3DXVECTOR3 axis(0.0f, 0.0f, 0.0f);
    // For normal (0,0,1) the x axis is picked and the cross product is (0,1,0). Taking the
    // smallest component keeps the two vectors well apart, so the product does not shrink towards
    // zero.
    if (ax <= ay && ax <= az)
        axis.x = 1.0f;
    else if (ay <= az)
        axis.y = 1.0f;
    else
        axis.z = 1.0f;
    D3DXVECTOR3 result;
    D3DXVec3Cross(&result, &normal, &axis);
    const float length = D3DXVec3Length(&result);
    // Written as a negated comparison so that NaN lands here as well as zero; a zero normal gets
    // +X.
    if (!(length > 0.0f))
        return D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    return result / length;
}

// Typed access to vertices in a locked buffer. It does not own the memory, must not be used after
// the unlock, and does not check the index, so callers keep i below the vertex count.
class CVertexView
{
public:
    CVertexView(BYTE* base, DWORD stride, const ElementOffsets& offsets)
        : base(base), stride(stride), offsets(offsets)
    {
    }

    D3DXVECTOR3 Position(DWORD i) const { return Vector3(i, offsets.position); }
    D3DXVECTOR3 Normal(DWORD i) const { return Vector3(i, offsets.normal); }
    D3DXVECTOR2 Texcoord(DWORD i) const
    {
        const float* f = reinterpret_cast<const float*>(base + i * stride + offsets.texcoord);
        return D3DXVECTOR2(f[0], f[1]);
    }
    void SetTangent(DWORD i, const D3DXVECTOR3& t)
    {
        float* f = reinterpret_cast<float*>(base + i * stride + offsets.tangent);
        f[0] = t.x;
        f[1] = t.y;
        f[2] = t.z;
    }

private:
    D3DXVECTOR3 Vector3(DWORD i, int offset) const
    {
        const float* f = reinterpret_cast<const float*>(base + i * stride + offset);
        return D3DXVECTOR3(f[0], f[1], f[2]);
    }

    BYTE* base;
    DWORD stride;
    ElementOffsets offsets;
};

// dP/du of one face, or false when the face defines no direction.
bool FaceGradient(const CVertexView& vertices, const DWORD corner[3], D3DXVECTOR3& gradient)
{
    const D3DXVECTOR3 p0 = vertices.Position(corner[0]);
    const D3DXVECTOR3 e1 = vertices.Position(corner[1]) - p0;
    const D3DXVECTOR3 e2 = vertices.Position(corner[2]) - p0;
    const D3DXVECTOR2 t0 = vertices.Texcoord(corner[0]);
    const D3DXVECTOR2 d1 = vertices.Texcoord(corner[1]) - t0;
    const D3DXVECTOR2 d2 = vertices.Texcoord(corner[2]) - t0;

    D3DXVECTOR3 areaVector;
    D3DXVec3Cross(&areaVector, &e1, &e2);
    const float area = D3DXVec3Length(&areaVector);
    // The cross product's length is |e1||e2| times the sine of the angle between them, so dividing
    // out the edge lengths makes the test independent of the mesh's scale. A zero-length edge
    // compares 0 > 0 and is rejected, as is NaN.
    if (!(area > kDegenerateRatio * D3DXVec3Length(&e1) * D3DXVec3Length(&e2)))
        return false;

    const float det = d1.x * d2.y - d2.x * d1.y;
    if (!(std::fabs(det) > kDegenerateRatio * D3DXVec2Length(&d1) * D3DXVec2Length(&d2)))
        return false;

    // Solves e1 = d1.x*T + d1.y*B and e2 = d2.x*T + d2.y*B for T. With e1 = (2,0,0), e2 = (0,2,0),
    // d1 = (0.5,0) and d2 = (0,1), det is 0.5 and T is (4,0,0). The length is kept, so faces with
    // a larger gradient weigh more in the sum.
    gradient = (e1 * d2.y - e2 * d1.y) / det;
    return IsFinite(gradient);
}
} // namespace

HRESULT ComputeTangents(ID3DXMesh* mesh)
{
    if (!mesh)
        return E_INVALIDARG;

    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    HRESULT hr = mesh->GetDeclaration(declaration);
    if (FAILED(hr))
        return hr;
    ElementOffsets offsets;
    offsets.position = FindElement(declaration, D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT3);
    offsets.normal = FindElement(declaration, D3DDECLUSAGE_NORMAL, D3DDECLTYPE_FLOAT3);
    offsets.tangent = FindElement(declaration, D3DDECLUSAGE_TANGENT, D3DDECLTYPE_FLOAT3);
    offsets.texcoord = FindElement(declaration, D3DDECLUSAGE_TEXCOORD, D3DDECLTYPE_FLOAT2);
    if (offsets.position < 0 || offsets.normal < 0 || offsets.tangent < 0 || offsets.texcoord < 0)
        return E_INVALIDARG;

    const DWORD vertexCount = mesh->GetNumVertices();
    const DWORD faceCount = mesh->GetNumFaces();
    const DWORD stride = mesh->GetNumBytesPerVertex();
    const bool wideIndices = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;

    void* indexData = nullptr;
    hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &indexData);
    if (FAILED(hr))
        return hr;
    void* vertexData = nullptr;
    hr = mesh->LockVertexBuffer(0, &vertexData);
    if (FAILED(hr))
    {
        // The index buffer is already locked here, so it has to be released before returning.
        mesh->UnlockIndexBuffer();
        return hr;
    }

    CVertexView vertices(static_cast<BYTE*>(vertexData), stride, offsets);
    std::vector<D3DXVECTOR3> sums(vertexCount, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    for (DWORD face = 0; face < faceCount; ++face)
    {
        DWORD corner[3];
        for (int k = 0; k < 3; ++k)
            corner[k] = wideIndices ? static_cast<const DWORD*>(indexData)[face * 3 + k]
                                    : static_cast<const WORD*>(indexData)[face * 3 + k];
        // A bad index would read outside the vertex buffer and write outside sums, so the whole
        // face is skipped.
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
            continue;
        D3DXVECTOR3 gradient;
        if (!FaceGradient(vertices, corner, gradient))
            continue;
        for (int k = 0; k < 3; ++k)
            sums[corner[k]] += gradient;
    }

    for (DWORD i = 0; i < vertexCount; ++i)
    {
        // The projection below needs a unit normal. A zero or non-finite one becomes zero, which
        // leaves the sum unprojected.
        D3DXVECTOR3 normal = vertices.Normal(i);
        const float normalLength = D3DXVec3Length(&normal);
        if (normalLength > 0.0f && std::isfinite(normalLength))
            normal /= normalLength;
        else
            normal = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

        // Removes the part of the sum along the normal: normal (0,0,1) and sum (3,0,4) leave
        // (3,0,0), then (1,0,0). Mirrored faces can cancel, (2,0,0) plus (-2,0,0), and such a
        // vertex takes the perpendicular fallback, as does one that no face uses.
        D3DXVECTOR3 tangent = sums[i] - normal * D3DXVec3Dot(&normal, &sums[i]);
        const float length = D3DXVec3Length(&tangent);
        // Relative to the summed gradient, so that a sum lying (almost) along the
        // normal does not leave only rounding noise as the direction.
        if (length > kDegenerateRatio * D3DXVec3Length(&sums[i]) && std::isfinite(length))
            tangent /= length;
        else
            tangent = PerpendicularTo(normal);
        vertices.SetTangent(i, tangent);
    }

    mesh->UnlockVertexBuffer();
    mesh->UnlockIndexBuffer();
    return S_OK;
}
