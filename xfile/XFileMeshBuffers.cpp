#include "xfile/XFileMeshBuffers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

using namespace XFileLimits;

namespace
{
constexpr uint32_t kUnset = 0xFFFFFFFFu;

// The material of a mesh without a material list: grey, and translucent by
// its zero alpha, as the platform's loader gives it.
XMeshMaterial DefaultMaterial()
{
    XMeshMaterial material = {};
    material.diffuse[0] = material.diffuse[1] = material.diffuse[2] = 0.5f;
    material.specular[0] = material.specular[1] = material.specular[2] = 0.5f;
    return material;
}

// A file's material: its colours opaque but the face colour's own alpha, no
// ambient colour.
XMeshMaterial FileMaterial(const XFileMaterial& file)
{
    XMeshMaterial material = {};
    std::memcpy(material.diffuse, file.diffuse, sizeof(material.diffuse));
    material.ambient[3] = 1.0f;
    std::memcpy(material.specular, file.specular, sizeof(file.specular));
    material.specular[3] = 1.0f;
    std::memcpy(material.emissive, file.emissive, sizeof(file.emissive));
    material.emissive[3] = 1.0f;
    material.power = file.power;
    std::memcpy(material.texture, file.texture, sizeof(material.texture));
    return material;
}

// Row-vector matrices: a * b applies a first.
void Multiply(const float* a, const float* b, float* out)
{
    float result[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[r * 4 + k] * b[k * 4 + c];
            result[r * 4 + c] = sum;
        }
    std::memcpy(out, result, sizeof(result));
}

bool IsIdentity(const float* m)
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f))
            return false;
    return true;
}

// The row vector in times the 3 x 3 at m, whose rows lie stride floats
// apart.
void TimesMatrix(const float* in, const float* m, int stride, float* out)
{
    for (int c = 0; c < 3; ++c)
        out[c] = in[0] * m[c] + in[1] * m[stride + c] + in[2] * m[2 * stride + c];
}

// How a mesh's vertices move: positions by the whole matrix, normals by the
// inverse transpose of its upper 3 x 3 (so that they stay perpendicular to
// the faces under any scale); a singular matrix leaves the normals as they
// are.
struct Placement
{
    bool moved = false;
    float matrix[16];
    bool normalsMoved = false;
    float normalMatrix[9];

    void From(const float* world)
    {
        moved = !IsIdentity(world);
        std::memcpy(matrix, world, sizeof(matrix));
        if (!moved)
            return;
        const float* m = world;
        auto at = [m](int r, int c) { return m[r * 4 + c]; };
        // Cofactors of the 3 x 3: the inverse transpose times the determinant.
        float cof[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
                cof[r * 3 + c] = at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
            }
        const float det = at(0, 0) * cof[0] + at(0, 1) * cof[1] + at(0, 2) * cof[2];
        normalsMoved = det != 0.0f && std::isfinite(det);
        for (int i = 0; i < 9; ++i)
            normalMatrix[i] = normalsMoved ? cof[i] / det : 0.0f;
    }

    void Position(const float* in, float* out) const
    {
        if (!moved)
            std::memcpy(out, in, 12);
        else
        {
            TimesMatrix(in, matrix, 4, out);
            for (int c = 0; c < 3; ++c)
                out[c] += matrix[12 + c];
        }
    }

    // n' = n * (M^-1)^T, the row-vector form of M^-T applied to n.
    void Normal(const float* in, float* out) const
    {
        if (!normalsMoved)
            std::memcpy(out, in, 12);
        else
            TimesMatrix(in, normalMatrix, 3, out);
    }
};

