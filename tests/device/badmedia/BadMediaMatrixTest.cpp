// The bad-media matrix: every file the program opens, each missing, empty,
// cut short, garbage, a file of another kind or a folder of that name; the
// X files also as well-formed files of another shape; and the program started
// where its media are not, or from a read-only folder. Each case is one start
// of the whole program in a copy of the run folder of its own, so the cases
// run in parallel; each names the boxes it must see, with their texts, and
// what must run afterwards. None may crash or hang.
#include "tests/device/badmedia/BadMediaRun.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ostream>

#include "tests/support/TestDevice.h"

#include <d3dx9.h>

namespace
{
enum class Outcome
{
    Ends,              // Create fails after its boxes; the close ran
    RunsWithoutEffect, // frames without the teapot
    Runs,              // frames with everything, or all the file offers
};

// A box as the user sees it. The text is written out whole; only where the
// middle of a text names a fault the effect check found (its own words, told
// by the checker's tests) are its beginning and its end given instead. In
// either, "%FOLDER%" stands for the folder the program was started in.
struct ExpectedBox
{
    std::string title;
    std::string text; // the whole text, or its beginning
    unsigned type = 0;
    bool wholeText = true;
    std::string ending; // when not whole: how the text ends
};

ExpectedBox Box(const char* title, const std::string& text, unsigned type)
{
    ExpectedBox box;
    box.title = title;
    box.text = text;
    box.type = type;
    return box;
}

struct MediaCase
{
    std::string name;
    std::function<void(const std::string& folder)> prepare;
    // The folder the program starts in, from the prepared copy; the copy itself if empty.
    std::function<std::string(const std::string& folder)> startIn;
    std::vector<ExpectedBox> boxes;
    Outcome outcome;
    std::vector<bool> teapotTextures; // expected per material when it runs
    std::vector<bool> groundTextures;
};

void PrintTo(const MediaCase& entry, std::ostream* out)
{
    *out << entry.name;
}

const std::vector<bool> kAllTeapotTextures = {true, true, true};
const std::vector<bool> kGroundTexture = {true};

// The boxes of the shell: titled with the window's caption, an error icon for
// a fatal message, a warning icon for the offer of the reference device.
const ExpectedBox kMediaMissingBox =
    Box("main", "Could not load required media.\n\nThis sample will now exit.", MB_ICONERROR);
const ExpectedBox kMeshMalformedBox = Box(
    "main",
    "Could not load required media.\nA mesh file holds faces that name vertices\nor materials it "
    "does not have.\n\nThis sample will now exit.",
    MB_ICONERROR);
const ExpectedBox kMeshDamagedBox =
    Box("main",
        "Could not load required media.\nA mesh file is damaged, or is not\nan X file.\n\nThis "
        "sample will now exit.",
        MB_ICONERROR);
const ExpectedBox kGenericFallbackBox =
    Box("main",
        "Generic application error. Enable\ndebug output for detailed information.\n\nSwitching to "
        "the reference rasterizer,\na software device that implements the entire\nDirect3D feature "
        "set, but runs very slowly.",
        MB_ICONWARNING);
const ExpectedBox kGenericFatalBox =
    Box("main",
        "Generic application error. Enable\ndebug output for detailed information.\n\nThis sample "
        "will now exit.",
        MB_ICONERROR);

// A load failure whose code has no text of its own: first the offer of the
// reference device, then, as that fails alike, the fatal message.
std::vector<ExpectedBox> GenericFailure()
{
    return {kGenericFallbackBox, kGenericFatalBox};
}

std::vector<ExpectedBox> MissingMedia()
{
    return {kMediaMissingBox};
}

// The demo's box for an effect file it cannot use: titled "ERROR", the single
// button OK, the file named with the cause, and what happens next.
ExpectedBox EffectBox(const std::string& cause)
{
    return Box("ERROR",
               "The effect file \"hlsl.fx\" could not be loaded:\n" + cause +
                   "\n\nThe scene is drawn without the teapot.",
               MB_OK);
}

const char kNotACompiledEffect[] = "it is not a compiled effect (it does not start with\nthe tag "
                                   "0xFEFF0901 that the packer writes).";

ExpectedBox DamagedEffectBox()
{
    ExpectedBox box =
        Box("ERROR",
            "The effect file \"hlsl.fx\" could not be loaded:\nit is a damaged compiled effect:\n",
            MB_OK);
    box.wholeText = false;
    box.ending = ".\n\nThe scene is drawn without the teapot.";
    return box;
}

std::string Garbage(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t seed = 2026;
    for (char& byte : bytes)
    {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 16);
    }
    return bytes;
}

