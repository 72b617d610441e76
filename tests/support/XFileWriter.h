// A tiny writer of X files for tests: binary tokens one by one (well formed
// or deliberately not), a textured quad in both forms, the MSZIP
// compression of a whole file (zlib's raw deflate, each chunk looking back
// into the body before it, or not), with the sizes of each chunk open to
// damage, and our media's binary meshes rewritten with 64-bit floats or in
// the text form.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Each call appends to bytes and returns the object, so calls chain. The order of calls is not
// checked, which is what lets a test build a malformed stream. Numbers are copied as they lie in
// memory, so the words come out little-endian on a little-endian machine.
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
        // The length goes in front and no terminator follows: "quad" takes 2 + 4 + 4 = 10 bytes.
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
        // The count is that of this list, written before its values, so Integers({4}) is a list of
        // one value.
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
            // Dword would convert 0.5 to 0, so the float's bit pattern is copied instead.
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
    // Two faces, each led by its corner count: 3 with 0, 2, 1, then 3 with 0, 3, 2.
    x.Integers({2, 3, 0, 2, 1, 3, 0, 3, 2});
    x.Name("MeshNormals").Open().Integers({1}).Floats({0, 0, -1});
    x.Integers({2, 3, 0, 0, 0, 3, 0, 0, 0}).Close();
    x.Name("MeshTextureCoords").Open().Integers({4}).Floats({0, 1, 1, 1, 1, 0, 0, 0}).Close();
    x.Name("MeshMaterialList").Open().Integers({1, 2, 0, 0});
    // Four floats of face colour, the power 8, then three each of specular and emissive colour.
    x.Name("Material").Open().Floats({1, 1, 1, 1, 8, 0, 0, 0, 0, 0, 0});
    x.Name("TextureFilename").Open().String(texture).Close();
    // Closes the material, the material list and the mesh, in that order.
    x.Close().Close().Close();
    return x.bytes;
}

// The same geometry as BinaryXQuad, so a change to one belongs in the other too; only here does
// the material have a name.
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
    // Both sizes are stored apart from data and JoinXChunks writes them unchecked, so a test can
    // make them disagree with it.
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

// The tokens of a binary file as our media writer lays them out (names,
// strings, integer and float lists, braces), one by one; the rest of the
// binary form is not needed here.
struct XMediaToken
{
    uint16_t token;
    std::string text;
    std::vector<uint32_t> integers;
    std::vector<float> floats;
};

inline std::vector<XMediaToken> SplitMediaTokens(const std::string& file)
{
    std::vector<XMediaToken> tokens;
    size_t at = 16;
    auto dword = [&file, &at]()
    {
        uint32_t value;
        std::memcpy(&value, file.data() + at, 4);
        at += 4;
        return value;
    };
    while (at + 2 <= file.size())
    {
        XMediaToken token = {};
        std::memcpy(&token.token, file.data() + at, 2);
        at += 2;
        if (token.token == 1 || token.token == 2)
        {
            const uint32_t length = dword();
            token.text = file.substr(at, length);
            at += length + (token.token == 2 ? 2 : 0); // a string's separator
        }
        else if (token.token == 6)
            for (uint32_t n = dword(); n > 0; --n)
                token.integers.push_back(dword());
        else if (token.token == 7)
            for (uint32_t n = dword(); n > 0; --n)
            {
                const uint32_t word = dword();
                float value;
                std::memcpy(&value, &word, 4);
                token.floats.push_back(value);
            }
        tokens.push_back(token);
    }
    return tokens;
}

// The same file with 64-bit floats ("0064"): every float list's elements as
// doubles of the same values.
inline std::string WithDoubles(const std::string& file)
{
    CXTokens out("xof 0303bin 0064");
    for (const XMediaToken& token : SplitMediaTokens(file))
    {
        if (token.token == 1)
            out.Name(token.text);
        else if (token.token == 2)
            out.String(token.text);
        else if (token.token == 6)
            out.Integers(token.integers);
        else if (token.token == 7)
        {
            out.Token(7).Dword(static_cast<uint32_t>(token.floats.size()));
            for (float value : token.floats)
            {
                const double wide = value;
                out.Raw(std::string(reinterpret_cast<const char*>(&wide), 8));
            }
        }
        else
            out.Token(token.token);
    }
    return out.bytes;
}

