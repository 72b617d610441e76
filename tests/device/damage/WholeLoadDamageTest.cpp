// Damage through the whole load: cuts and single-bit flips of the run
// folder's meshes (binary as built, text, compressed) through CFileMesh::Load
// and of its six images through CreateCheckedTextureFromFile, on Wine's real
// Direct3D. Each damaged file is either loaded or refused (a refusal of our
// readers with a line naming the file and the fault's byte, or the
// platform's own failure) and never crashes or hangs the process.
#include "image/CheckedTexture.h"
#include "mesh/FileMesh.h"
#include "shell/AppResults.h"
#include "tests/support/CaseName.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XFileWriter.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{
enum class Form
{
    AsBuilt,
    Text,
    Compressed,
};

struct DamageCase
{
    const char* name;
    const char* file; // in the run folder
    Form form;
    bool mesh;
};

void PrintTo(const DamageCase& entry, std::ostream* out)
{
    *out << entry.name;
}

const DamageCase kDamageCases[] = {
    {"teapot binary", "t-pot.x", Form::AsBuilt, true},
    {"teapot text", "t-pot.x", Form::Text, true},
    {"teapot compressed", "t-pot.x", Form::Compressed, true},
    {"ground binary", "map.x", Form::AsBuilt, true},
    {"ground text", "map.x", Form::Text, true},
    {"ground compressed", "map.x", Form::Compressed, true},
    {"height map", "height.bmp", Form::AsBuilt, false},
    {"normal map", "normal.bmp", Form::AsBuilt, false},
    {"red bricks", "brick-red.dds", Form::AsBuilt, false},
    {"slate bricks", "brick-slate.dds", Form::AsBuilt, false},
    {"sand bricks", "brick-sand.dds", Form::AsBuilt, false},
    {"ground tiles", "ground.dds", Form::AsBuilt, false},
};

// Cuts and flips spread over each file, few enough for a minute in all.
constexpr int kCuts = 16;
constexpr int kFlips = 64;

std::string RunFile(const char* name)
{
    return std::string(PARALLAX_RUN_DIR) + "/" + name;
}

uint32_t DwordAt(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// One object of the binary file on its way to the text form: its template
// and the numbers (and strings) of its data, in file order.
struct TextObject
{
    std::string templateName;
    std::vector<uint32_t> words;
    std::vector<bool> floats;
    std::vector<std::string> strings;
    size_t next = 0;
};

std::string Number(const TextObject& object, size_t at)
{
    if (at >= object.words.size())
        return "0";
    char text[32];
    if (object.floats[at])
    {
        float value = 0;
        std::memcpy(&value, &object.words[at], 4);
        std::snprintf(text, sizeof(text), "%.7f", value);
    }
    else
        std::snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(object.words[at]));
    return text;
}

uint32_t Word(const TextObject& object, size_t at)
{
    return at < object.words.size() ? object.words[at] : 0;
}

// n, then n records of `fields` numbers ("a;b;c;"), joined by commas.
std::string Records(TextObject& object, uint32_t fields)
{
    const uint32_t count = Word(object, object.next);
    std::string text = Number(object, object.next++) + ";\n";
    for (uint32_t r = 0; r < count; ++r)
    {
        for (uint32_t f = 0; f < fields; ++f)
            text += Number(object, object.next++) + ";";
        text += r + 1 < count ? ",\n" : ";\n";
    }
    return text;
}

// n, then n faces ("k;i,j,l;"), joined by commas.
std::string Faces(TextObject& object)
{
    const uint32_t count = Word(object, object.next);
    std::string text = Number(object, object.next++) + ";\n";
    for (uint32_t r = 0; r < count; ++r)
    {
        const uint32_t indices = Word(object, object.next);
        text += Number(object, object.next++) + ";";
        for (uint32_t i = 0; i < indices; ++i)
            text += Number(object, object.next++) + (i + 1 < indices ? "," : ";");
        text += r + 1 < count ? ",\n" : ";\n";
    }
    return text;
}

// The data of the standard templates our meshes use, in the text form's
// separators: a member ends with ';', an array's elements are joined by ','.
std::string TextData(TextObject& object)
{
    const std::string& name = object.templateName;
    std::string text;
    if (object.words.empty() && object.strings.empty())
        return text;
    if (name == "Mesh" || name == "MeshNormals")
    {
        text = Records(object, 3);
        text += Faces(object);
    }
    else if (name == "MeshTextureCoords")
        text = Records(object, 2);
    else if (name == "MeshMaterialList")
    {
        text = Number(object, object.next++) + ";\n";
        const uint32_t count = Word(object, object.next);
        text += Number(object, object.next++) + ";\n";
        for (uint32_t i = 0; i < count; ++i)
            text += Number(object, object.next++) + (i + 1 < count ? "," : ";;\n");
    }
    else if (name == "Material")
    {
        for (int k = 0; k < 4; ++k)
            text += Number(object, object.next++) + ";";
        text += ";\n";
        text += Number(object, object.next++) + ";\n";
        for (int c = 0; c < 2; ++c)
        {
            for (int k = 0; k < 3; ++k)
                text += Number(object, object.next++) + ";";
            text += ";\n";
        }
    }
    for (const std::string& string : object.strings)
        text += "\"" + string + "\";\n";
    object.strings.clear();
    object.words.clear();
    object.floats.clear();
    object.next = 0;
    return text;
}

