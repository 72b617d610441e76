// Fuzz target of the X reader: the bytes as a file, through the whole road
// of the mesh object up to what the platform is given (read, inflated when
// compressed, parsed into the model, built into the mesh's buffers), and
// the lexical check with a visitor that touches every name and string.
// Beyond not crashing, the buffers must be sound: every index below the
// vertex count, every attribute below the material count, each neighbour a
// face that names this face back, the sizes those of the counts. The
// lexical check's verdict is judged too: each refusal names a byte of what
// was read (the file, or the inflated bytes); an accepted binary file is
// walked again, token by token, by the harness's own walk, every length and
// count inside the data and the braces balanced; and a file the tests'
// writer makes from the fuzzer's bytes, plain and compressed, is accepted
// and inflates back to itself.
#include "xfile/XFileCheck.h"
#include "xfile/XFileInflate.h"
#include "xfile/XFileMeshBuffers.h"
#include "xfile/XFileReader.h"
#include "tests/support/ExactCopy.h"
#include "tests/support/FuzzVerdict.h"
#include "tests/support/XFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

void RequireSound(bool sound)
{
    if (!sound)
        std::abort();
}

void CheckBuffers(const XMeshBuffers& b)
{
    RequireSound(b.vertexCount > 0 && b.triangleCount > 0 && !b.materials.empty());
    RequireSound(b.vertices.size() == size_t(b.vertexCount) * b.stride);
    RequireSound(b.indices.size() == size_t(b.triangleCount) * 3);
    RequireSound(b.attributes.size() == b.triangleCount);
    RequireSound(b.adjacency.size() == b.indices.size());
    RequireSound(b.wideIndices == (b.vertexCount > kMostNarrowIndexVertices));
    for (uint32_t index : b.indices)
        RequireSound(index < b.vertexCount);
    for (uint32_t attribute : b.attributes)
        RequireSound(attribute < b.materials.size());
    for (size_t e = 0; e < b.adjacency.size(); ++e)
    {
        const uint32_t other = b.adjacency[e];
        if (other == kNoNeighbour)
            continue;
        RequireSound(other < b.triangleCount && other != e / 3);
        const uint32_t self = static_cast<uint32_t>(e / 3);
        RequireSound(b.adjacency[other * 3] == self || b.adjacency[other * 3 + 1] == self ||
                b.adjacency[other * 3 + 2] == self);
    }
    for (const XMeshMaterial& material : b.materials)
    {
        bool terminated = false;
        for (char c : material.texture)
            terminated = terminated || c == '\0';
        RequireSound(terminated);
    }
}

uint32_t DwordAt(const uint8_t* data, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, data + at, 4);
    return value;
}

// The harness's own walk of an accepted binary file: every token's record,
// every name's and string's length, every list's count times its element
// size inside the data; the braces balanced and never closed below zero.
void WalkBinary(const uint8_t* data, size_t size, uint64_t floatBytes)
{
    size_t at = 16;
    long depth = 0;
    while (at < size)
    {
        Require(size - at >= 2, "an accepted token cut off");
        const uint16_t token = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
        at += 2;
        uint64_t record = 0;
        if (token == 1 || token == 2 || token == 6 || token == 7)
        {
            Require(size - at >= 4, "an accepted length cut off");
            const uint64_t count = DwordAt(data, at);
            const uint64_t element = token == 6 ? 4 : token == 7 ? floatBytes : 1;
            record = 4 + count * element + (token == 2 ? 2 : 0);
        }
        else if (token == 3)
            record = 4;
        else if (token == 5)
            record = 16;
        else if (token == 10)
            ++depth;
        else if (token == 11)
            Require(--depth >= 0, "an accepted closing brace without its opening brace");
        Require(record <= size - at, "an accepted token whose record runs past the end");
        at += static_cast<size_t>(record);
    }
    Require(depth == 0, "an accepted file with an object still open");
}