std::string RunFile(const char* name)
{
    return ReadWholeFile(std::string(PARALLAX_RUN_DIR) + "/" + name);
}

// ---- the damages -------------------------------------------------------------

struct Damage
{
    const char* name;
    std::function<void(const std::string& path, const char* file)> apply;
};

// A file of another kind under the name: a mesh for a texture (D3DX knows
// an image by its content, not by its name), a bitmap for a mesh or the effect.
std::string OtherKind(const char* file)
{
    const std::string name = file;
    const std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : "";
    return RunFile(extension == ".bmp" || extension == ".dds" ? "map.x" : "normal.bmp");
}

const Damage kDamages[] = {
    {"Missing", [](const std::string& path, const char*) { DeleteFileA(path.c_str()); }},
    {"Empty", [](const std::string& path, const char*) { WriteWholeFile(path, ""); }},
    {"Truncated",
     [](const std::string& path, const char*)
     {
         const std::string bytes = ReadWholeFile(path);
         WriteWholeFile(path, bytes.substr(0, bytes.size() / 2));
     }},
    {"Garbage", [](const std::string& path, const char*) { WriteWholeFile(path, Garbage(4000)); }},
    {"OtherKind",
     [](const std::string& path, const char* file) { WriteWholeFile(path, OtherKind(file)); }},
    {"Folder",
     [](const std::string& path, const char*)
     {
         DeleteFileA(path.c_str());
         CreateDirectoryA(path.c_str(), nullptr);
     }},
};

// ---- the files -----------------------------------------------------------------

enum class Role
{
    Effect,          // hlsl.fx: the ERROR box, the scene without the teapot
    SceneTexture,    // height.bmp, normal.bmp: opened by bare name, a load failure
    Mesh,            // t-pot.x, map.x: found through the media search, a load failure
    MaterialTexture, // named by a material: that subset goes untextured
};

struct MediaFile
{
    const char* file;
    const char* caseName;
    Role role;
    int teapotMaterial; // the material naming it, or -1
    int groundMaterial;
};

const MediaFile kFiles[] = {
    {"hlsl.fx", "Effect", Role::Effect, -1, -1},
    {"height.bmp", "HeightMap", Role::SceneTexture, -1, -1},
    {"normal.bmp", "NormalMap", Role::SceneTexture, -1, -1},
    {"t-pot.x", "Teapot", Role::Mesh, -1, -1},
    {"map.x", "Ground", Role::Mesh, -1, -1},
    {"ground.dds", "GroundTexture", Role::MaterialTexture, -1, 0},
    {"brick-red.dds", "TeapotBodyTexture", Role::MaterialTexture, 0, -1},
    {"brick-slate.dds", "TeapotLidTexture", Role::MaterialTexture, 1, -1},
    {"brick-sand.dds", "TeapotSpoutTexture", Role::MaterialTexture, 2, -1},
};

// What the effect's box says of each damage.
ExpectedBox EffectBoxFor(const std::string& damage)
{
    if (damage == "Missing")
        return EffectBox("there is no such file in the folder\n%FOLDER%.");
    if (damage == "Empty")
        return EffectBox("it is empty.");
    if (damage == "Folder")
        return EffectBox("it is a folder, not a file.");
    if (damage == "Truncated")
        return DamagedEffectBox();
    // The garbage, and a bitmap under the effect's name.
    return EffectBox(kNotACompiledEffect);
}