// A float as the text form writes it: every digit that tells it apart, and
// a decimal point, which the platform's text reader needs to see a float.
inline std::string TextFloat(float value)
{
    char digits[32];
    std::snprintf(digits, sizeof(digits), "%.9g", value);
    std::string text = digits;
    if (text.find_first_of(".en") == std::string::npos)
        text += ".0";
    else if (text.find('.') == std::string::npos && text.find('e') != std::string::npos)
        text.insert(text.find('e'), ".0");
    return text;
}

// The same mesh in the text form, each object's values laid out by its
// template: counts, then vectors or faces each closed by ';' and separated
// by ',', each array closed by ';'.
inline std::string AsText(const std::string& file)
{
    std::string out = "xof 0303txt 0032\n";
    std::string open; // the template of the object whose values come next
    std::vector<std::string> objects;
    auto joined = [](const std::vector<std::string>& items)
    {
        std::string text;
        for (size_t i = 0; i < items.size(); ++i)
            text += items[i] + (i + 1 < items.size() ? ",\n" : ";\n");
        return items.empty() ? std::string(";\n") : text;
    };
    auto faces = [&joined](const std::vector<uint32_t>& list, size_t from)
    {
        std::vector<std::string> items;
        for (size_t at = from; at < list.size();)
        {
            std::string face = std::to_string(list[at]) + ";";
            for (uint32_t k = 0; k < list[at]; ++k)
                face += std::to_string(list[at + 1 + k]) + (k + 1 < list[at] ? "," : ";");
            items.push_back(face);
            at += 1 + list[at];
        }
        return joined(items);
    };
    auto vectors = [&joined](const std::vector<float>& list, size_t width)
    {
        std::vector<std::string> items;
        for (size_t at = 0; at + width <= list.size(); at += width)
        {
            std::string item;
            for (size_t k = 0; k < width; ++k)
                item += TextFloat(list[at + k]) + ";";
            items.push_back(item);
        }
        return joined(items);
    };
    const std::vector<XMediaToken> tokens = SplitMediaTokens(file);
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        const XMediaToken& token = tokens[i];
        switch (token.token)
        {
        case 1:
            out += token.text + " ";
            if (open.empty())
                open = token.text;
            break;
        case 10:
            out += "{\n";
            objects.push_back(open);
            open.clear();
            break;
        case 11:
            out += "}\n";
            objects.pop_back();
            break;
        case 2:
            out += "\"" + token.text + "\";\n";
            break;
        case 6:
        {
            const std::string& in = objects.back();
            if (in == "MeshMaterialList")
            {
                std::vector<std::string> items;
                for (size_t k = 2; k < token.integers.size(); ++k)
                    items.push_back(std::to_string(token.integers[k]));
                out += std::to_string(token.integers[0]) + ";\n" +
                       std::to_string(token.integers[1]) + ";\n" + joined(items) + ";\n";
            }
            else if (token.integers.size() == 1)
                out += std::to_string(token.integers[0]) + ";\n";
            else
                out += std::to_string(token.integers[0]) + ";\n" + faces(token.integers, 1);
            break;
        }
        case 7:
        {
            const std::string& in = objects.back();
            if (in == "Material")
            {
                const std::vector<float>& f = token.floats;
                out += vectors({f[0], f[1], f[2], f[3]}, 4) + TextFloat(f[4]) + ";\n" +
                       vectors({f[5], f[6], f[7]}, 3) + vectors({f[8], f[9], f[10]}, 3);
            }
            else
                out += vectors(token.floats, in == "MeshTextureCoords" ? 2 : 3);
            break;
        }
        default:
            break;
        }
    }
    return out;
}