// The run folder's binary meshes in the text form, object by object.
std::string TextForm(const std::string& binary)
{
    std::string text = "xof 0303txt 0032\n";
    std::vector<TextObject> open;
    std::vector<std::string> names;
    size_t at = 16;
    while (at + 2 <= binary.size())
    {
        const uint16_t token = static_cast<uint16_t>(static_cast<uint8_t>(binary[at]) |
                                                     static_cast<uint8_t>(binary[at + 1]) << 8);
        at += 2;
        if (token == 1 || token == 2)
        {
            const uint32_t length = DwordAt(binary, at);
            const std::string word = binary.substr(at + 4, length);
            at += 4 + length + (token == 2 ? 2 : 0);
            if (token == 1)
                names.push_back(word);
            else if (!open.empty())
                open.back().strings.push_back(word);
        }
        else if (token == 6 || token == 7)
        {
            const uint32_t count = DwordAt(binary, at);
            at += 4;
            for (uint32_t k = 0; k < count && !open.empty(); ++k, at += 4)
            {
                open.back().words.push_back(DwordAt(binary, at));
                open.back().floats.push_back(token == 7);
            }
        }
        else if (token == 10)
        {
            if (!open.empty())
                text += TextData(open.back());
            TextObject object;
            object.templateName = names.empty() ? "" : names[0];
            for (const std::string& name : names)
                text += name + " ";
            text += "{\n";
            names.clear();
            open.push_back(object);
        }
        else if (token == 11 && !open.empty())
        {
            text += TextData(open.back()) + "}\n";
            open.pop_back();
        }
    }
    return text;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

class WholeLoadDamage : public testing::TestWithParam<DamageCase>
{
protected:
    void SetUp() override { ASSERT_EQ(device.Open(), S_OK); }

    // Loads the file as the program loads its kind; true when it loaded.
    // A refusal must be one: nothing held, and ours with its line.
    bool LoadOrRefuse(const std::string& path, const std::string& what)
    {
        CDebugOutputCapture capture;
        if (GetParam().mesh)
        {
            CFileMesh mesh("CD3DFile_Mesh");
            const HRESULT hr = mesh.Load(device.Device(), path.c_str());
            if (SUCCEEDED(hr))
                return mesh.sourceMesh != nullptr;
            EXPECT_EQ(mesh.sourceMesh, nullptr) << what;
            if (hr == APP_E_MESH_DAMAGED)
            {
                EXPECT_NE(capture.Lines().find(" (at byte "), std::string::npos)
                    << what << ": " << capture.Lines();
            }
            return false;
        }
        IDirect3DTexture9* texture = nullptr;
        const HRESULT hr = CreateCheckedTextureFromFile(device.Device(), path.c_str(), &texture);
        if (SUCCEEDED(hr))
        {
            const bool loaded = texture != nullptr;
            if (texture)
                texture->Release();
            return loaded;
        }
        EXPECT_EQ(texture, nullptr) << what;
        return false;
    }

    CTestDevice device;
};

TEST_P(WholeLoadDamage, EveryCutAndFlipIsLoadedOrRefused)
{
    const DamageCase& entry = GetParam();
    std::string intact = ReadFileText(RunFile(entry.file));
    ASSERT_FALSE(intact.empty()) << entry.file;
    if (entry.form == Form::Text)
        intact = TextForm(intact);
    else if (entry.form == Form::Compressed)
        intact = CompressXFile(intact);
    ASSERT_FALSE(intact.empty()) << "no " << entry.name;

    const std::string path = CaseNameFromWords(entry.name) + (entry.mesh ? ".x" : ".img");
    WriteBytes(path, intact);
    ASSERT_TRUE(LoadOrRefuse(path, "the intact file")) << entry.name;

    int loaded = 0, refused = 0;
    for (int k = 0; k < kCuts; ++k)
    {
        // The first cuts fall inside the header, the others spread over the file.
        const size_t size =
            k < 4 ? static_cast<size_t>(k) * 5 : intact.size() * (k - 3) / (kCuts - 3);
        WriteBytes(path, intact.substr(0, size));
        (LoadOrRefuse(path, "cut to " + std::to_string(size)) ? loaded : refused)++;
    }
    for (int k = 0; k < kFlips; ++k)
    {
        std::string flipped = intact;
        const size_t at =
            k < 8 ? static_cast<size_t>(k) * 3 : intact.size() * (k - 7) / (kFlips - 7) - 1;
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << (k % 8)));
        WriteBytes(path, flipped);
        (LoadOrRefuse(path, "bit " + std::to_string(k % 8) + " of byte " + std::to_string(at) +
                                " flipped")
             ? loaded
             : refused)++;
    }
    std::printf("%s (%zu bytes): %d damaged copies loaded, %d refused\n", entry.name, intact.size(),
                loaded, refused);
    // The first four cuts leave less than any header.
    EXPECT_GE(refused, 4);
}

std::string DamageCaseName(const testing::TestParamInfo<DamageCase>& info)
{
    return CaseNameFromWords(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(RunFolder, WholeLoadDamage, testing::ValuesIn(kDamageCases),
                         DamageCaseName);
} // namespace
