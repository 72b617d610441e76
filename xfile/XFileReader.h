// Our reader of X files: the whole file (text, binary with 32- or 64-bit
// floats, compressed) into a model of what the program uses of it, the
// frames with their transforms and the meshes with their positions, faces,
// normals, texture coordinates, vertex colours and materials.
//
// Template definitions in the file are read as declarations only, within
// the bounds of XFileLimits.h; a file's own template may not take the name
// or the GUID of a standard template the reader reads with another of the
// two. Objects of templates the reader does not use (VertexDuplicationIndices,
// FVFData, DeclData, skin weights, animations, an exporter's own) are
// stepped over by their structure. A reference "{ name }" or "{ <guid> }"
// is resolved once, against the objects before it: one to an object still
// open (itself, or an object it lies in) or to none is refused, as is one
// in a material list to anything but a Material. Every count is checked
// against what is left of the file before anything is made for it, and the
// work is linear in the file (a budget per byte), nothing recursing deeper
// than kMaxNesting.
// Plain C++ with no platform headers.
#pragma once

#include "xfile/XFileLimits.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct XFileMaterial
{
    float diffuse[4] = {}; // the face colour, alpha included
    float power = 0.0f;
    float specular[3] = {};
    float emissive[3] = {};
    // The TextureFilename's string, empty where the material names none.
    char texture[XFileLimits::kMaxTextLength + 1] = {};
};

constexpr uint32_t kNoFrame = 0xFFFFFFFFu;

struct XFileFrame
{
    uint32_t parent = kNoFrame;
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // row-vector
};

struct XFileMesh
{
    uint32_t frame = kNoFrame;    // the frame it lies in
    size_t at = 0;                // the byte its object begins at
    std::vector<float> positions; // 3 per vertex
    // The faces cut into fans: 3 vertex indices per triangle, and the face
    // each triangle comes from.
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> triangleFaces;
    std::vector<uint32_t> faceCorners; // corners of each face
    bool hasNormals = false;
    std::vector<float> normals;          // 3 per normal
    std::vector<uint32_t> normalCorners; // 3 normal indices per triangle
    bool hasTextureCoords = false;
    std::vector<float> textureCoords; // 2 per vertex
    bool hasColors = false;
    std::vector<float> colors; // 4 per vertex (r, g, b, a); 1 where not listed
    bool hasMaterialList = false;
    std::vector<uint32_t> faceMaterials; // one per face
    std::vector<XFileMaterial> materials;

    uint32_t VertexCount() const { return static_cast<uint32_t>(positions.size() / 3); }
    uint32_t FaceCount() const { return static_cast<uint32_t>(faceCorners.size()); }
};

struct XFileModel
{
    std::vector<XFileFrame> frames;
    std::vector<XFileMesh> meshes;
};

// Reads the size bytes at data, an X file of any form (a compressed one is
// inflated into a block of its own), into model. On false, fault (faultSize
// bytes, always terminated) names the first fault with its byte; the bytes
// of a fault found in an inflated file are those of the inflated file, and
// the text then begins "in its inflated bytes, ".
bool ReadXFile(const void* data, size_t size, XFileModel& model, char* fault, size_t faultSize);
