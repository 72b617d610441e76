// Damaged images of the shapes that crash or hang the platform's image
// readers, in copies of the run folder's own: height.bmp and normal.bmp whose
// sizes lie, whose header bits are flipped, whose palette, pixel offset or
// rows run past the end; a decal texture (brick-red.dds, the teapot's first
// material) whose size times four bytes wraps 32 bits, with a palette format
// and no palette, a mip count of 0xFFFFFFFF, a level past the end, wrong
// header sizes, cube flags without faces. Each is refused before the
// platform sees it, with its debugger line naming the file, the fault and
// the byte: a bitmap with the boxes of a medium that cannot be loaded (the
// offer of the reference device, then the fatal message) and the end of the
// program, which then leaves WinMain with 0; the decal texture with its
// subset drawn untextured and no box. None may crash or hang.
#include "tests/device/badmedia/BadMediaRun.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/unit/image/UserImageWriter.h"

#include <windows.h>

#include <d3dx9.h>

#include <cstring>
#include <ostream>

namespace
{
std::string SetDword(std::string bytes, size_t at, uint32_t value)
{
    return bytes.replace(at, sizeof(value), reinterpret_cast<const char*>(&value), sizeof(value));
}

std::string SetWord(std::string bytes, size_t at, uint16_t value)
{
    return bytes.replace(at, sizeof(value), reinterpret_cast<const char*>(&value), sizeof(value));
}

std::string Cut(const std::string& bytes, size_t size)
{
    return bytes.substr(0, size);
}

struct ImageCase
{
    const char* name;
    const char* file;
    std::function<std::string(const std::string& bytes)> damage;
    const char* fault; // the line's text after "<file>: image refused, "
};

void PrintTo(const ImageCase& entry, std::ostream* out)
{
    *out << entry.name;
}

// The generated bitmaps are 512 x 512, 24 bits, bottom-up, behind a 40-byte
// header: 786,486 bytes.
std::vector<ImageCase> BitmapCases(const char* file, const std::string& prefix)
{
    std::vector<ImageCase> cases = {
        {"HugeWidth", file, [](const std::string& b) { return SetDword(b, 18, 100000); },
         "100000 x 512 pixels, a side longer than the 16384 a texture can have (at byte 18)"},
        {"NegativeWidth", file,
         [](const std::string& b) { return SetDword(b, 18, static_cast<uint32_t>(-512)); },
         "a width of -512 pixels (at byte 18)"},
        {"MostNegativeHeight", file,
         [](const std::string& b) { return SetDword(b, 22, 0x80000000u); },
         "a height of -2147483648 rows (at byte 22)"},
        {"ProductWrapsThirtyTwoBits", file,
         [](const std::string& b) { return SetDword(SetDword(b, 18, 16384), 22, 16384); },
         "16384 x 16384 pixels, more than the 67108864 an image may have (at byte 18)"},
        {"FlippedHeaderSizeBit", file, [](const std::string& b) { return SetDword(b, 14, 40 ^ 2); },
         "a bitmap header of 42 bytes (the format's are 12, 40, 52, 56, 64, 108 and 124) (at byte "
         "14)"},
        {"FlippedBitCountBit", file, [](const std::string& b) { return SetWord(b, 28, 24 ^ 0x40); },
         "88 bits per pixel (the format's are 1, 4, 8, 16, 24 and 32) (at byte 28)"},
        {"PalettePastTheEnd", file,
         [](const std::string& b) { return Cut(SetWord(b, 28, 8), 554); },
         "a palette of 256 colours that runs past the end of the file (554 bytes) (at byte 54)"},
        {"DataOffsetPastTheEnd", file,
         [](const std::string& b) { return SetDword(b, 10, 0x10000000); },
         "pixels at byte 268435456, past the end of the file (786486 bytes) (at byte 10)"},
        {"RowsPastTheEnd", file, [](const std::string& b) { return Cut(b, b.size() - 1); },
         "512 rows of 1536 bytes from byte 54, past the end of the file (786485 bytes) (at byte "
         "10)"},
    };
    for (ImageCase& entry : cases)
    {
        static std::vector<std::string> names;
        names.push_back(prefix + entry.name);
        entry.name = names.back().c_str();
    }
    return cases;
}

// The generated decal textures are 512 x 512 X8R8G8B8 with 10 levels:
// 1,398,228 bytes.
const char kDecal[] = "brick-red.dds";
// A JPEG whose one Huffman table counts 257 codes: stb_image, which decodes
// users' JPEG files, fills its 256-entry tables by the counts unchecked.
std::string HuffmanTableOverflow(const std::string&)
{
    std::string jpeg = {'\xFF', '\xD8', '\xFF', '\xC4', '\x01', '\x14', '\0', '\xFF', '\x02'};
    jpeg.append(14, '\0');
    jpeg.append(257, '\x01');
    return jpeg;
}

const ImageCase kDecalCases[] = {
    {"DecalSizeTimesFourWrapsThirtyTwoBits", kDecal,
     [](const std::string& b) { return SetDword(SetDword(b, 12, 16384), 16, 16384); },
     "16384 x 16384 x 1 pixels, more than the 67108864 an image may have (at byte 16)"},
    {"DecalPaletteFormatWithoutPalette", kDecal,
     [](const std::string& b) { return SetDword(SetDword(b, 80, 0x20), 88, 8); },
     "a palette format, whose palette a DDS file cannot hold (at byte 80)"},
    {"DecalMipCountAllOnes", kDecal,
     [](const std::string& b) { return SetDword(b, 28, 0xFFFFFFFFu); },
     "4294967295 mip levels, more than the 10 of 512 x 512 x 1 pixels (at byte 28)"},
    {"DecalLevelPastTheEnd", kDecal, [](const std::string& b) { return Cut(b, b.size() - 2); },
     "mip level 9 (1 x 1 x 1 pixels, 4 bytes) runs past the end of the file (1398226 bytes) (at "
     "byte 1398224)"},
    {"DecalWrongHeaderSize", kDecal, [](const std::string& b) { return SetDword(b, 4, 124 ^ 64); },
     "a DDS header of 60 bytes, not 124 (at byte 4)"},
    {"DecalWrongPixelFormatSize", kDecal, [](const std::string& b) { return SetDword(b, 76, 33); },
     "a pixel format of 33 bytes, not 32 (at byte 76)"},
    {"DecalJpegHuffmanTableOverflow", kDecal, HuffmanTableOverflow,
     "a JPEG Huffman table of 257 codes, more than the 256 a table has (at byte 7)"},
    {"DecalCubeFlagsWithoutFaces", kDecal,
     [](const std::string& b) { return SetDword(b, 112, 0x200); },
     "a cube map that names 0 of its 6 faces (at byte 112)"},
};

std::vector<ImageCase> AllCases()
{
    std::vector<ImageCase> cases = BitmapCases("height.bmp", "HeightMap");
    for (const ImageCase& entry : BitmapCases("normal.bmp", "NormalMap"))
        cases.push_back(entry);
    for (const ImageCase& entry : kDecalCases)
        cases.push_back(entry);
    return cases;
}

const char kGenericText[] =
    "Generic application error. Enable\ndebug output for detailed information.";

// The program in a copy of the run folder whose file is made anew of its
// own bytes: what it did, the debugger lines, and its boxes as text.
struct RunWithFile
{
    ProgramRun run;
    std::string lines;
    std::string seen;
};

RunWithFile RunWithFileMadeOf(const char* file,
                              const std::function<std::string(const std::string&)>& make)
{
    const std::string folder = CopyRunFolder();
    const std::string path = folder + "\\" + file;
    WriteWholeFile(path, make(ReadWholeFile(path)));
    RunWithFile result;
    {
        CDebugOutputCapture capture;
        result.run = RunProgramIn(folder);
        result.lines = capture.Lines();
    }
    for (const SeenBox& box : result.run.boxes)
        result.seen += "[" + box.title + "] " + box.text + "\n";
    return result;
}

// The scene came up and drew its frames, the teapot's materials with these
// textures loaded and the ground's with its one.
void ExpectTheSceneRan(const ProgramRun& run, const std::vector<bool>& teapotTextures)
{
    ASSERT_EQ(run.created, S_OK);
    EXPECT_TRUE(run.effect);
    EXPECT_TRUE(run.teapotDrawable);
    EXPECT_EQ(run.framesDrawn, 3);
    EXPECT_EQ(run.teapotTextures, teapotTextures);
    EXPECT_EQ(run.groundTextures, (std::vector<bool>{true}));
}

class BadImageFiles : public testing::TestWithParam<ImageCase>
{
};

TEST_P(BadImageFiles, AreRefusedWithTheirLineAndTheBoxesOfMediaThatCannotLoad)
{
    const ImageCase& entry = GetParam();
    const RunWithFile result = RunWithFileMadeOf(entry.file, entry.damage);
    const ProgramRun& run = result.run;
    const std::string& lines = result.lines;
    const std::string& seen = result.seen;

    const std::string line = std::string(entry.file) + ": image refused, " + entry.fault + "\n";
    EXPECT_NE(lines.find(line), std::string::npos) << "wanted: " << line << "seen:\n" << lines;
    EXPECT_TRUE(run.closedCleanly);
    if (std::strcmp(entry.file, kDecal) != 0)
    {
        ASSERT_EQ(run.boxes.size(), 2u) << seen;
        EXPECT_EQ(run.boxes[0].title, "main");
        EXPECT_EQ(run.boxes[0].text,
                  std::string(kGenericText) +
                      "\n\nSwitching to the reference rasterizer,\na software device that "
                      "implements the entire\nDirect3D feature set, but runs very slowly.");
        EXPECT_EQ(run.boxes[0].type, static_cast<unsigned>(MB_ICONWARNING));
        EXPECT_EQ(run.boxes[1].title, "main");
        EXPECT_EQ(run.boxes[1].text, std::string(kGenericText) + "\n\nThis sample will now exit.");
        EXPECT_EQ(run.boxes[1].type, static_cast<unsigned>(MB_ICONERROR));
        // Create fails, so WinMain returns 0 without running the loop.
        EXPECT_EQ(run.created, static_cast<long>(D3DXERR_INVALIDDATA)) << std::hex << run.created;
        return;
    }
    EXPECT_TRUE(run.boxes.empty()) << seen;
    ExpectTheSceneRan(run, {false, true, true});
}

template <typename Case> std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Images, BadImageFiles, testing::ValuesIn(AllCases()), CaseName<ImageCase>);

