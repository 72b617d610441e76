/*
 * Turns a mesh into the token stream of a binary X file and writes it to disk. SaveBinaryXFile has
 * MeshIsConsistent check the mesh, then WriteMesh walks it and appends tokens to a CTokenWriter,
 * whose byte vector is the state they share. The path is opened after the stream is complete, so a
 * rejected mesh leaves an existing file there untouched. Nesting rests on call order alone: each
 * Open needs its Close, and the writer does not check this.
 */
#include "tools/mediagen/BinaryXFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Token numbers of the binary X format.
constexpr uint16_t kTokenName = 1;
constexpr uint16_t kTokenString = 2;
constexpr uint16_t kTokenIntegerList = 6;
constexpr uint16_t kTokenFloatList = 7;
constexpr uint16_t kTokenOpenBrace = 10;
constexpr uint16_t kTokenCloseBrace = 11;
constexpr uint16_t kTokenSemicolon = 20;

// The file is built in memory and written in one go.
class CTokenWriter
{
public:
    // The bytes go out in the machine's own order, which is little-endian on Windows, as the
    // format needs.
    void Word(uint16_t value) { Raw(&value, sizeof value); }
    void Dword(uint32_t value) { Raw(&value, sizeof value); }

    void Name(const char* name)
    {
        // The length goes before the characters and leaves out the terminating zero, which is not
        // written either. A null name is not allowed, as strlen reads it.
        Word(kTokenName);
        Dword(static_cast<uint32_t>(std::strlen(name)));
        Raw(name, std::strlen(name));
    }

    // A string member ends with its separator, as in the text form.
    void String(const char* text)
    {
        Word(kTokenString);
        Dword(static_cast<uint32_t>(std::strlen(text)));
        Raw(text, std::strlen(text));
        Word(kTokenSemicolon);
    }

    // Writes the token, the number of values, then the values: {5} becomes 06 00, 01 00 00 00, 05
    // 00 00 00.
    void Integers(const std::vector<uint32_t>& values)
    {
        Word(kTokenIntegerList);
        Dword(static_cast<uint32_t>(values.size()));
        for (uint32_t value : values)
            Dword(value);
    }

    void Floats(const std::vector<float>& values)
    {
        Word(kTokenFloatList);
        // Counts single numbers, not vectors: two positions give 6.
        Dword(static_cast<uint32_t>(values.size()));
        for (float value : values)
            Raw(&value, sizeof value);
    }

    // "Template name {" with the instance's own name, if any.
    void Open(const char* templateName, const char* objectName)
    {
        // The template name must come first; a null or empty objectName adds no second name token,
        // and the object stays anonymous.
        Name(templateName);
        if (objectName && objectName[0])
            Name(objectName);
        Word(kTokenOpenBrace);
    }

    void Close() { Word(kTokenCloseBrace); }

    const std::vector<unsigned char>& Bytes() const { return bytes; }

private:
    void Raw(const void* data, size_t size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }

    std::vector<unsigned char> bytes;
};

// Flattens the faces to their count followed by the corner count 3 and the indices of each. One
// face (0, 1, 2) gives {1, 3, 0, 1, 2}.
std::vector<uint32_t> FaceList(const MeshData& mesh)
{
    std::vector<uint32_t> list = {static_cast<uint32_t>(mesh.faces.size())};
    for (const Face& f : mesh.faces)
        list.insert(list.end(), {3u, f.a, f.b, f.c});
    return list;
}

// Has no leading count, unlike FaceList: a count is an integer and cannot go in a float list, so
// WriteMesh writes it just before.
std::vector<float> VectorList(const std::vector<Vec3>& vectors)
{
    std::vector<float> list;
    for (const Vec3& v : vectors)
        list.insert(list.end(),
                    {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)});
    return list;
}

