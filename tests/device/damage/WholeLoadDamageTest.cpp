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
        intact = AsText(intact);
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
