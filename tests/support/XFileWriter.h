// A tiny writer of X files for tests: binary tokens one by one (well formed
// or deliberately not), a textured quad in both forms, and the MSZIP
// compression of a whole file (zlib's raw deflate, each chunk looking back
// into the body before it, or not), with the sizes of each chunk open to
// damage.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CXTokens
{
public:
    explicit CXTokens(const char* header = "xof 0303bin 0032") : bytes(header) {}

    CXTokens& Token(uint16_t token)
    {
        bytes.append(reinterpret_cast<const char*>(&token), 2);
        return *this;
    }
    CXTokens& Dword(uint32_t value)
    {
        bytes.append(reinterpret_cast<const char*>(&value), 4);
        return *this;
    }
    CXTokens& Raw(const std::string& raw)
    {
        bytes += raw;
        return *this;
    }
    CXTokens& Name(const std::string& name)
    {
        return Token(1).Dword(static_cast<uint32_t>(name.size())).Raw(name);
    }
    CXTokens& String(const std::string& text)
    {
        return Token(2).Dword(static_cast<uint32_t>(text.size())).Raw(text).Token(20);
    }
    CXTokens& Open() { return Token(10); }
    CXTokens& Close() { return Token(11); }
    CXTokens& Integers(const std::vector<uint32_t>& values)
    {
        Token(6).Dword(static_cast<uint32_t>(values.size()));
        for (uint32_t value : values)
            Dword(value);
        return *this;
    }
    CXTokens& Floats(const std::vector<float>& values)
    {
        Token(7).Dword(static_cast<uint32_t>(values.size()));
        for (float value : values)
        {
            uint32_t word;
            std::memcpy(&word, &value, 4);
            Dword(word);
        }
        return *this;
    }

    std::string bytes;
};

// A quad with normals, texture coordinates and one material naming texture.
inline std::string BinaryXQuad(const std::string& texture)
{
    CXTokens x;
    x.Name("Mesh").Name("quad").Open();
    x.Integers({4}).Floats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
    x.Integers({2, 3, 0, 2, 1, 3, 0, 3, 2});
    x.Name("MeshNormals").Open().Integers({1}).Floats({0, 0, -1});
    x.Integers({2, 3, 0, 0, 0, 3, 0, 0, 0}).Close();
    x.Name("MeshTextureCoords").Open().Integers({4}).Floats({0, 1, 1, 1, 1, 0, 0, 0}).Close();
    x.Name("MeshMaterialList").Open().Integers({1, 2, 0, 0});
    x.Name("Material").Open().Floats({1, 1, 1, 1, 8, 0, 0, 0, 0, 0, 0});
    x.Name("TextureFilename").Open().String(texture).Close();
    x.Close().Close().Close();
    return x.bytes;
}

inline std::string TextXQuad(const std::string& texture)
{
    return "xof 0303txt 0032\n"
           "// a quad\n"
           "Mesh quad {\n"
           " 4;\n"
           " -1.0;-1.0;0.0;, 1.0;-1.0;0.0;, 1.0;1.0;0.0;, -1.0;1.0;0.0;;\n"
           " 2;\n"
           " 3;0,2,1;, 3;0,3,2;;\n"
           " MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
           " MeshTextureCoords { 4; 0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;; }\n"
           " MeshMaterialList {\n"
           "  1; 2; 0, 0;;\n"
           "  Material red {\n"
           "   1.0;1.0;1.0;1.0;; 8.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;\n"
           "   TextureFilename { \"" +
           texture +
           "\"; }\n"
           "  }\n"
           " }\n"
           "}\n";
}

struct XChunk
{
    uint16_t inflatedSize;
    uint16_t compressedSize; // the "CK" signature included
    std::string data;        // "CK" and the deflate data
};

// How far back a chunk's deflate data may look: the last 32 KiB of the body
// before it (the cabinet format's MSZIP), or only into the chunk itself.
enum class XChunkHistory
{
    Body,
    None
};

// The body of file (after its header) in chunks of at most chunkSize bytes.
inline std::vector<XChunk> CompressXChunks(const std::string& file, size_t chunkSize = 32768,
                                           XChunkHistory history = XChunkHistory::Body)
{
    std::vector<XChunk> chunks;
    const std::string body = file.substr(16);
    for (size_t at = 0; at < body.size(); at += chunkSize)
    {
        const std::string part = body.substr(at, chunkSize);
        z_stream stream;
        std::memset(&stream, 0, sizeof(stream));
        deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (history == XChunkHistory::Body && at > 0)
        {
            const size_t window = at < 32768 ? at : 32768;
            deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(body.data()) + at - window,
                                 static_cast<uInt>(window));
        }
        std::string out(deflateBound(&stream, part.size()) + 16, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
        stream.avail_in = static_cast<uInt>(part.size());
        stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        chunks.push_back({static_cast<uint16_t>(part.size()), static_cast<uint16_t>(out.size() + 2),
                          "CK" + out});
    }
    return chunks;
}

// A compressed file from its header, declared inflated size and chunks.
inline std::string JoinXChunks(const std::string& file, uint32_t declaredSize,
                               const std::vector<XChunk>& chunks)
{
    std::string out = file.substr(0, 16);
    out.replace(8, 4, file.compare(8, 4, "txt ") == 0 ? "tzip" : "bzip");
    out.append(reinterpret_cast<const char*>(&declaredSize), 4);
    for (const XChunk& chunk : chunks)
    {
        out.append(reinterpret_cast<const char*>(&chunk.inflatedSize), 2);
        out.append(reinterpret_cast<const char*>(&chunk.compressedSize), 2);
        out += chunk.data;
    }
    return out;
}

inline std::string CompressXFile(const std::string& file, size_t chunkSize = 32768,
                                 XChunkHistory history = XChunkHistory::Body)
{
    return JoinXChunks(file, static_cast<uint32_t>(file.size()),
                       CompressXChunks(file, chunkSize, history));
}
