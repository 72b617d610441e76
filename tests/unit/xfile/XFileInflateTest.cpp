// The inflater of compressed X files: well-formed files, in one chunk or in
// many that look back into the body before them or stand alone, come back byte for byte with the
// plain form in their header; a file cut short, sizes that lie and chunks that inflate beyond what
// they declare are refused, and nothing is written past the declared size.
#include "xfile/XFileCheck.h"
#include "xfile/XFileInflate.h"
#include "tests/support/ExactCopy.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XFileWriter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;

struct Inflated
{
    bool ok = false;
    std::string fault;
    std::string file;
};

// Inflates into a buffer of exactly the declared size followed by guard
// bytes, which must stay untouched whatever the file holds.
Inflated Inflate(const std::string& compressed)
{
    Inflated result;
    char fault[160] = "";
    size_t size = 0;
    const CExactCopy input(compressed);
    if (!ReadInflatedSize(input.Data(), input.Size(), size, fault, sizeof(fault)))
    {
        result.fault = fault;
        return result;
    }
    std::vector<uint8_t> output(size + kGuardBytes, kGuard);
    result.ok = InflateXFile(input.Data(), input.Size(), output.data(), size, fault, sizeof(fault));
    result.fault = fault;
    for (size_t i = size; i < output.size(); ++i)
        EXPECT_EQ(output[i], kGuard) << "written past the declared size at " << i;
    if (result.ok)
        result.file.assign(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(size));
    return result;
}

TEST(XFileInflate, WellFormedFilesComeBackWithThePlainForm)
{
    const std::vector<uint8_t> teapot = ReadFileBytes(std::string(PARALLAX_RUN_DIR) + "/t-pot.x");
    ASSERT_FALSE(teapot.empty());
    const struct
    {
        const char* name;
        std::string file;
        size_t chunk;
        XChunkHistory history = XChunkHistory::Body;
    } cases[] = {
        {"binary quad, one chunk", BinaryXQuad("brick-red.dds"), 32768},
        {"text quad, chunks of 40", TextXQuad("ground.dds"), 40},
        {"the run folder's teapot, chunks of 32 KiB", std::string(teapot.begin(), teapot.end()),
         32768},
        {"the teapot's first 20000 bytes, chunks of 1000",
         std::string(teapot.begin(), teapot.begin() + 20000), 1000},
        {"the teapot's first 20000 bytes, chunks of 1000 that look back into none before",
         std::string(teapot.begin(), teapot.begin() + 20000), 1000, XChunkHistory::None},
        {"the teapot, chunks of 0xFFFF", std::string(teapot.begin(), teapot.end()), 0xFFFF},
    };
    for (const auto& entry : cases)
    {
        const Inflated inflated = Inflate(CompressXFile(entry.file, entry.chunk, entry.history));
        EXPECT_TRUE(inflated.ok) << entry.name << ": " << inflated.fault;
        EXPECT_EQ(inflated.file, entry.file) << entry.name;
    }
    // The whole teapot, inflated, passes the reader.
    const std::string whole =
        Inflate(CompressXFile(std::string(teapot.begin(), teapot.end()))).file;
    char fault[160] = "";
    EXPECT_TRUE(CheckXFile(whole.data(), whole.size(), fault, sizeof(fault))) << fault;
}

// A chunk's deflate data may look back 32 KiB into everything inflated
// before it, as in the cabinet format's MSZIP, not only into the chunk just
// before.
TEST(XFileInflate, ChunksLookBackIntoTheLast32KiBOfTheWholeBody)
{
    // Noise that deflate cannot shorten but by repeating it: the second copy
    // of the first 2000 bytes stands 7000 bytes (seven chunks) after it.
    std::string noise;
    uint32_t state = 12345;
    for (int i = 0; i < 7000; ++i)
    {
        state = state * 1103515245u + 12345u;
        noise += static_cast<char>('A' + (state >> 16) % 26);
    }
    const std::string file = "xof 0303txt 0032" + noise + noise.substr(0, 2000);
    const std::string lookingBack = CompressXFile(file, 1000);
    const std::string alone = CompressXFile(file, 1000, XChunkHistory::None);
    // The fixture holds what it should: the repeat is coded as a reference.
    ASSERT_LT(lookingBack.size() + 1000, alone.size());
    for (const std::string& compressed : {lookingBack, alone})
    {
        const Inflated inflated = Inflate(compressed);
        EXPECT_TRUE(inflated.ok) << inflated.fault;
        EXPECT_EQ(inflated.file, file);
    }
}

