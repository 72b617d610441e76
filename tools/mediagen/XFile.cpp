/*
 * Writes a mesh as the nested blocks of a text X file, front to back in one pass. SaveTextXFile
 * opens the stream and the small Put helpers append to it, so the order of the calls is the layout
 * of the file. Positions and normals share one face list, which is written twice. Counts come
 * before their arrays, and the last element of an array gets a different closing mark from the
 * others.
 */
#include "tools/mediagen/XFile.h"

#include "tools/mediagen/BinaryXFile.h"

#include <cmath>
#include <cstdio>

namespace
{
// Six decimals; anything that would print as -0.000000 prints as 0.
void PutNumber(FILE* file, double value)
{
    // 5e-7 is half of the last printed decimal, so the values replaced here would have rounded to
    // zero anyway; only the sign is lost.
    if (std::fabs(value) < 5e-7)
        value = 0.0;
    std::fprintf(file, "%.6f", value);
}

// A semicolon ends each number, then a comma separates elements or a second semicolon ends the
// array: (1, 0, 0) gives "1.000000;0.000000;0.000000;," or, as the last element, ";;" at its end.
void PutVector(FILE* file, const Vec3& v, bool last)
{
    std::fputs("  ", file);
    PutNumber(file, v.x);
    std::fputc(';', file);
    PutNumber(file, v.y);
    std::fputc(';', file);
    PutNumber(file, v.z);
    std::fputs(last ? ";;\n" : ";,\n", file);
}

void PutFaces(FILE* file, const MeshData& mesh)
{
    std::fprintf(file, "  %u;\n", static_cast<unsigned>(mesh.faces.size()));
    for (size_t k = 0; k < mesh.faces.size(); ++k)
    {
        const Face& f = mesh.faces[k];
        std::fprintf(file, "  3;%u,%u,%u;%s\n", f.a, f.b, f.c,
                     k + 1 == mesh.faces.size() ? ";" : ",");
    }
}

// The caller's array must hold at least the given number of components. The extra semicolon closes
// the colour as a whole, after the one that ends its last number.
void PutColour(FILE* file, const double* rgb, int components)
{
    std::fputs("   ", file);
    for (int c = 0; c < components; ++c)
    {
        PutNumber(file, rgb[c]);
        std::fputc(';', file);
    }
    std::fputs(";\n", file);
}

} // namespace

HRESULT SaveTextXFile(const MeshData& mesh, const char* meshName, const char* path)
{
    // Checked before the file is opened, because "wb" empties an existing file; a rejected mesh
    // leaves it as it was.
    if (!MeshIsConsistent(mesh))
    {
        std::fprintf(stderr, "mediagen: inconsistent mesh for %s\n", path);
        return E_INVALIDARG;
    }
    FILE* file = std::fopen(path, "wb");
    if (!file)
    {
        std::fprintf(stderr, "mediagen: cannot create %s\n", path);
        return E_FAIL;
    }

    std::fputs("xof 0303txt 0032\n\n", file);
    std::fprintf(file, "Mesh %s {\n", meshName);
    std::fprintf(file, "  %u;\n", static_cast<unsigned>(mesh.positions.size()));
    for (size_t k = 0; k < mesh.positions.size(); ++k)
        PutVector(file, mesh.positions[k], k + 1 == mesh.positions.size());
    PutFaces(file, mesh);

    std::fputs("\n MeshNormals {\n", file);
    std::fprintf(file, "  %u;\n", static_cast<unsigned>(mesh.normals.size()));
    for (size_t k = 0; k < mesh.normals.size(); ++k)
        PutVector(file, mesh.normals[k], k + 1 == mesh.normals.size());
    // The same indices again: normal k belongs to position k, so both arrays must stay in the same
    // order.
    PutFaces(file, mesh);
    std::fputs(" }\n", file);

    std::fputs("\n MeshTextureCoords {\n", file);
    std::fprintf(file, "  %u;\n", static_cast<unsigned>(mesh.texCoords.size()));
    for (size_t k = 0; k < mesh.texCoords.size(); ++k)
    {
        std::fputs("  ", file);
        PutNumber(file, mesh.texCoords[k].u);
        std::fputc(';', file);
        PutNumber(file, mesh.texCoords[k].v);
        std::fputs(k + 1 == mesh.texCoords.size() ? ";;\n" : ";,\n", file);
    }
    std::fputs(" }\n", file);

    std::fputs("\n MeshMaterialList {\n", file);
    std::fprintf(file, "  %u;\n  %u;\n", static_cast<unsigned>(mesh.materials.size()),
                 static_cast<unsigned>(mesh.faceMaterials.size()));
    for (size_t k = 0; k < mesh.faceMaterials.size(); ++k)
        std::fprintf(file, "  %u%s\n", mesh.faceMaterials[k],
                     k + 1 == mesh.faceMaterials.size() ? ";" : ",");
    for (const MeshMaterial& material : mesh.materials)
    {
        std::fprintf(file, "\n  Material %s {\n", material.name);
        PutColour(file, material.diffuse, 4);
        std::fputs("   ", file);
        PutNumber(file, material.power);
        std::fputs(";\n", file);
        PutColour(file, material.specular, 3);
        PutColour(file, material.emissive, 3);
        if (material.textureFile[0])
            std::fprintf(file, "   TextureFilename {\n    \"%s\";\n   }\n", material.textureFile);
        std::fputs("  }\n", file);
    }
    std::fputs(" }\n}\n", file);

    // The error flag has to be read while the stream is still open. fclose flushes what is
    // buffered and can fail by itself, so both results count.
    bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed)
    {
        std::fprintf(stderr, "mediagen: cannot write %s\n", path);
        return E_FAIL;
    }
    return S_OK;
}