// Well-formed images of the kinds the platform's image readers fail on,
// made of the run folder's own pictures: the BMP decoder crashes on a
// bottom-up 32-bit file with red in the low byte (and on its top-down V4
// form), reads past a palette for indices it does not hold, paints what an
// RLE file skips from memory it never wrote, misreads 4-bit rows and refuses
// the 56-byte header. Our decoders read them all, so the program runs as
// with its own media: no box, every texture loaded, none refused.
std::string Little(uint32_t value, size_t bytes)
{
    std::string out;
    for (size_t k = 0; k < bytes; ++k)
        out += static_cast<char>(value >> (8 * k));
    return out;
}

uint32_t DwordAt(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// A BMP of the given header and pixel bytes; the masks follow a 40-byte
// header and lie inside a longer one.
std::string Bmp(uint32_t headerSize, int32_t width, int32_t height, uint16_t bits,
                uint32_t compression, std::vector<uint32_t> masks, uint32_t coloursUsed,
                const std::string& palette, const std::string& pixels)
{
    masks.resize(4, 0);
    std::string header = Little(headerSize, 4) + Little(static_cast<uint32_t>(width), 4) +
                         Little(static_cast<uint32_t>(height), 4) + Little(1, 2) + Little(bits, 2) +
                         Little(compression, 4) + Little(static_cast<uint32_t>(pixels.size()), 4) +
                         Little(2835, 4) + Little(2835, 4) + Little(coloursUsed, 4) + Little(0, 4);
    std::string afterHeader;
    if (headerSize == 40 && compression == 3)
        afterHeader = Little(masks[0], 4) + Little(masks[1], 4) + Little(masks[2], 4);
    for (size_t k = 0; k < 4 && header.size() < headerSize; ++k)
        header += Little(masks[k], 4);
    header.resize(headerSize, '\0');
    const uint32_t offBits =
        static_cast<uint32_t>(14 + header.size() + afterHeader.size() + palette.size());
    return "BM" + Little(offBits + static_cast<uint32_t>(pixels.size()), 4) + Little(0, 4) +
           Little(offBits, 4) + header + afterHeader + palette + pixels;
}

// The 24-bit picture's pixels, bottom row first, as three bytes each.
std::string BgrRows(const std::string& bmp, uint32_t& width, uint32_t& height)
{
    width = DwordAt(bmp, 18);
    height = DwordAt(bmp, 22);
    const uint32_t stride = (width * 3 + 3) / 4 * 4;
    std::string rows;
    for (uint32_t y = 0; y < height; ++y)
        rows += bmp.substr(DwordAt(bmp, 10) + size_t(stride) * y, size_t(width) * 3);
    return rows;
}

std::string RedInTheLowByte(const std::string& bmp, bool topDownV4)
{
    uint32_t width = 0, height = 0;
    const std::string bgr = BgrRows(bmp, width, height);
    std::string pixels;
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint32_t row = topDownV4 ? height - 1 - y : y;
        for (uint32_t x = 0; x < width; ++x)
        {
            const size_t at = (size_t(row) * width + x) * 3;
            pixels += std::string{bgr[at + 2], bgr[at + 1], bgr[at]};
            pixels += topDownV4 ? '\xFF' : '\0';
        }
    }
    if (topDownV4)
        return Bmp(108, static_cast<int32_t>(width), -static_cast<int32_t>(height), 32, 3,
                   {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0, "", pixels);
    return Bmp(40, static_cast<int32_t>(width), static_cast<int32_t>(height), 32, 3,
               {0xFF, 0xFF00, 0xFF0000}, 0, "", pixels);
}

std::string Grey(uint32_t level)
{
    return std::string(3, static_cast<char>(level)) + '\0';
}

// Indices of the picture's blue channel, 0 to 255, into a palette of two.
std::string PaletteIndexedPastItsEnd(const std::string& bmp)
{
    uint32_t width = 0, height = 0;
    const std::string bgr = BgrRows(bmp, width, height);
    std::string pixels;
    for (size_t k = 0; k < bgr.size(); k += 3)
        pixels += bgr[k];
    return Bmp(40, static_cast<int32_t>(width), static_cast<int32_t>(height), 8, 0, {}, 2,
               Grey(0) + Grey(255), pixels);
}

std::string FourBitGreys(const std::string& bmp)
{
    uint32_t width = 0, height = 0;
    const std::string bgr = BgrRows(bmp, width, height);
    std::string palette, pixels;
    for (uint32_t k = 0; k < 16; ++k)
        palette += Grey(k * 17);
    for (size_t k = 0; k < bgr.size(); k += 6)
        pixels += static_cast<char>((uint8_t(bgr[k]) >> 4) << 4 | uint8_t(bgr[k + 3]) >> 4);
    return Bmp(40, static_cast<int32_t>(width), static_cast<int32_t>(height), 4, 0, {}, 0, palette,
               pixels);
}

std::string RunLengthsThatSkipEverything(const std::string& bmp)
{
    std::string palette;
    for (uint32_t k = 0; k < 256; ++k)
        palette += Grey(k);
    return Bmp(40, static_cast<int32_t>(DwordAt(bmp, 18)), static_cast<int32_t>(DwordAt(bmp, 22)),
               8, 1, {}, 0, palette, std::string("\0\x01", 2));
}

std::string InfoHeaderOf56Bytes(const std::string& bmp)
{
    uint32_t width = 0, height = 0;
    const std::string bgr = BgrRows(bmp, width, height);
    std::string pixels;
    for (size_t k = 0; k < bgr.size(); k += 3)
        pixels += bgr.substr(k, 3) + '\0';
    return Bmp(56, static_cast<int32_t>(width), static_cast<int32_t>(height), 32, 3,
               {0xFF0000, 0xFF00, 0xFF, 0}, 0, "", pixels);
}

// The decal texture's whole chain as every face of a cube map.
std::string AsCubeMap(const std::string& dds)
{
    std::string cube = dds.substr(0, 128);
    const uint32_t caps = DwordAt(dds, 108) | 0x8;
    cube.replace(108, 4, Little(caps, 4));
    cube.replace(112, 4, Little(0x200 | 0xFC00, 4));
    for (int face = 0; face < 6; ++face)
        cube += dds.substr(128);
    return cube;
}

// The decal texture's top level, 512 x 512 X8R8G8B8, as an RGB PNG under
// the same name: a user's texture by its signature.
std::string TopLevelAsPng(const std::string& dds)
{
    const uint32_t side = DwordAt(dds, 16);
    Bytes rgb;
    for (size_t k = 0; k < size_t(side) * side; ++k)
    {
        const size_t at = 128 + 4 * k;
        rgb.insert(rgb.end(), {uint8_t(dds[at + 2]), uint8_t(dds[at + 1]), uint8_t(dds[at])});
    }
    const Bytes png = Png(side, side, 3, rgb);
    return std::string(png.begin(), png.end());
}

struct HostileCase
{
    const char* name;
    const char* file;
    std::function<std::string(const std::string& bytes)> make;
};

void PrintTo(const HostileCase& entry, std::ostream* out)
{
    *out << entry.name;
}

const HostileCase kHostileCases[] = {
    {"HeightMapRedInTheLowByteBottomUp", "height.bmp",
     [](const std::string& b) { return RedInTheLowByte(b, false); }},
    {"NormalMapRedInTheLowByteTopDownV4", "normal.bmp",
     [](const std::string& b) { return RedInTheLowByte(b, true); }},
    {"HeightMapIndicesPastItsPalette", "height.bmp", PaletteIndexedPastItsEnd},
    {"NormalMapFourBitRows", "normal.bmp", FourBitGreys},
    {"HeightMapRunLengthsThatSkipEveryPixel", "height.bmp", RunLengthsThatSkipEverything},
    {"NormalMapHeaderOf56Bytes", "normal.bmp", InfoHeaderOf56Bytes},
    {"DecalCubeMap", kDecal, AsCubeMap},
    {"DecalAsPng", kDecal, TopLevelAsPng},
};

class HostileImageFiles : public testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileImageFiles, LoadAsTheProgramsOwnMediaDo)
{
    const HostileCase& entry = GetParam();
    const RunWithFile result = RunWithFileMadeOf(entry.file, entry.make);
    const ProgramRun& run = result.run;
    EXPECT_TRUE(run.boxes.empty()) << result.seen;
    EXPECT_EQ(result.lines.find("image "), std::string::npos) << result.lines;
    EXPECT_TRUE(run.closedCleanly);
    ExpectTheSceneRan(run, {true, true, true});
}

std::string HostileName(const testing::TestParamInfo<HostileCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Images, HostileImageFiles, testing::ValuesIn(kHostileCases), HostileName);
} // namespace
