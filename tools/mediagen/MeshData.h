// A triangle mesh as the media generators build it and the X writer stores it:
// one position, normal and texture coordinate per vertex, faces of three
// vertex indices, one material index per face.
//
// Winding: a face's vertices go clockwise seen from its front, so that
// (b - a) x (c - a) points out of the surface, as Direct3D culls by default.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

struct Vec3
{
    double x, y, z;
};

struct Vec2
{
    double u, v;
};

struct Face
{
    uint32_t a, b, c;
};

struct MeshMaterial
{
    char name[32];
    double diffuse[4]; // r, g, b, a
    double power;
    double specular[3];
    double emissive[3];
    char textureFile[64]; // bare file name, found by the media search
};

struct MeshData
{
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> texCoords;
    std::vector<Face> faces;
    std::vector<uint32_t> faceMaterials; // one entry per face
    std::vector<MeshMaterial> materials;

    uint32_t AddVertex(const Vec3& position, const Vec3& normal, const Vec2& texCoord)
    {
        positions.push_back(position);
        normals.push_back(normal);
        texCoords.push_back(texCoord);
        return static_cast<uint32_t>(positions.size() - 1);
    }

    void AddFace(uint32_t a, uint32_t b, uint32_t c, uint32_t material)
    {
        faces.push_back({a, b, c});
        faceMaterials.push_back(material);
    }
};

inline Vec3 Add(const Vec3& p, const Vec3& q)
{
    return {p.x + q.x, p.y + q.y, p.z + q.z};
}
inline Vec3 Subtract(const Vec3& p, const Vec3& q)
{
    return {p.x - q.x, p.y - q.y, p.z - q.z};
}
inline Vec3 Scale(const Vec3& p, double s)
{
    return {p.x * s, p.y * s, p.z * s};
}
inline double Dot(const Vec3& p, const Vec3& q)
{
    return p.x * q.x + p.y * q.y + p.z * q.z;
}
inline Vec3 Cross(const Vec3& p, const Vec3& q)
{
    return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}
inline double Length(const Vec3& p)
{
    return std::sqrt(Dot(p, p));
}
inline Vec3 Normalize(const Vec3& p)
{
    double length = Length(p);
    return length > 0 ? Scale(p, 1.0 / length) : Vec3{0, 0, 0};
}