void Judge(bool accepted, const char* fault, const uint8_t* data, size_t size)
{
    if (!accepted)
    {
        RequireFaultInside(fault, size);
        return;
    }
    if (std::memcmp(data + 8, "bin ", 4) == 0)
        WalkBinary(data, size, std::memcmp(data + 12, "0064", 4) == 0 ? 8 : 4);
}

// Objects nested a few deep, with names, strings and lists of lengths and
// counts from the fuzzer's bytes, as the tests' writer lays them out.
std::string WrittenFile(const uint8_t* data, size_t size)
{
    size_t at = 0;
    auto next = [&]() -> uint32_t { return at < size ? data[at++] : 0; };
    CXTokens x(next() & 1 ? "xof 0303bin 0064" : "xof 0303bin 0032");
    int depth = 0;
    const uint32_t steps = next() % 24;
    for (uint32_t s = 0; s < steps; ++s)
    {
        const uint32_t kind = next() % 6;
        const std::string text(next() % 260, static_cast<char>('a' + next() % 26));
        if (kind == 0 && depth < 8)
            x.Name(text.empty() ? "F" : text).Open(), ++depth;
        else if (kind == 1 && depth > 0)
            x.Close(), --depth;
        else if (kind == 2)
            x.String(text);
        else if (kind == 3)
            x.Integers(std::vector<uint32_t>(next() % 16, next()));
        else if (kind == 4)
            x.Token(7).Dword(next() % 8);
        else
            x.Token(3).Dword(next());
        if (kind == 4)
        {
            const bool doubles = x.bytes[12] == '0' && x.bytes[13] == '0' && x.bytes[14] == '6';
            const uint32_t count =
                DwordAt(reinterpret_cast<const uint8_t*>(x.bytes.data()), x.bytes.size() - 4);
            x.Raw(std::string(count * (doubles ? 8 : 4), '\0'));
        }
    }
    for (; depth > 0; --depth)
        x.Close();
    return x.bytes;
}

void RunWritten(const uint8_t* data, size_t size)
{
    const std::string file = WrittenFile(data, size);
    char fault[160];
    const CExactCopy plain(file);
    Require(CheckXFile(plain.Data(), plain.Size(), fault, sizeof(fault)),
            "a well-formed X file refused", fault);
    // Compressing costs far more than reading (a deflate stream a chunk):
    // a share of those.
    if (!OneIn(16, data + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0))
        return;
    const CExactCopy compressed(CompressXFile(file, 512 + (size * 37) % 4096));
    std::vector<uint8_t> inflated(file.size());
    Require(InflateXFile(compressed.Data(), compressed.Size(), inflated.data(), inflated.size(),
                         fault, sizeof(fault)),
            "a well-formed compressed X file refused", fault);
    Require(std::memcmp(inflated.data(), "xof 0303bin ", 12) == 0 &&
                std::memcmp(inflated.data() + 12, file.data() + 12, file.size() - 12) == 0,
            "a compressed X file inflated to other bytes");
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

    if (OneIn(16, data, size))
        RunWritten(data, size);
    CTouchingVisitor visitor;
    XFileHeader header;
    if (!ReadXFileHeader(data, size, header, fault, sizeof(fault)))
    {
        RequireFaultInside(fault, size);
        return 0;
    }
    if (!IsCompressed(header.form))
    {
        Judge(CheckXFile(data, size, fault, sizeof(fault), &visitor), fault, data, size);
        return 0;
    }
    size_t inflatedSize = 0;
    if (!ReadInflatedSize(data, size, inflatedSize, fault, sizeof(fault)))
    {
        RequireFaultInside(fault, size);
        return 0;
    }
    std::vector<uint8_t> inflated(inflatedSize);
    if (!InflateXFile(data, size, inflated.data(), inflated.size(), fault, sizeof(fault)))
    {
        RequireFaultInside(fault, size);
        return 0;
    }
    Judge(CheckXFile(inflated.data(), inflated.size(), fault, sizeof(fault), &visitor), fault,
          inflated.data(), inflated.size());
    return 0;
}