// Needs a mesh that passed MeshIsConsistent: vertexCount is written for the normals and texture
// coordinates too, without looking at their own sizes.
void WriteMesh(CTokenWriter& out, const MeshData& mesh, const char* meshName)
{
    const std::vector<uint32_t> faces = FaceList(mesh);
    const uint32_t vertexCount = static_cast<uint32_t>(mesh.positions.size());

    out.Open("Mesh", meshName);
    out.Integers({vertexCount});
    out.Floats(VectorList(mesh.positions));
    out.Integers(faces);

    // Opened before the mesh is closed, which makes it a child of the mesh. The face list serves
    // again because normal i belongs to position i.
    out.Open("MeshNormals", nullptr);
    out.Integers({vertexCount});
    out.Floats(VectorList(mesh.normals));
    out.Integers(faces);
    out.Close();

    out.Open("MeshTextureCoords", nullptr);
    out.Integers({vertexCount});
    std::vector<float> coordinates;
    for (const Vec2& t : mesh.texCoords)
        coordinates.insert(coordinates.end(), {static_cast<float>(t.u), static_cast<float>(t.v)});
    out.Floats(coordinates);
    out.Close();

    out.Open("MeshMaterialList", nullptr);
    // Material count, face count, then a material number per face: two materials over three faces
    // may give {2, 3, 0, 1, 1}.
    std::vector<uint32_t> list = {static_cast<uint32_t>(mesh.materials.size()),
                                  static_cast<uint32_t>(mesh.faceMaterials.size())};
    list.insert(list.end(), mesh.faceMaterials.begin(), mesh.faceMaterials.end());
    out.Integers(list);
    for (const MeshMaterial& material : mesh.materials)
    {
        out.Open("Material", material.name);
        // Eleven floats in the order of the Material template: four diffuse, the power, three
        // specular, three emissive. They carry no labels, so the order alone tells a reader which
        // is which.
        std::vector<float> values;
        for (double c : material.diffuse)
            values.push_back(static_cast<float>(c));
        values.push_back(static_cast<float>(material.power));
        for (double c : material.specular)
            values.push_back(static_cast<float>(c));
        for (double c : material.emissive)
            values.push_back(static_cast<float>(c));
        out.Floats(values);
        // An empty file name leaves the child object out, for a material without a texture.
        if (material.textureFile[0])
        {
            out.Open("TextureFilename", nullptr);
            out.String(material.textureFile);
            out.Close();
        }
        out.Close();
    }
    // Ends MeshMaterialList; the Close after it ends the mesh itself.
    out.Close();
    out.Close();
}
} // namespace

bool MeshIsConsistent(const MeshData& mesh)
{
    const size_t vertices = mesh.positions.size();
    // The sizes are compared before the loops, and an empty mesh or one without materials is
    // refused. Indices count from 0, so one equal to the vertex count is already out of range.
    if (vertices == 0 || mesh.normals.size() != vertices || mesh.texCoords.size() != vertices ||
        mesh.faces.empty() || mesh.faceMaterials.size() != mesh.faces.size() ||
        mesh.materials.empty())
        return false;
    for (const Face& f : mesh.faces)
        if (f.a >= vertices || f.b >= vertices || f.c >= vertices)
            return false;
    for (uint32_t material : mesh.faceMaterials)
        if (material >= mesh.materials.size())
            return false;
    return true;
}

HRESULT SaveBinaryXFile(const MeshData& mesh, const char* meshName, const char* path)
{
    if (!MeshIsConsistent(mesh))
    {
        std::fprintf(stderr, "mediagen: inconsistent mesh for %s\n", path);
        return E_INVALIDARG;
    }
    CTokenWriter out;
    WriteMesh(out, mesh, meshName);

    FILE* file = std::fopen(path, "wb");
    if (!file)
    {
        std::fprintf(stderr, "mediagen: cannot create %s\n", path);
        return E_FAIL;
    }
    static const char kHeader[] = "xof 0303bin 0032";
    // The minus one drops the string's terminating zero; the first token has to follow the 16
    // header characters directly.
    std::fwrite(kHeader, 1, sizeof kHeader - 1, file);
    std::fwrite(out.Bytes().data(), 1, out.Bytes().size(), file);
    // The error flag is sticky, so one test covers both writes, but it must be read before fclose
    // ends the stream. fclose is tested as well, since buffered bytes may fail only when flushed
    // there.
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed)
    {
        std::fprintf(stderr, "mediagen: cannot write %s\n", path);
        return E_FAIL;
    }
    return S_OK;
}
