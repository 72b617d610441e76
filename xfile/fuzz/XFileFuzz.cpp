// Fuzz target of the X reader: the bytes as a file, through the whole road
// of the mesh object up to what the platform is given (read, inflated when
// compressed, parsed into the model, built into the mesh's buffers), and
// the lexical check with a visitor that touches every name and string.
// Beyond not crashing, the buffers must be sound: every index below the
// vertex count, every attribute below the material count, each neighbour a
// face that names this face back, the sizes those of the counts.
#include "xfile/XFileCheck.h"
#include "xfile/XFileInflate.h"
#include "xfile/XFileMeshBuffers.h"
#include "xfile/XFileReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
class CTouchingVisitor : public IXFileVisitor
{
public:
    void OnObjectOpened(const char* templateName, size_t length, int depth) override
    {
        Touch(templateName, length);
        sum += static_cast<unsigned>(depth);
    }
    void OnObjectClosed(int depth) override { sum += static_cast<unsigned>(depth); }
    void OnString(const char* text, size_t length, int depth) override
    {
        Touch(text, length);
        sum += static_cast<unsigned>(depth);
    }
    void OnTextureFilename(const char* text, size_t length) override { Touch(text, length); }

    volatile unsigned sum = 0;

private:
    void Touch(const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            sum += static_cast<unsigned char>(text[i]);
    }
};

void Require(bool sound)
{
    if (!sound)
        std::abort();
}

void CheckBuffers(const XMeshBuffers& b)
{
    Require(b.vertexCount > 0 && b.triangleCount > 0 && !b.materials.empty());
    Require(b.vertices.size() == size_t(b.vertexCount) * b.stride);
    Require(b.indices.size() == size_t(b.triangleCount) * 3);
    Require(b.attributes.size() == b.triangleCount);
    Require(b.adjacency.size() == b.indices.size());
    Require(b.wideIndices == (b.vertexCount > kMostNarrowIndexVertices));
    for (uint32_t index : b.indices)
        Require(index < b.vertexCount);
    for (uint32_t attribute : b.attributes)
        Require(attribute < b.materials.size());
    for (size_t e = 0; e < b.adjacency.size(); ++e)
    {
        const uint32_t other = b.adjacency[e];
        if (other == kNoNeighbour)
            continue;
        Require(other < b.triangleCount && other != e / 3);
        const uint32_t self = static_cast<uint32_t>(e / 3);
        Require(b.adjacency[other * 3] == self || b.adjacency[other * 3 + 1] == self ||
                b.adjacency[other * 3 + 2] == self);
    }
    for (const XMeshMaterial& material : b.materials)
    {
        bool terminated = false;
        for (char c : material.texture)
            terminated = terminated || c == '\0';
        Require(terminated);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char fault[200];
    XFileModel model;
    XMeshBuffers buffers;
    if (ReadXFile(data, size, model, fault, sizeof(fault)) &&
        BuildXMeshBuffers(model, buffers, fault, sizeof(fault)))
        CheckBuffers(buffers);

    CTouchingVisitor visitor;
    XFileHeader header;
    if (!ReadXFileHeader(data, size, header, fault, sizeof(fault)))
        return 0;
    if (!IsCompressed(header.form))
    {
        CheckXFile(data, size, fault, sizeof(fault), &visitor);
        return 0;
    }
    size_t inflatedSize = 0;
    if (!ReadInflatedSize(data, size, inflatedSize, fault, sizeof(fault)))
        return 0;
    std::vector<uint8_t> inflated(inflatedSize);
    if (InflateXFile(data, size, inflated.data(), inflated.size(), fault, sizeof(fault)))
        CheckXFile(inflated.data(), inflated.size(), fault, sizeof(fault), &visitor);
    return 0;
}
