// The buffers of the one mesh an X file gives the program, made from our
// reader's model as the platform's loader made them: every mesh of the file
// in file order in one vertex and index buffer, each moved by the transforms
// of the frames it lies in, its polygons cut into fans, a vertex split off
// wherever a face gives it another normal (appended in the order the faces
// name them), the materials of every mesh in one list with the faces'
// attribute ids moved along, and the adjacency of the faces (each edge's
// neighbour across it, vertices at the same position counted as one).
// The vertex layout is the platform's flexible vertex format: position,
// then the normal, the colour and one pair of texture coordinates where any
// of the file's meshes has them (the others' left zero, their colour white).
// Plain C++ with no platform headers: the fuzz harness builds these too.
#pragma once

#include "xfile/XFileReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The flexible-vertex-format bits of the layout (the platform's D3DFVF_XYZ,
// D3DFVF_NORMAL, D3DFVF_DIFFUSE and D3DFVF_TEX1), and the largest vertex
// count that 16-bit indices address.
constexpr uint32_t kFvfPosition = 0x002, kFvfNormal = 0x010;
constexpr uint32_t kFvfColor = 0x040, kFvfTexture = 0x100;
constexpr uint32_t kMostNarrowIndexVertices = 65535;

// A material as the platform's material record holds it (diffuse, ambient,
// specular, emissive colours with alpha, then the power), with its texture.
struct XMeshMaterial
{
    float diffuse[4];
    float ambient[4];
    float specular[4];
    float emissive[4];
    float power;
    char texture[XFileLimits::kMaxTextLength + 1]; // empty: none
};

constexpr uint32_t kNoNeighbour = 0xFFFFFFFFu;

struct XMeshBuffers
{
    uint32_t fvf = 0;
    uint32_t stride = 0; // bytes of one vertex
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    bool wideIndices = false;         // more vertices than 16-bit indices address
    std::vector<uint8_t> vertices;    // vertexCount * stride bytes
    std::vector<uint32_t> indices;    // 3 per triangle
    std::vector<uint32_t> attributes; // one material index per triangle
    std::vector<uint32_t> adjacency;  // 3 per triangle, kNoNeighbour for none
    std::vector<XMeshMaterial> materials;
};

// Fills buffers from model. On false, fault (faultSize bytes, always
// terminated) names what the mesh could not hold and the byte of the mesh
// object that brought it past the bound.
bool BuildXMeshBuffers(const XFileModel& model, XMeshBuffers& buffers, char* fault,
                       size_t faultSize);