MediaCase DamagedCase(const MediaFile& file, const Damage& damage)
{
    MediaCase entry;
    entry.name = std::string(file.caseName) + damage.name;
    const std::string fileName = file.file;
    auto apply = damage.apply;
    entry.prepare = [fileName, apply](const std::string& folder)
    { apply(folder + "\\" + fileName, fileName.c_str()); };
    entry.teapotTextures = kAllTeapotTextures;
    entry.groundTextures = kGroundTexture;
    const std::string damageName = damage.name;
    switch (file.role)
    {
    case Role::Effect:
        entry.boxes = {EffectBoxFor(damageName)};
        entry.outcome = Outcome::RunsWithoutEffect;
        break;
    case Role::SceneTexture:
        entry.boxes = GenericFailure();
        entry.outcome = Outcome::Ends;
        break;
    case Role::Mesh:
        // A mesh found nowhere (a folder cannot be opened as a file either)
        // is missing media, and one our reader refuses a damaged mesh: no
        // other device can help with either.
        entry.boxes = damageName == "Missing" || damageName == "Folder"
                          ? MissingMedia()
                          : std::vector<ExpectedBox>{kMeshDamagedBox};
        entry.outcome = Outcome::Ends;
        break;
    case Role::MaterialTexture:
        entry.outcome = Outcome::Runs;
        if (file.teapotMaterial >= 0)
            entry.teapotTextures[file.teapotMaterial] = false;
        if (file.groundMaterial >= 0)
            entry.groundTextures[file.groundMaterial] = false;
        break;
    }
    return entry;
}

// ---- X files of other shapes -------------------------------------------------------

// A textured quad; %MATERIALS% is replaced by its material list, %NORMALS% by
// its normals.
const char kQuad[] = R"(xof 0303txt 0032
Mesh quad {
 4;
 -1.0;-1.0;0.0;, 1.0;-1.0;0.0;, 1.0;1.0;0.0;, -1.0;1.0;0.0;;
 2;
 3;0,2,1;, 3;0,3,2;;
%NORMALS%
 MeshTextureCoords {
  4;
  0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;;
 }
%MATERIALS%
}
)";

const char kQuadNormals[] = R"( MeshNormals {
  1;
  0.0;0.0;-1.0;;
  2;
  3;0,0,0;, 3;0,0,0;;
 })";

std::string MaterialList(const std::string& texture)
{
    std::string list = " MeshMaterialList {\n  1;\n  2;\n  0, 0;;\n  Material {\n"
                       "   1.0;1.0;1.0;1.0;;\n   8.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n";
    if (!texture.empty())
        list += "   TextureFilename { \"" + texture + "\"; }\n";
    return list + "  }\n }";
}

std::string Quad(bool normals, const std::string& materials)
{
    std::string text = kQuad;
    text.replace(text.find("%NORMALS%"), 9, normals ? kQuadNormals : "");
    text.replace(text.find("%MATERIALS%"), 11, materials);
    return text;
}

// Two quads as two Mesh objects: what exporters write for a model of parts.
std::string TwoQuads(const std::string& texture)
{
    std::string text = Quad(true, MaterialList(texture));
    std::string second = text.substr(text.find("Mesh quad {"));
    second.replace(second.find("quad"), 4, "other");
    return text + second;
}