// What the bad-media tests write: one chunk of one stored deflate block.
TEST(XFileInflate, AStoredBlockInflates)
{
    const std::string body = "\x01\x00\x04\x00\x00\x00Mesh\x0a\x00\x0b\x00";
    std::string file = "xof 0303bzip0032";
    const uint32_t total = static_cast<uint32_t>(16 + body.size());
    file.append(reinterpret_cast<const char*>(&total), 4);
    const uint16_t sizes[] = {
        static_cast<uint16_t>(body.size()), static_cast<uint16_t>(2 + 5 + body.size()),
        static_cast<uint16_t>(body.size()), static_cast<uint16_t>(~body.size())};
    file.append(reinterpret_cast<const char*>(&sizes[0]), 4);
    file += "CK\x01";
    file.append(reinterpret_cast<const char*>(&sizes[2]), 4);
    file += body;
    const Inflated inflated = Inflate(file);
    ASSERT_TRUE(inflated.ok) << inflated.fault;
    EXPECT_EQ(inflated.file, "xof 0303bin 0032" + body);
}

struct BadCompressed
{
    const char* name;
    std::string bytes;
    const char* fault;
};

void PrintTo(const BadCompressed& bad, std::ostream* out)
{
    *out << bad.name;
}

std::vector<BadCompressed> BadFiles()
{
    const std::string quad = BinaryXQuad("brick-red.dds");
    const uint32_t total = static_cast<uint32_t>(quad.size());
    const std::vector<XChunk> one = CompressXChunks(quad);
    const std::vector<XChunk> two = CompressXChunks(quad, 100);
    const std::string whole = JoinXChunks(quad, total, one);

    std::vector<XChunk> claimsLess = one;
    claimsLess[0].inflatedSize = static_cast<uint16_t>(claimsLess[0].inflatedSize - 10);
    std::vector<XChunk> claimsMore = one;
    claimsMore[0].inflatedSize = static_cast<uint16_t>(claimsMore[0].inflatedSize + 10);
    std::vector<XChunk> claimsOneLess = one;
    claimsOneLess[0].inflatedSize = static_cast<uint16_t>(claimsOneLess[0].inflatedSize - 1);
    std::vector<XChunk> claimsOneMore = one;
    claimsOneMore[0].inflatedSize = static_cast<uint16_t>(claimsOneMore[0].inflatedSize + 1);
    std::vector<XChunk> compressedLies = one;
    compressedLies[0].compressedSize = static_cast<uint16_t>(compressedLies[0].compressedSize + 40);
    std::vector<XChunk> noSignature = one;
    noSignature[0].data[1] = 'X';
    std::vector<XChunk> damaged = one;
    damaged[0].data[2] = '\x07'; // block type 3, which deflate does not have
    // A small declared chunk whose data inflates to 60000 bytes.
    std::string bomb(60000, 'z');
    std::vector<XChunk> bombChunks = CompressXChunks("xof 0303bin 0032" + bomb);
    bombChunks[0].inflatedSize = 100;

    std::vector<BadCompressed> files = {
        {"NotCompressed", quad, "an X file that is not compressed (at byte 8)"},
        {"NoInflatedSize", quad.substr(0, 8) + "bzip0032\x10",
         "a compressed file cut off before its inflated size (at byte 16)"},
        {"InflatedSizeBelowTheHeader", JoinXChunks(quad, 15, one),
         "an inflated size smaller than the X file header (at byte 16)"},
        {"InflatedSizeAbove16MiB", JoinXChunks(quad, (16u << 20) + 1, one),
         "an inflated size larger than 16 MiB (at byte 16)"},
        {"CutInTheChunkSizes", whole.substr(0, 22),
         "a chunk's sizes cut off by the end of the file (at byte 20)"},
        {"CutInTheChunk", whole.substr(0, whole.size() - 1),
         "a chunk running past the end of the file (at byte 20)"},
        {"ChunkInflatesBeyondWhatItDeclares", JoinXChunks(quad, total - 10, claimsLess),
         "a chunk that inflates to more than it declares (at byte 20)"},
        {"ChunkInflatesShortOfWhatItDeclares", JoinXChunks(quad, total + 10, claimsMore),
         "a chunk that inflates to fewer bytes than it declares (at byte 20)"},
        {"ChunkInflatesOneByteBeyondWhatItDeclares", JoinXChunks(quad, total - 1, claimsOneLess),
         "a chunk that inflates to more than it declares (at byte 20)"},
        {"ChunkInflatesOneByteShortOfWhatItDeclares", JoinXChunks(quad, total + 1, claimsOneMore),
         "a chunk that inflates to fewer bytes than it declares (at byte 20)"},
        {"InflatedSizeAllOnes", JoinXChunks(quad, 0xFFFFFFFFu, one),
         "an inflated size larger than 16 MiB (at byte 16)"},
        {"CompressedSizeLies", JoinXChunks(quad, total, compressedLies),
         "a chunk running past the end of the file (at byte 20)"},
        {"TotalLiesHigh", JoinXChunks(quad, total + 1, one), nullptr},
        {"TotalLiesLow", JoinXChunks(quad, total - 1, one),
         "chunks that inflate to more than the file declares (at byte 20)"},
        {"NoSignature", JoinXChunks(quad, total, noSignature),
         "a chunk without its \"CK\" signature (at byte 24)"},
        {"DamagedDeflateData", JoinXChunks(quad, total, damaged),
         "a chunk whose deflate data is damaged (at byte 20)"},
        // The second chunk's sizes cut after 3 of their 4 bytes.
        {"SecondChunkCut", JoinXChunks(quad, total, two).substr(0, 20 + 4 + two[0].data.size() + 3),
         nullptr},
        {"SmallChunkThatInflatesToKilobytes", JoinXChunks(quad, 116, bombChunks),
         "a chunk that inflates to more than it declares (at byte 20)"},
    };
    return files;
}

