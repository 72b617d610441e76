// Generates the demo's media: the teapot and ground meshes, the relief's
// height and normal maps, and the textures the meshes' materials name.
//   mediagen TEAPOT_DATA [OUTPUT_FOLDER]
// Everything is computed from the teapot data and fixed constants, so every
// run writes the same bytes. The output folder defaults to the current one.
#include "tools/mediagen/BinaryXFile.h"
#include "tools/mediagen/DdsFile.h"
#include "tools/mediagen/Ground.h"
#include "tools/mediagen/Relief.h"
#include "tools/mediagen/Teapot.h"

#include <cstdio>

namespace
{
const char kTeapotFile[] = "t-pot.x";
const char kGroundFile[] = "map.x";
const char kHeightFile[] = "height.bmp";
const char kNormalFile[] = "normal.bmp";
const char kGroundTexture[] = "ground.dds";

struct DecalRecipe
{
    const char* file;
    DecalPalette palette;
};

// One brickwork, three stones: one per teapot material, in material order.
// The decals carry their mip chains, so that loading them is a copy.
const DecalRecipe kDecals[kTeapotMaterialCount] = {
    {"brick-red.dds", {{0.78, 0.40, 0.28}, 0.10, {0.80, 0.77, 0.70}, 0.03}},
    {"brick-slate.dds", {{0.46, 0.56, 0.70}, 0.08, {0.78, 0.78, 0.76}, 0.03}},
    {"brick-sand.dds", {{0.86, 0.74, 0.52}, 0.07, {0.70, 0.66, 0.60}, 0.03}},
};

// Diffuse colours tint the decals; alpha 1 keeps them opaque.
const MeshMaterial kTeapotMaterials[kTeapotMaterialCount] = {
    {"Body", {1.00, 0.88, 0.76, 1.0}, 24.0, {0.6, 0.6, 0.6}, {0, 0, 0}, "brick-red.dds"},
    {"Lid", {0.76, 0.86, 1.00, 1.0}, 24.0, {0.6, 0.6, 0.6}, {0, 0, 0}, "brick-slate.dds"},
    {"Spout", {0.92, 1.00, 0.80, 1.0}, 24.0, {0.6, 0.6, 0.6}, {0, 0, 0}, "brick-sand.dds"},
};

const MeshMaterial kGroundMaterial = {"Ground",  {1.0, 1.0, 1.0, 1.0}, 0.0, {0, 0, 0},
                                      {0, 0, 0}, "ground.dds"};

class COutputPath
{
public:
    explicit COutputPath(const char* folder) : folder(folder) {}

    const char* For(const char* name)
    {
        if (folder && folder[0])
            std::snprintf(path, sizeof path, "%s/%s", folder, name);
        else
            std::snprintf(path, sizeof path, "%s", name);
        return path;
    }

private:
    const char* folder;
    char path[MAX_PATH] = "";
};

HRESULT WriteMedia(const char* dataPath, const char* folder)
{
    COutputPath out(folder);

    TeapotPatches patches;
    HRESULT hr = ReadTeapotPatches(dataPath, patches);
    MeshData teapot;
    if (SUCCEEDED(hr))
        hr = BuildTeapot(patches, kTeapotMaterials, teapot);
    if (SUCCEEDED(hr))
        hr = SaveBinaryXFile(teapot, "Teapot", out.For(kTeapotFile));
    if (SUCCEEDED(hr))
        hr = SaveBinaryXFile(BuildGround(kGroundMaterial), "Ground", out.For(kGroundFile));
    if (FAILED(hr))
        return hr;

    CImage height = BuildHeightMap();
    hr = SaveBitmap(height, out.For(kHeightFile));
    if (SUCCEEDED(hr))
        hr = SaveBitmap(BuildNormalMap(height), out.For(kNormalFile));
    for (const DecalRecipe& decal : kDecals)
        if (SUCCEEDED(hr))
            hr = SaveMipmappedDds(PaintDecal(decal.palette), out.For(decal.file));
    if (SUCCEEDED(hr))
        hr = SaveMipmappedDds(PaintGround(), out.For(kGroundTexture));
    return hr;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: mediagen TEAPOT_DATA [OUTPUT_FOLDER]\n");
        return 2;
    }
    return SUCCEEDED(WriteMedia(argv[1], argc == 3 ? argv[2] : nullptr)) ? 0 : 1;
}