// The same textured quad in the binary X form: tokens instead of text.
class CBinaryX
{
public:
    CBinaryX() : bytes("xof 0303bin 0032") {}
    void Name(const std::string& name)
    {
        Token(1);
        Word(static_cast<uint32_t>(name.size()));
        bytes += name;
    }
    void Open() { Token(10); }
    void Close() { Token(11); }
    void Integers(const std::vector<uint32_t>& values)
    {
        Token(6);
        Word(static_cast<uint32_t>(values.size()));
        for (uint32_t value : values)
            Word(value);
    }
    void Floats(const std::vector<float>& values)
    {
        Token(7);
        Word(static_cast<uint32_t>(values.size()));
        for (float value : values)
        {
            uint32_t word;
            std::memcpy(&word, &value, 4);
            Word(word);
        }
    }
    void String(const std::string& text)
    {
        Token(2);
        Word(static_cast<uint32_t>(text.size()));
        bytes += text;
        Token(20); // the semicolon that ends it
    }
    std::string bytes;

private:
    void Token(uint16_t token) { bytes.append(reinterpret_cast<const char*>(&token), 2); }
    void Word(uint32_t value) { bytes.append(reinterpret_cast<const char*>(&value), 4); }
};

std::string BinaryQuad(const std::string& texture)
{
    CBinaryX x;
    x.Name("Mesh");
    x.Name("quad");
    x.Open();
    x.Integers({4});
    x.Floats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
    x.Integers({2, 3, 0, 2, 1, 3, 0, 3, 2});
    x.Name("MeshNormals");
    x.Open();
    x.Integers({1});
    x.Floats({0, 0, -1});
    x.Integers({2, 3, 0, 0, 0, 3, 0, 0, 0});
    x.Close();
    x.Name("MeshTextureCoords");
    x.Open();
    x.Integers({4});
    x.Floats({0, 1, 1, 1, 1, 0, 0, 0});
    x.Close();
    x.Name("MeshMaterialList");
    x.Open();
    x.Integers({1, 2, 0, 0});
    x.Name("Material");
    x.Open();
    x.Floats({1, 1, 1, 1, 8, 0, 0, 0, 0, 0, 0});
    x.Name("TextureFilename");
    x.Open();
    x.String(texture);
    x.Close();
    x.Close();
    x.Close();
    x.Close();
    return x.bytes;
}

// The binary form compressed: MSZIP chunks, here one chunk holding one
// stored (uncompressed) deflate block.
std::string CompressedQuad(const std::string& texture)
{
    const std::string body = BinaryQuad(texture).substr(16);
    std::string file = "xof 0303bzip0032";
    auto word = [&file](uint32_t value, int size)
    { file.append(reinterpret_cast<const char*>(&value), static_cast<size_t>(size)); };
    word(static_cast<uint32_t>(16 + body.size()), 4);
    word(static_cast<uint32_t>(body.size()), 2);
    word(static_cast<uint32_t>(2 + 5 + body.size()), 2);
    file += "CK";
    file += '\x01'; // the final block, stored
    word(static_cast<uint32_t>(body.size()), 2);
    word(static_cast<uint32_t>(~body.size()) & 0xFFFF, 2);
    return file + body;
}

