// The effect's road from its file to the device: a file that cannot be used
// gives one "ERROR" box naming "hlsl.fx" and the cause, and the scene runs on
// without the teapot and says so on its bottom line; damaged compiled effects
// never reach the platform's trusting reader; an effect that loads but lacks
// part of what the demo draws with is named in the box too.
#include "tests/device/demo/DemoFixture.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/ClearColor.h"
#include "demo/EffectLoading.h"
#include "tests/fakes/RecordingDevice.h"
#include "tools/fxpack/D3DXAssembler.h"
#include "tools/fxpack/FxPacker.h"
#include "tools/fxpack/FxPreprocessor.h"
#include "tests/support/TestFiles.h"

namespace
{
using Bytes = std::vector<uint8_t>;

const char kLoadHeading[] = "The effect file \"hlsl.fx\" could not be loaded:\n";
const char kLacksHeading[] = "The effect file \"hlsl.fx\" lacks what the program draws with:\n";

void WriteBytes(const char* path, const Bytes& bytes)
{
    FILE* file = std::fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

Bytes RunEffect()
{
    return ReadFileBytes(std::string(PARALLAX_RUN_DIR) + "/hlsl.fx");
}

Bytes Cut(size_t length)
{
    Bytes bytes = RunEffect();
    bytes.resize(length < bytes.size() ? length : bytes.size());
    return bytes;
}

Bytes Garbage()
{
    Bytes bytes(3000);
    uint32_t seed = 12345;
    for (uint8_t& byte : bytes)
    {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Yellow pixels of the bottom overlay line right of where "SHADER Parallax
// Mapping" ends (x 205); only the longer line without an effect reaches there.
int YellowRightOfTechniqueName(const std::vector<unsigned>& pixels, UINT size)
{
    int count = 0;
    for (UINT y = size - 20; y < size; ++y)
        for (UINT x = 215; x < 360; ++x)
        {
            const unsigned pixel = pixels[y * size + x];
            if (((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) > 200 && (pixel & 0xFF) < 80)
                ++count;
        }
    return count;
}

struct UnusableEffect
{
    const char* name;
    std::function<void()> make; // writes hlsl.fx into the work folder
    const char* cause;          // part of the box's text
};

void PrintTo(const UnusableEffect& entry, std::ostream* out)
{
    *out << entry.name;
}

const UnusableEffect kUnusableEffects[] = {
    {"Missing", [] {}, "there is no such file in the folder\n"},
    {"Empty", [] { WriteBytes("hlsl.fx", {}); }, "it is empty."},
    {"Folder", [] { CreateDirectoryA("hlsl.fx", nullptr); }, "it is a folder, not a file."},
    {"Garbage", [] { WriteBytes("hlsl.fx", Garbage()); }, "it is not a compiled effect"},
    {"BitmapRenamed",
     [] { WriteBytes("hlsl.fx", ReadFileBytes(std::string(PARALLAX_RUN_DIR) + "/height.bmp")); },
     "it is not a compiled effect"},
    {"EffectSourceText", [] { WriteBytes("hlsl.fx", ReadFileBytes(PARALLAX_SOURCE_EFFECT)); },
     "it is not a compiled effect"},
    {"HeaderOnly", [] { WriteBytes("hlsl.fx", Cut(8)); },
     "it is a damaged compiled effect:\nblock U larger than the file"},
    {"TruncatedToHalf", [] { WriteBytes("hlsl.fx", Cut(RunEffect().size() / 2)); },
     "it is a damaged compiled effect:\n"},
    {"LastWordCut", [] { WriteBytes("hlsl.fx", Cut(RunEffect().size() - 4)); },
     "it is a damaged compiled effect:\n"},
};

class DemoUnusableEffect : public DemoTest, public testing::WithParamInterface<UnusableEffect>
{
};

TEST_P(DemoUnusableEffect, ShowsOneErrorBoxNamingFileAndCauseAndRunsWithoutTeapot)
{
    UseCopyOfRunFolder("hlsl.fx");
    GetParam().make();
    AttachApp();
    CreateAndRestore();

    ASSERT_EQ(recordedBoxes.size(), 1u);
    const RecordedBox& box = recordedBoxes[0];
    EXPECT_EQ(box.title, "ERROR");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(box.text.compare(0, std::strlen(kLoadHeading), kLoadHeading), 0) << box.text;
    EXPECT_PRED2(Contains, box.text, GetParam().cause);
    EXPECT_PRED2(Contains, box.text, "The scene is drawn without the teapot.");
    std::printf("box text:\n%s\n", box.text.c_str());
    EXPECT_EQ(app->effect, nullptr);

    std::vector<unsigned> pixels = RenderOnce();
    EXPECT_EQ(Pixel(pixels, kSize / 2, 220), (kClearColor & 0x00FFFFFFu)) << "a teapot's lid";
    EXPECT_NE(Pixel(pixels, kSize / 2, 400), (kClearColor & 0x00FFFFFFu)) << "no ground";
    EXPECT_GT(YellowRightOfTechniqueName(pixels, kSize), 20) << "no line saying why";
    EXPECT_EQ(recordedBoxes.size(), 1u);
}

std::string UnusableName(const testing::TestParamInfo<UnusableEffect>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, DemoUnusableEffect, testing::ValuesIn(kUnusableEffects),
                         UnusableName);

using DemoEffectLoading = DemoTest;

TEST_F(DemoEffectLoading, WithTheEffectTheBottomLineNamesTheTechnique)
{
    UseRunFolder();
    AttachApp();
    CreateAndRestore();
    EXPECT_TRUE(recordedBoxes.empty());
    ASSERT_NE(app->effect, nullptr);
    std::vector<unsigned> pixels = RenderOnce();
    EXPECT_EQ(YellowRightOfTechniqueName(pixels, kSize), 0);

    EXPECT_GT(YellowInRows(pixels, 492, 512), 50);
}

// A device that offers only software vertex processing reports no vertex
// shaders; the device check accepts it, the effect loads, but the shaders of
// its technique cannot be made there.
class DemoEffectWithoutVertexShaders : public DemoTest
{
protected:
    void AttachToDeviceWithoutVertexShaders()
    {
        AttachApp();
        // Declared in the fixture, so that it outlives the teardown that
        // releases what was made through it.
        withoutVertexShaders = std::make_unique<CRecordingDevice>(testDevice.Device());
        withoutVertexShaders->withoutVertexShaders = true;
        app->renderDevice = withoutVertexShaders.get();
    }

    std::unique_ptr<CRecordingDevice> withoutVertexShaders;
};

TEST_F(DemoEffectWithoutVertexShaders, IsAnEffectThatCannotBeUsedWithBoxAndLineAndNoTeapot)
{
    UseRunFolder();
    AttachToDeviceWithoutVertexShaders();
    CreateAndRestore();

    ASSERT_EQ(recordedBoxes.size(), 1u);
    const RecordedBox& box = recordedBoxes[0];
    EXPECT_EQ(box.title, "ERROR");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(box.text, "The effect file \"hlsl.fx\" cannot be used on this device:\n"
                        "its technique \"TShader\" does not validate (E_FAIL, 0x80004005).\n"
                        "The device runs vertex shaders 0.0 and pixel shaders 3.0.\n\n"
                        "The scene is drawn without the teapot.");
    EXPECT_EQ(app->effect, nullptr);
    EXPECT_EQ(app->occlusionHandle, nullptr);

    std::vector<unsigned> pixels = RenderOnce();
    EXPECT_EQ(Pixel(pixels, kSize / 2, 220), (kClearColor & 0x00FFFFFFu)) << "a teapot's lid";
    EXPECT_NE(Pixel(pixels, kSize / 2, 400), (kClearColor & 0x00FFFFFFu)) << "no ground";
    EXPECT_GT(YellowRightOfTechniqueName(pixels, kSize), 20) << "no line saying why";

    // A reset keeps it so, with no second box.
    app->InvalidateDeviceResources();
    app->RestoreDeviceResources();
    RenderOnce();
    EXPECT_EQ(recordedBoxes.size(), 1u);
}

TEST_F(DemoEffectWithoutVertexShaders, OnADeviceWithVertexShadersTheSameEffectRuns)
{
    UseRunFolder();
    AttachApp();
    CRecordingDevice withShaders(testDevice.Device());
    ID3DXEffect* effect = nullptr;
    char report[kErrorMessageSize];
    ASSERT_EQ(LoadEffectFile(&withShaders, "hlsl.fx", &effect, report, kErrorMessageSize), S_OK);
    EXPECT_EQ(CheckTechniqueRuns(&withShaders, effect, effect->GetTechniqueByName("TShader"),
                                 "hlsl.fx", report, kErrorMessageSize),
              S_OK);
    EXPECT_STREQ(report, "");
    // No technique of that name: the contract check names it, this one does not.
    EXPECT_EQ(
        CheckTechniqueRuns(&withShaders, effect, nullptr, "hlsl.fx", report, kErrorMessageSize),
        S_OK);
    effect->Release();
}

// Damaged copies of the compiled effect: 16 cuts and 16 single-bit flips
// spread over the file. Every cut is refused before D3DX sees it; a flip is
// refused, or the platform reads a file whose every bound holds. Either way
// the process lives on to count them.
TEST_F(DemoEffectLoading, DamagedCopiesAreRefusedOrLoadButNeverCrash)
{
    const Bytes intact = RunEffect();
    ASSERT_GT(intact.size(), 64u);
    int cutsRefused = 0, flipsRefused = 0, flipsLoaded = 0, flipsRefusedByD3DX = 0;
    for (int k = 1; k <= 16; ++k)
    {
        Bytes cut(intact.begin(), intact.begin() + intact.size() * k / 17);
        WriteBytes("damaged.fx", cut);
        ID3DXEffect* effect = nullptr;
        char report[kErrorMessageSize];
        HRESULT hr =
            LoadEffectFile(testDevice.Device(), "damaged.fx", &effect, report, kErrorMessageSize);
        EXPECT_TRUE(FAILED(hr)) << "cut to " << cut.size();
        EXPECT_EQ(effect, nullptr);
        cutsRefused += FAILED(hr) && Contains(report, "damaged compiled effect");
        if (effect)
            effect->Release();
    }
    for (int k = 1; k <= 16; ++k)
    {
        Bytes flipped = intact;
        const size_t at = intact.size() * k / 17;
        flipped[at] ^= static_cast<uint8_t>(1u << (k % 8));
        WriteBytes("damaged.fx", flipped);
        ID3DXEffect* effect = nullptr;
        char report[kErrorMessageSize];
        HRESULT hr =
            LoadEffectFile(testDevice.Device(), "damaged.fx", &effect, report, kErrorMessageSize);
        if (SUCCEEDED(hr))
        {
            ++flipsLoaded;
            EXPECT_NE(effect, nullptr);
            EXPECT_STREQ(report, "");
        }
        else
        {
            EXPECT_EQ(effect, nullptr);
            EXPECT_NE(report[0], '\0');
            ++(Contains(report, "D3DX refused it") ? flipsRefusedByD3DX : flipsRefused);
        }
        if (effect)
            effect->Release();
    }
    std::printf("cuts refused %d of 16; flips refused by the check %d, by D3DX %d, loaded %d\n",
                cutsRefused, flipsRefused, flipsRefusedByD3DX, flipsLoaded);
    EXPECT_EQ(cutsRefused, 16);
}

// A compiler message buffer as Wine's D3DX hands it back: its bytes, and no NUL.
class CUnterminatedBuffer : public ID3DXBuffer
{
public:
    explicit CUnterminatedBuffer(const std::string& text, size_t size) : storage(text), size(size)
    {
    }
    HRESULT WINAPI QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return 1; }
    ULONG WINAPI Release() override { return 1; }
    LPVOID WINAPI GetBufferPointer() override { return &storage[0]; }
    DWORD WINAPI GetBufferSize() override { return static_cast<DWORD>(size); }

private:
    std::string storage;
    size_t size;
};

TEST(DemoCompilerText, IsBoundedByTheBufferSizeNotByANul)
{
    // Eleven bytes of message, then what lies beyond the block.
    CUnterminatedBuffer unterminated("(1): error!STRAY BYTES", 11);
    char text[64];
    std::memset(text, 'x', sizeof(text));
    CopyBufferText(&unterminated, text, sizeof(text));
    EXPECT_STREQ(text, "(1): error!");

    CUnterminatedBuffer terminated(std::string("short\0tail", 10), 10);
    CopyBufferText(&terminated, text, sizeof(text));
    EXPECT_STREQ(text, "short");

    CUnterminatedBuffer longer(std::string(100, 'a'), 100);
    CopyBufferText(&longer, text, 8);
    EXPECT_STREQ(text, "aaaaaaa");

    CopyBufferText(nullptr, text, sizeof(text));
    EXPECT_STREQ(text, "");
}

// ---- the contract --------------------------------------------------------

// The demo's effect source with its shared pieces included.
std::string SourceEffect()
{
    PreprocessedEffect source;
    std::string message;
    EXPECT_TRUE(PreprocessEffectFile(PARALLAX_SOURCE_EFFECT, source, message)) << message;
    return source.text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct PartialEffect
{
    const char* name;
    std::function<std::string()> source;
    std::vector<const char*> lines; // the lines the box lists, in order
};

void PrintTo(const PartialEffect& entry, std::ostream* out)
{
    *out << entry.name;
}

const PartialEffect kPartialEffects[] = {
    {"OtherTechniqueName",
     [] { return Replaced(SourceEffect(), "technique TShader", "technique Other"); },
     {"- no technique \"TShader\"\n"}},
    {"OnePass",
     []
     {
         const std::string source = SourceEffect();
         return source.substr(0, source.find("    pass Bump")) + "}\n";
     },
     {"- technique \"TShader\" has 1 pass, not 2\n"}},
    {"NoEyePosition",
     [] { return Replaced(SourceEffect(), "vEyePos", "vEyePoint"); },
     {"- no parameter \"vEyePos\"\n"}},
    {"ColourAFloat",
     []
     {
         return Replaced(SourceEffect(), "float4 vColor = {1.0, 1.0, 1.0, 1.0};",
                         "float vColor = 1.0;");
     },
     {"- parameter \"vColor\" is not a float4\n"}},
    {"NoLightNorDecal",
     []
     { return Replaced(Replaced(SourceEffect(), "vLightDir", "vSunDir"), "DecaleTex", "Decal"); },
     {"- no parameter \"vLightDir\"\n", "- no parameter \"DecaleTex\"\n"}},
};

class DemoPartialEffect : public DemoTest, public testing::WithParamInterface<PartialEffect>
{
};

TEST_P(DemoPartialEffect, LoadsAndNamesWhatItLacksInOneErrorBox)
{
    UseCopyOfRunFolder("hlsl.fx");
    CD3DXShaderAssembler assembler;
    std::vector<uint8_t> compiled;
    SourceError error;
    ASSERT_TRUE(PackEffect(GetParam().source(), assembler, compiled, error))
        << error.line << ": " << error.text;
    WriteBytes("hlsl.fx", compiled);
    AttachApp();
    CreateAndRestore();

    ASSERT_EQ(recordedBoxes.size(), 1u);
    const RecordedBox& box = recordedBoxes[0];
    EXPECT_EQ(box.title, "ERROR");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    std::string expected = kLacksHeading;
    for (const char* line : GetParam().lines)
        expected += line;
    expected += "\nThe scene is drawn with what the effect offers.";
    EXPECT_EQ(box.text, expected);
    EXPECT_NE(app->effect, nullptr);
    // Frames still draw, with what the effect has.
    RenderOnce();
    EXPECT_EQ(recordedBoxes.size(), 1u);
}

std::string PartialName(const testing::TestParamInfo<PartialEffect>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, DemoPartialEffect, testing::ValuesIn(kPartialEffects), PartialName);

TEST(DemoEffectContract, DemoEffectLacksNothingAndNoEffectIsNotChecked)
{
    char report[kErrorMessageSize] = "unchanged";
    EXPECT_EQ(CheckEffectContract(nullptr, "hlsl.fx", report, kErrorMessageSize), 0);
    EXPECT_STREQ(report, "");
}
} // namespace