class XFileInflateBad : public testing::TestWithParam<BadCompressed>
{
};

TEST_P(XFileInflateBad, IsRefusedWithWhatAndWhere)
{
    const BadCompressed& bad = GetParam();
    const Inflated inflated = Inflate(bad.bytes);
    EXPECT_FALSE(inflated.ok);
    if (bad.fault)
        EXPECT_EQ(inflated.fault, bad.fault);
    else
        EXPECT_FALSE(inflated.fault.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, XFileInflateBad, testing::ValuesIn(BadFiles()),
                         [](const testing::TestParamInfo<BadCompressed>& info)
                         { return std::string(info.param.name); });

// Every cut of a compressed file in two chunks is refused.
TEST(XFileInflate, EveryCutIsRefused)
{
    const std::string compressed = CompressXFile(BinaryXQuad("brick-red.dds"), 100);
    for (size_t size = 0; size < compressed.size(); ++size)
        EXPECT_FALSE(Inflate(compressed.substr(0, size)).ok) << "cut at " << size;
}

// The declared size at its bounds: the header alone and 16 MiB are taken.
TEST(XFileInflate, TheDeclaredSizeIsTakenFromTheHeaderTo16MiB)
{
    const std::string quad = BinaryXQuad("brick-red.dds");
    for (const uint32_t declared : {16u, 16u << 20})
    {
        const CExactCopy file(JoinXChunks(quad, declared, CompressXChunks(quad)));
        char fault[160] = "";
        size_t size = 0;
        EXPECT_TRUE(ReadInflatedSize(file.Data(), file.Size(), size, fault, sizeof(fault)))
            << fault;
        EXPECT_EQ(size, declared);
    }
}

TEST(XFileInflate, AnOutputOfAnotherSizeIsRefused)
{
    const CExactCopy compressed(CompressXFile(BinaryXQuad("brick-red.dds")));
    std::vector<uint8_t> output(8);
    char fault[160] = "";
    EXPECT_FALSE(InflateXFile(compressed.Data(), compressed.Size(), output.data(), output.size(),
                              fault, sizeof(fault)));
    EXPECT_STREQ(fault, "an output of another size than the file declares (at byte 16)");
}
} // namespace