// A zero vector stays zero.
void Normalize(const float* in, float* out)
{
    const float length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    if (!(length > 0.0f) || !std::isfinite(length))
    {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    const float x = in[0] / length, y = in[1] / length, z = in[2] / length;
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

uint32_t ColorByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint32_t>(value * 255.0f);
}

bool Fail(char* fault, size_t faultSize, const char* what, uint32_t limit, size_t at)
{
    char text[128];
    std::snprintf(text, sizeof(text), what, static_cast<unsigned long>(limit));
    return XFileFault(fault, faultSize).Set(text, at);
}

// One vertex of a mesh in the layout: position, normal, colour, texture.
void WriteVertex(const XFileMesh& mesh, const Placement& placement, uint32_t vertex,
                 uint32_t normal, const XMeshBuffers& buffers, uint8_t* out)
{
    float position[3];
    placement.Position(&mesh.positions[vertex * 3], position);
    std::memcpy(out, position, 12);
    size_t at = 12;
    if (buffers.fvf & kFvfNormal)
    {
        float value[3] = {0.0f, 0.0f, 0.0f};
        if (mesh.hasNormals && normal != kUnset)
        {
            // Of unit length, as the platform's loader gives them, and so
            // again once moved; its negative zeros come out as zeros.
            float unit[3];
            Normalize(&mesh.normals[normal * 3], unit);
            placement.Normal(unit, value);
            if (placement.normalsMoved)
                Normalize(value, value);
            for (float& component : value)
                component += 0.0f;
        }
        std::memcpy(out + at, value, 12);
        at += 12;
    }
    if (buffers.fvf & kFvfColor)
    {
        uint32_t color = 0xFFFFFFFFu;
        if (mesh.hasColors)
        {
            const float* c = &mesh.colors[vertex * 4];
            color = ColorByte(c[3]) << 24 | ColorByte(c[0]) << 16 | ColorByte(c[1]) << 8 |
                    ColorByte(c[2]);
        }
        std::memcpy(out + at, &color, 4);
        at += 4;
    }
    if (buffers.fvf & kFvfTexture)
    {
        float value[2] = {0.0f, 0.0f};
        if (mesh.hasTextureCoords)
            std::memcpy(value, &mesh.textureCoords[vertex * 2], 8);
        std::memcpy(out + at, value, 8);
    }
}

// The faces in the order of their materials, each material's in file
// order, as the platform's loader returns them (a counting sort).
void SortByMaterial(XMeshBuffers& buffers)
{
    std::vector<uint32_t> start(buffers.materials.size() + 1, 0);
    for (uint32_t attribute : buffers.attributes)
        ++start[attribute + 1];
    for (size_t m = 1; m < start.size(); ++m)
        start[m] += start[m - 1];
    std::vector<uint32_t> indices(buffers.indices.size());
    std::vector<uint32_t> attributes(buffers.attributes.size());
    for (size_t t = 0; t < buffers.attributes.size(); ++t)
    {
        const uint32_t to = start[buffers.attributes[t]]++;
        attributes[to] = buffers.attributes[t];
        std::memcpy(&indices[size_t(to) * 3], &buffers.indices[t * 3], 12);
    }
    buffers.indices.swap(indices);
    buffers.attributes.swap(attributes);
}

uint64_t PairKey(uint32_t a, uint32_t b)
{
    return static_cast<uint64_t>(a) << 32 | b;
}

// Each face's neighbour across each edge: the earliest face with an edge
// not yet paired that runs the same way back, vertices at one position being
// one, two faces pairing across one edge at most.
void BuildAdjacency(XMeshBuffers& buffers)
{
    std::vector<uint32_t> point(buffers.vertexCount);
    {
        std::unordered_map<std::string, uint32_t> first;
        first.reserve(buffers.vertexCount);
        for (uint32_t v = 0; v < buffers.vertexCount; ++v)
        {
            const std::string key(
                reinterpret_cast<const char*>(&buffers.vertices[size_t(v) * buffers.stride]), 12);
            point[v] = first.emplace(key, v).first->second;
        }
    }
    const size_t halfEdges = buffers.indices.size();
    buffers.adjacency.assign(halfEdges, kNoNeighbour);
    // The unpaired half-edges from a to b, oldest first: lists through next,
    // with their first and last.
    std::unordered_map<uint64_t, std::pair<uint32_t, uint32_t>> open;
    open.reserve(halfEdges);
    std::vector<uint32_t> next(halfEdges, kUnset);
    for (uint32_t e = 0; e < halfEdges; ++e)
    {
        const uint32_t t = e / 3, k = e % 3;
        const uint32_t a = point[buffers.indices[e]];
        const uint32_t b = point[buffers.indices[t * 3 + (k + 1) % 3]];
        if (a == b)
            continue;
        auto reverse = open.find(PairKey(b, a));
        if (reverse != open.end())
        {
            // The oldest unpaired edge of a face not yet this face's
            // neighbour: two faces are neighbours across one edge at most.
            // A face has three neighbours, so at most three are passed over.
            uint32_t previous = kUnset, other = reverse->second.first;
            while (other != kUnset && (other / 3 == t || buffers.adjacency[t * 3] == other / 3 ||
                                       buffers.adjacency[t * 3 + 1] == other / 3 ||
                                       buffers.adjacency[t * 3 + 2] == other / 3))
            {
                previous = other;
                other = next[other];
            }
            if (other != kUnset)
            {
                if (previous == kUnset)
                    reverse->second.first = next[other];
                else
                    next[previous] = next[other];
                if (reverse->second.second == other)
                    reverse->second.second = previous;
                buffers.adjacency[e] = other / 3;
                buffers.adjacency[other] = t;
                continue;
            }
        }
        auto& list = open.emplace(PairKey(a, b), std::make_pair(kUnset, kUnset)).first->second;
        if (list.first == kUnset)
            list.first = e;
        else
            next[list.second] = e;
        list.second = e;
        next[e] = kUnset;
    }
}
} // namespace