std::string ForwardSlashes(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

struct Shape
{
    const char* name;
    // The file's text, given the texture the mesh normally names and the
    // case's folder.
    std::function<std::string(const std::string& texture, const std::string& folder)> text;
    bool refused;     // as a malformed mesh, fatal
    bool hasMaterial; // materials of their own, textured unless textureLoads is false
    bool textureLoads;
    int materials = 1; // with hasMaterial
};

const Shape kShapes[] = {
    // Our reader merges the meshes, each with its material, as one mesh.
    {"SeveralMeshes",
     [](const std::string& texture, const std::string&) { return TwoQuads(texture); }, false, true,
     true, 2},
    {"NoNormals",
     [](const std::string& texture, const std::string&)
     { return Quad(false, MaterialList(texture)); },
     false, true, true},
    // D3DX gives a mesh without materials one default material, untextured.
    {"NoMaterials", [](const std::string&, const std::string&) { return Quad(true, ""); }, false,
     true, false},
    {"MaterialWithoutTexture",
     [](const std::string&, const std::string&) { return Quad(true, MaterialList("")); }, false,
     true, false},
    {"TextureByAbsolutePath",
     [](const std::string& texture, const std::string& folder)
     {
         // Only the absolute path leads to it: the bare name is nowhere.
         const std::string elsewhere = folder + "\\textures";
         CreateDirectoryA(elsewhere.c_str(), nullptr);
         MoveFileA((folder + "\\" + texture).c_str(), (elsewhere + "\\" + texture).c_str());
         return Quad(true, MaterialList(ForwardSlashes(elsewhere + "\\" + texture)));
     },
     false, true, true},
    {"BinaryForm",
     [](const std::string& texture, const std::string&) { return BinaryQuad(texture); }, false,
     true, true},
    {"CompressedForm",
     [](const std::string& texture, const std::string&) { return CompressedQuad(texture); }, false,
     true, true},
};

MediaCase ShapeCase(const char* file, const char* caseName, const char* texture, const Shape& shape)
{
    MediaCase entry;
    entry.name = std::string(caseName) + shape.name;
    const std::string fileName = file, textureName = texture;
    auto text = shape.text;
    entry.prepare = [fileName, textureName, text](const std::string& folder)
    { WriteWholeFile(folder + "\\" + fileName, text(textureName, folder)); };
    entry.teapotTextures = kAllTeapotTextures;
    entry.groundTextures = kGroundTexture;
    std::vector<bool>& textures =
        fileName == "t-pot.x" ? entry.teapotTextures : entry.groundTextures;
    if (shape.refused)
    {
        entry.boxes = {kMeshMalformedBox};
        entry.outcome = Outcome::Ends;
        return entry;
    }
    entry.outcome = Outcome::Runs;
    textures.clear();
    if (shape.hasMaterial)
        textures.assign(shape.materials, shape.textureLoads);
    return entry;
}

// ---- where the program starts ------------------------------------------------------

std::vector<MediaCase> PlaceCases()
{
    std::vector<MediaCase> cases;
    MediaCase anotherFolder;
    anotherFolder.name = "StartedFromAnotherFolder";
    anotherFolder.prepare = [](const std::string&) {};
    anotherFolder.startIn = [](const std::string&) { return MakeEmptyFolder(".elsewhere"); };
    // The bitmaps are opened by bare name, first of all.
    anotherFolder.boxes = GenericFailure();
    anotherFolder.outcome = Outcome::Ends;
    cases.push_back(anotherFolder);

    MediaCase readOnly;
    readOnly.name = "ReadOnlyRunFolder";
    readOnly.prepare = [](const std::string& folder)
    {
        WIN32_FIND_DATAA found = {};
        HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
        do
        {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                SetFileAttributesA((folder + "\\" + found.cFileName).c_str(),
                                   FILE_ATTRIBUTE_READONLY);
        } while (FindNextFileA(search, &found));
        FindClose(search);
        SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_READONLY);
    };
    readOnly.outcome = Outcome::Runs;
    readOnly.teapotTextures = kAllTeapotTextures;
    readOnly.groundTextures = kGroundTexture;
    cases.push_back(readOnly);
    return cases;
}

std::vector<MediaCase> AllCases()
{
    std::vector<MediaCase> cases;
    for (const MediaFile& file : kFiles)
        for (const Damage& damage : kDamages)
            cases.push_back(DamagedCase(file, damage));
    for (const Shape& shape : kShapes)
    {
        cases.push_back(ShapeCase("t-pot.x", "Teapot", "brick-red.dds", shape));
        cases.push_back(ShapeCase("map.x", "Ground", "ground.dds", shape));
    }
    for (const MediaCase& entry : PlaceCases())
        cases.push_back(entry);
    return cases;
}

std::string InFolder(std::string text, const std::string& folder)
{
    const size_t at = text.find("%FOLDER%");
    if (at != std::string::npos)
        text.replace(at, 8, folder);
    return text;
}

class BadMedia : public testing::TestWithParam<MediaCase>
{
};

