// The readers' shared cursor: little-endian fields read only where they fit,
// bounds that no 64-bit sum can wrap, sums and products that saturate
// instead of wrapping, and the fault with its byte, the first one kept.
#include "util/ByteCursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// Exercises the pieces a binary reader builds on: saturating arithmetic for sizes, a cursor that
// checks each read against its buffer, and a fault object that writes a message into the caller's
// text buffer. The cursor tests follow one rule: a refused read, seek or take returns false and
// leaves the offset where it was. Huge 64-bit values probe the places where a plain addition would
// wrap round and seem to fit.
constexpr uint64_t kMax = ~uint64_t(0);
constexpr uint64_t kCeiling = 281474976710656ull; // 2^48

struct SaturationCase
{
    uint64_t a;
    uint64_t b;
    uint64_t sum;
    uint64_t product;
};

TEST(ByteCursor, SumsAndProductsSaturateAndNeverWrap)
{
    // A zero factor gives 0 even against kMax. 2^24 * 2^24 is exactly the ceiling, and one more on
    // either factor is cut back to it. 2^32 * 2^32 would wrap to 0 in 64 bits, as would kMax + 1.
    const SaturationCase cases[] = {
        {0, kMax, kCeiling, 0},
        {3, 5, 8, 15},
        {1ull << 24, 1ull << 24, 33554432ull, kCeiling},
        {1ull << 24, (1ull << 24) + 1, 33554433ull, kCeiling},
        {1ull << 32, 1ull << 32, 8589934592ull, kCeiling},
        {1ull << 47, 1ull << 47, kCeiling, kCeiling},
        {kCeiling - 1, 1, kCeiling, kCeiling - 1},
        {kMax, 1, kCeiling, kCeiling},
        {kMax, kMax, kCeiling, kCeiling},
    };
    for (const SaturationCase& c : cases)
    {
        EXPECT_EQ(SaturatedSum(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(SaturatedSum(c.b, c.a), c.sum) << c.b << " + " << c.a;
        EXPECT_EQ(SaturatedProduct(c.a, c.b), c.product) << c.a << " * " << c.b;
    }
}

TEST(ByteCursor, ReadsLittleEndianFieldsOnlyWhereTheyFit)
{
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    CByteCursor in(bytes, sizeof(bytes));
    uint8_t b = 0;
    uint16_t w = 0;
    uint32_t d = 0;
    // The three reads take 1 + 2 + 4 = 7 bytes, the whole buffer, from offsets 0, 1 and 3, so no
    // alignment is needed.
    ASSERT_TRUE(in.Byte(b));
    ASSERT_TRUE(in.Word(w));
    ASSERT_TRUE(in.Dword(d));
    EXPECT_EQ(b, 0x01);
    EXPECT_EQ(w, 0x0302);
    EXPECT_EQ(d, 0x07060504u);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.Byte(b));
    EXPECT_EQ(in.Offset(), 7u);

    ASSERT_TRUE(in.Seek(5));
    EXPECT_FALSE(in.Dword(d));
    EXPECT_EQ(in.Offset(), 5u);
    EXPECT_EQ(in.Left(), 2u);
    EXPECT_FALSE(in.Seek(8));
    EXPECT_EQ(in.Offset(), 5u);

    // An absolute read at 3 ends at 3 + 4 = 7, just inside; at 4 it would need an eighth byte.
    EXPECT_TRUE(in.DwordAt(3, d));
    EXPECT_EQ(d, 0x07060504u);
    EXPECT_FALSE(in.DwordAt(4, d));
}

TEST(ByteCursor, NoBoundWrapsIn64Bits)
{
    const uint8_t bytes[8] = {};
    CByteCursor in(bytes, sizeof(bytes));
    // An empty range may start at the end, offset 8, but not beyond it at 9.
    EXPECT_TRUE(in.Fits(8, 0));
    EXPECT_TRUE(in.Fits(0, 8));
    EXPECT_FALSE(in.Fits(0, 9));
    EXPECT_FALSE(in.Fits(9, 0));
    // 1 + kMax wraps to 0, which a check on the plain sum would accept.
    EXPECT_FALSE(in.Fits(1, kMax));
    EXPECT_FALSE(in.Fits(kMax, 1));
    EXPECT_EQ(in.Span(2, 6), bytes + 2);
    EXPECT_EQ(in.Span(2, 7), nullptr);

    const uint8_t* first = nullptr;
    ASSERT_TRUE(in.Skip(3));
    // Five bytes are left after the skip. Both refused takes must leave the cursor at 3, or the
    // next one would not start at bytes + 3.
    EXPECT_FALSE(in.Take(kMax, first));
    EXPECT_FALSE(in.Take(6, first));
    ASSERT_TRUE(in.Take(5, first));
    EXPECT_EQ(first, bytes + 3);
    EXPECT_TRUE(in.AtEnd());
}

TEST(ByteCursor, AStartPastTheEndOrNoBytesLeaveNothingToRead)
{
    const uint8_t bytes[4] = {};
    // The start of 9 is clamped to the size, 4.
    const CByteCursor late(bytes, sizeof(bytes), 9);
    EXPECT_EQ(late.Offset(), 4u);
    EXPECT_EQ(late.Left(), 0u);
    // A null pointer makes the size 0, whatever size was passed.
    const CByteCursor none(nullptr, 16);
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_EQ(none.Span(0, 1), nullptr);
}

TEST(ByteCursor, TheFaultNamesItsByteAndTheFirstIsKept)
{
    char text[64] = "old";
    CReaderFault fault(text, sizeof(text));
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(fault.Set("a count past the end", 12));
    EXPECT_FALSE(fault.Set("a second fault", 40));
    EXPECT_STREQ(text, "a count past the end (at byte 12)");
    EXPECT_TRUE(fault.failed);

    // Unlike a second Set, Write replaces the text already there. The offset lies above 2^32, so
    // it must be printed as 64 bits.
    EXPECT_FALSE(fault.Write(5000000000ull, "pixels at byte %u", 7u));
    EXPECT_STREQ(text, "pixels at byte 7 (at byte 5000000000)");
}

TEST(ByteCursor, AFaultIsCutToItsBufferAndAlwaysEnds)
{
    // The size includes the NUL: with 8, "abc (at byte 3)" keeps its first 7 characters.
    struct Case
    {
        size_t size;
        const char* what;
        const char* written;
    } const cases[] = {
        {10, "abcdefghijkl", "abcdefghi"},
        {8, "abc", "abc (at"},
        {5, "abcd", "abcd"},
        {1, "abc", ""},
    };
    for (const Case& c : cases)
    {
        char text[16];
        // The filler makes a missing terminator show up as trailing x characters, while the NUL in
        // the last byte keeps the comparison inside the array.
        std::string(15, 'x').copy(text, 15);
        text[15] = '\0';
        CReaderFault fault(text, c.size);
        fault.Set(c.what, 3);
        EXPECT_STREQ(text, c.written) << c.size;
    }
    CReaderFault none(nullptr, 0);
    EXPECT_FALSE(none.Set("nowhere to write", 1));
}
} // namespace