bool BuildXMeshBuffers(const XFileModel& model, XMeshBuffers& buffers, char* fault,
                       size_t faultSize)
{
    buffers = XMeshBuffers();
    XFileFault(fault, faultSize);
    bool anyMaterialList = false;
    buffers.fvf = kFvfPosition;
    for (const XFileMesh& mesh : model.meshes)
    {
        if (mesh.FaceCount() == 0)
            continue;
        buffers.fvf |= (mesh.hasNormals ? kFvfNormal : 0) | (mesh.hasColors ? kFvfColor : 0) |
                       (mesh.hasTextureCoords ? kFvfTexture : 0);
        anyMaterialList = anyMaterialList || !mesh.materials.empty();
    }
    buffers.stride = 12 + (buffers.fvf & kFvfNormal ? 12 : 0) + (buffers.fvf & kFvfColor ? 4 : 0) +
                     (buffers.fvf & kFvfTexture ? 8 : 0);

    // Each frame's whole transform, its own after its parents'.
    std::vector<float> world(model.frames.size() * 16);
    for (size_t f = 0; f < model.frames.size(); ++f)
    {
        const XFileFrame& frame = model.frames[f];
        if (frame.parent == kNoFrame)
            std::memcpy(&world[f * 16], frame.transform, 64);
        else
            Multiply(frame.transform, &world[frame.parent * 16], &world[f * 16]);
    }

    if (!anyMaterialList)
        buffers.materials.push_back(DefaultMaterial());
    for (const XFileMesh& mesh : model.meshes)
    {
        if (mesh.FaceCount() == 0)
            continue;
        Placement placement;
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        placement.From(mesh.frame == kNoFrame ? kIdentity : &world[mesh.frame * 16]);

        // The vertex of each triangle corner, split by normal.
        const uint32_t vertices = mesh.VertexCount();
        std::vector<uint32_t> vertexNormal(vertices, kUnset);
        std::vector<uint32_t> corners(mesh.triangles.size());
        std::vector<uint32_t> splitFrom, splitNormal;
        std::unordered_map<uint64_t, uint32_t> splits;
        for (size_t c = 0; c < mesh.triangles.size(); ++c)
        {
            const uint32_t v = mesh.triangles[c];
            corners[c] = v;
            if (!mesh.hasNormals)
                continue;
            const uint32_t n = mesh.normalCorners[c];
            if (vertexNormal[v] == kUnset)
                vertexNormal[v] = n;
            else if (vertexNormal[v] != n)
            {
                const auto found = splits.emplace(PairKey(v, n), vertices + splitFrom.size());
                if (found.second)
                {
                    splitFrom.push_back(v);
                    splitNormal.push_back(n);
                }
                corners[c] = found.first->second;
            }
        }
        const uint64_t meshVertices = uint64_t(vertices) + splitFrom.size();
        if (buffers.vertexCount + meshVertices > kMaxVertices)
            return Fail(fault, faultSize, "meshes of more than %lu vertices once split by normals",
                        kMaxVertices, mesh.at);
        const uint32_t base = buffers.vertexCount;
        buffers.vertexCount += static_cast<uint32_t>(meshVertices);
        buffers.vertices.resize(size_t(buffers.vertexCount) * buffers.stride);
        uint8_t* out = &buffers.vertices[size_t(base) * buffers.stride];
        for (uint32_t v = 0; v < vertices; ++v, out += buffers.stride)
            WriteVertex(mesh, placement, v, vertexNormal[v], buffers, out);
        for (size_t s = 0; s < splitFrom.size(); ++s, out += buffers.stride)
            WriteVertex(mesh, placement, splitFrom[s], splitNormal[s], buffers, out);

        for (uint32_t corner : corners)
            buffers.indices.push_back(base + corner);

        const uint32_t materialBase = static_cast<uint32_t>(buffers.materials.size());
        if (anyMaterialList && mesh.materials.empty())
            buffers.materials.push_back(DefaultMaterial());
        for (const XFileMaterial& material : mesh.materials)
            buffers.materials.push_back(FileMaterial(material));
        if (buffers.materials.size() > kMaxMaterials)
            return Fail(fault, faultSize, "meshes of more than %lu materials", kMaxMaterials,
                        mesh.at);
        const bool listed = !mesh.materials.empty();
        for (uint32_t face : mesh.triangleFaces)
            buffers.attributes.push_back(materialBase + (listed ? mesh.faceMaterials[face] : 0));
    }
    if (!anyMaterialList)
        for (uint32_t& attribute : buffers.attributes)
            attribute = 0;
    buffers.triangleCount = static_cast<uint32_t>(buffers.attributes.size());
    SortByMaterial(buffers);
    buffers.wideIndices = buffers.vertexCount > kMostNarrowIndexVertices;
    BuildAdjacency(buffers);
    return true;
}