TEST_P(BadMedia, ShowsTheBoxesItMustAndRunsOnOrEnds)
{
    const MediaCase& entry = GetParam();
    const std::string folder = CopyRunFolder();
    entry.prepare(folder);
    const std::string start = entry.startIn ? entry.startIn(folder) : folder;
    const ProgramRun run = RunProgramIn(start);

    std::string seen;
    for (const SeenBox& box : run.boxes)
        seen += "[" + box.title + "] " + box.text + "\n";
    std::printf("boxes:\n%s", seen.c_str());
    ASSERT_EQ(run.boxes.size(), entry.boxes.size()) << seen;
    for (size_t i = 0; i < run.boxes.size(); ++i)
    {
        const ExpectedBox& expected = entry.boxes[i];
        const std::string& text = run.boxes[i].text;
        EXPECT_EQ(run.boxes[i].title, expected.title) << "box " << i;
        EXPECT_EQ(run.boxes[i].type, expected.type) << "box " << i;
        const std::string beginning = InFolder(expected.text, start);
        if (expected.wholeText)
        {
            EXPECT_EQ(text, beginning) << "box " << i;
            continue;
        }
        EXPECT_EQ(text.compare(0, beginning.size(), beginning), 0) << "box " << i << ": " << text;
        ASSERT_GT(text.size(), beginning.size() + expected.ending.size()) << "box " << i;
        EXPECT_EQ(text.substr(text.size() - expected.ending.size()), expected.ending)
            << "box " << i << ": " << text;
    }
    EXPECT_TRUE(run.closedCleanly);

    switch (entry.outcome)
    {
    case Outcome::Ends:
        EXPECT_TRUE(FAILED(run.created)) << std::hex << run.created;
        break;
    case Outcome::RunsWithoutEffect:
        ASSERT_EQ(run.created, S_OK);
        EXPECT_FALSE(run.effect);
        EXPECT_EQ(run.framesDrawn, 3);
        break;
    case Outcome::Runs:
        ASSERT_EQ(run.created, S_OK);
        EXPECT_TRUE(run.effect);
        EXPECT_TRUE(run.teapotDrawable);
        EXPECT_EQ(run.framesDrawn, 3);
        EXPECT_EQ(run.teapotTextures, entry.teapotTextures);
        EXPECT_EQ(run.groundTextures, entry.groundTextures);
        break;
    }
}

std::string CaseName(const testing::TestParamInfo<MediaCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Matrix, BadMedia, testing::ValuesIn(AllCases()), CaseName);

// The table follows the media: every texture the run folder's meshes name has
// its rows, at the material that names it.
TEST(BadMediaTable, HoldsEveryTextureTheMaterialsName)
{
    CTestDevice device;
    ASSERT_EQ(device.Open(), S_OK);
    for (const char* mesh : {"t-pot.x", "map.x"})
    {
        ID3DXBuffer* materials = nullptr;
        DWORD count = 0;
        ID3DXMesh* loaded = nullptr;
        const std::string path = std::string(PARALLAX_RUN_DIR) + "/" + mesh;
        ASSERT_EQ(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_SYSTEMMEM, device.Device(), nullptr,
                                     &materials, nullptr, &count, &loaded),
                  S_OK)
            << mesh;
        const D3DXMATERIAL* named = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
        for (DWORD i = 0; i < count; ++i)
        {
            if (!named[i].pTextureFilename)
                continue;
            bool listed = false;
            for (const MediaFile& file : kFiles)
            {
                const int material =
                    std::string(mesh) == "t-pot.x" ? file.teapotMaterial : file.groundMaterial;
                listed = listed || (file.role == Role::MaterialTexture &&
                                    std::string(file.file) == named[i].pTextureFilename &&
                                    material == static_cast<int>(i));
            }
            EXPECT_TRUE(listed) << mesh << " material " << i << " names "
                                << named[i].pTextureFilename;
        }
        materials->Release();
        loaded->Release();
    }
}
} // namespace
