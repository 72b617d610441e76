// BuildDeviceCursor against a recording device: real GDI cursors made with
// CreateIconIndirect / CreateCursor, the image and hot spot the device gets,
// and every failure path.
#include "util/DeviceCursor.h"

#include "tests/fakes/CursorDevice.h"
#include "tests/unit/util/TestCursor.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace
{
// Counts down the nothrow array allocations to refuse one; 0 refuses none.
int refuseNothrowArrayAllocation = 0;
// The mark stamped into the top-left corner, top row first.
const char* const kWatermark[] = {
    "XX..XX..XX..", "X.X...X.X.X.", "X.X..X..X.X.", "X.X...X.X.X.", "XX..XX..XX..",
};
constexpr UINT kWatermarkWidth = 12;
constexpr UINT kWatermarkHeight = 5;

// The two size checks come before the table lookup on purpose: && stops at the first false one, so
// a pixel outside the 12 by 5 mark never indexes past kWatermark's rows. The table is read row
// first, [y][x]; for example, (9, 4) finds 'X' and (10, 4) finds '.'.
bool InWatermark(UINT x, UINT y)
{
    return x < kWatermarkWidth && y < kWatermarkHeight && kWatermark[y][x] == 'X';
}

// Patterns that differ from row to row and column to column, so that a
// flipped or shifted image does not match.
bool AndPattern(UINT x, UINT y)
{
    // One step right changes the sum by 1 and one step down by 2, so stripes run diagonally. The
    // block at x > 20, y < 6 marks the top right corner, which would show up elsewhere after a
    // flip.
    return (x + 2 * y) % 3 == 0 || (x > 20 && y < 6);
}
bool XorPattern(UINT x, UINT y)
{
    // This equals y * (x + 1) being odd, so it is set where y is odd and x is even. (2, 3) gives 9
    // and is set, (3, 3) gives 12 and is clear, and row 0 is clear throughout.
    return (x * y + y) % 2 == 1;
}
// Red grows with x and green with y while blue stays at 0x40; (1, 2) gives 0x00081040. Alpha is
// left at zero, so the expected image has to add it. Coordinates must stay below 32: at 32 the
// product is 256 and spills into the next channel.
DWORD ColourPattern(UINT x, UINT y)
{
    return (x * 8) << 16 | (y * 8) << 8 | 0x40;
}

constexpr DWORD kOpaqueBlack = 0xFF000000;
constexpr DWORD kOpaqueWhite = 0xFFFFFFFF;
// The mark is ORed into the pixel, not written over it. Transparent 0 and opaque black both become
// 0xFF808080, opaque white stays white, and a colour such as 0xFF081040 becomes 0xFF8890C0.
constexpr DWORD kWatermarkColour = 0xFF808080;

// What the device should get for a black-and-white cursor: where the AND bit
// is set the pixel is transparent (inverting pixels included), elsewhere the
// XOR bit chooses white or black.
std::vector<DWORD> ExpectedMonochrome(UINT width, UINT height, const PixelRule& andBit,
                                      const PixelRule& xorBit, bool watermark)
{
    // Pixels are appended row by row from the top, so (x, y) lands at index y * width + x. Vector
    // equality also compares the size, so a wrong image size fails too. With the two patterns, (0,
    // 0) is transparent, (1, 0) black and (0, 1) white.
    std::vector<DWORD> image;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
        {
            DWORD pixel = andBit(x, y) ? 0 : (xorBit(x, y) ? kOpaqueWhite : kOpaqueBlack);
            if (watermark && InWatermark(x, y))
                pixel |= kWatermarkColour;
            image.push_back(pixel);
        }
    return image;
}

std::vector<DWORD> ExpectedColour(UINT width, UINT height, const PixelRule& andBit,
                                  const ColourRule& colour, bool watermark)
{
    std::vector<DWORD> image;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
        {
            // A set AND bit drops the colour altogether, giving 0 and not a colour with zero
            // alpha. Elsewhere alpha is forced to 0xFF because the colour rule supplies none.
            DWORD pixel = andBit(x, y) ? 0 : (colour(x, y) | 0xFF000000);
            if (watermark && InWatermark(x, y))
                pixel |= kWatermarkColour;
            image.push_back(pixel);
        }
    return image;
}

// Constant rules for uniform planes. As the AND rule, Always makes the whole cursor transparent
// and Never makes it opaque; as the XOR rule they choose between white and black.
bool Never(UINT, UINT)
{
    return false;
}
bool Always(UINT, UINT)
{
    return true;
}
} // namespace

// The pixel arrays come from nothrow new[]; this replacement lets a test make
// the n-th such allocation fail. Memory comes from the ordinary operator, so
// the ordinary delete[] frees it.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    // With the counter at 2, the first call takes it to 1 and succeeds, and the second takes it to
    // 0 and is refused. The > 0 test then keeps it at 0, so later allocations go through. The
    // replacement holds for the whole test program, which is why its resting value must be 0.
    if (refuseNothrowArrayAllocation > 0 && --refuseNothrowArrayAllocation == 0)
        return nullptr;
    // The ordinary operator reports failure by throwing, but this form is noexcept: an escaping
    // exception would end the program, so it is turned into null.
    try
    {
        return ::operator new[](size);
    }
    catch (...)
    {
        return nullptr;
    }
}

// A black-and-white cursor keeps its AND plane above its XOR plane in one bitmap, here 32 by 64.
// The surface must be 32 high, with the lower half read as the XOR bits.
TEST(DeviceCursor, MonochromeMaskOfDoubleHeightGivesSquareCursor)
{
    CTestCursor cursor;
    cursor.MakeMonochrome(32, 32, 3, 4, AndPattern, XorPattern);
    ASSERT_NE(cursor.handle, nullptr);
    CCursorDevice device;

    ASSERT_EQ(BuildDeviceCursor(&device, cursor.handle, FALSE), S_OK);

    EXPECT_EQ(device.surfacesMade, 1);
    EXPECT_EQ(device.requestedWidth, 32u);
    EXPECT_EQ(device.requestedHeight, 32u);
    EXPECT_EQ(device.requestedFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(device.requestedPool, D3DPOOL_SCRATCH);
    EXPECT_FALSE(device.sharedHandleRequested);
    ASSERT_EQ(device.cursorCalls, 1);
    EXPECT_EQ(device.cursor.pixels, ExpectedMonochrome(32, 32, AndPattern, XorPattern, false));
    EXPECT_TRUE(device.lastSurface->UntouchedOutsideImage());
}

TEST(DeviceCursor, CursorFromCreateCursorKeepsItsPicture)
{
    std::vector<BYTE> andPlane = MonochromeBits(32, 32, AndPattern);
    std::vector<BYTE> xorPlane = MonochromeBits(32, 32, XorPattern);
    // CreateCursor takes the two planes as separate arrays, unlike the stacked bitmap above, yet
    // the expected picture is the same.
    HCURSOR handle =
        CreateCursor(GetModuleHandleA(nullptr), 1, 2, 32, 32, andPlane.data(), xorPlane.data());
    ASSERT_NE(handle, nullptr);
    CCursorDevice device;

    // EXPECT and not ASSERT, because ASSERT would leave the test on failure and skip the
    // DestroyCursor below.
    EXPECT_EQ(BuildDeviceCursor(&device, handle, FALSE), S_OK);
    DestroyCursor(handle);

    EXPECT_EQ(device.cursor.width, 32u);
    EXPECT_EQ(device.cursor.height, 32u);
    EXPECT_EQ(device.cursor.pixels, ExpectedMonochrome(32, 32, AndPattern, XorPattern, false));
}

TEST(DeviceCursor, ColourCursorKeepsColoursUnderItsMask)
{
    CTestCursor cursor;
    cursor.MakeColour(32, 32, 0, 0, AndPattern, ColourPattern);
    ASSERT_NE(cursor.handle, nullptr);
    CCursorDevice device;

    ASSERT_EQ(BuildDeviceCursor(&device, cursor.handle, FALSE), S_OK);

    EXPECT_EQ(device.requestedWidth, 32u);
    EXPECT_EQ(device.requestedHeight, 32u);
    ASSERT_EQ(device.cursorCalls, 1);
    EXPECT_EQ(device.cursor.pixels, ExpectedColour(32, 32, AndPattern, ColourPattern, false));
    EXPECT_TRUE(device.lastSurface->UntouchedOutsideImage());
}

// A 16 by 32 colour cursor has the same outline as the stacked mask of a 16 by 16 monochrome one.
// Its height must not be halved, so the choice has to rest on the colour bitmap being present and
// not on the proportions.
TEST(DeviceCursor, ColourCursorNeedNotBeSquare)
{
    CTestCursor cursor;
    cursor.MakeColour(16, 32, 0, 0, AndPattern, ColourPattern);
    CCursorDevice device;

    ASSERT_EQ(BuildDeviceCursor(&device, cursor.handle, FALSE), S_OK);

    EXPECT_EQ(device.cursor.width, 16u);
    EXPECT_EQ(device.cursor.height, 32u);
    EXPECT_EQ(device.cursor.pixels, ExpectedColour(16, 32, AndPattern, ColourPattern, false));
}

TEST(DeviceCursor, WatermarkIsStampedOverAnyCursor)
{
    struct Case
    {
        const char* what;
        PixelRule andBit;
        PixelRule xorBit;
    };
    // The first four cases cover the four combinations of AND and XOR bits. The inverting one has
    // to come out like the transparent one, since the device image has no inverting pixel. On
    // opaque white the mark cannot be seen, as ORing grey into white changes nothing.
    const Case cases[] = {
        {"fully transparent", Always, Never},  {"inverting everywhere", Always, Always},
        {"opaque black", Never, Never},        {"opaque white", Never, Always},
        {"patterned", AndPattern, XorPattern},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTestCursor cursor;
        cursor.MakeMonochrome(32, 32, 0, 0, c.andBit, c.xorBit);
        CCursorDevice device;

        ASSERT_EQ(BuildDeviceCursor(&device, cursor.handle, TRUE), S_OK);

        EXPECT_EQ(device.cursor.pixels, ExpectedMonochrome(32, 32, c.andBit, c.xorBit, true));
    }
}

TEST(DeviceCursor, WatermarkOverTransparentPixelsIsOpaqueMidGrey)
{
    CTestCursor cursor;
    cursor.MakeMonochrome(32, 32, 0, 0, Always, Never);
    CCursorDevice device;

    ASSERT_EQ(BuildDeviceCursor(&device, cursor.handle, TRUE), S_OK);

    // The size is asserted first because the lines below index straight into the vector. Positions
    // are y * 32 + x, so (9, 4) is element 137. They are written out by hand, which checks the
    // mark without going through InWatermark.
    ASSERT_EQ(device.cursor.pixels.size(), 32u * 32u);
    EXPECT_EQ(device.cursor.pixels[0], kWatermarkColour);          // (0, 0) is marked
    EXPECT_EQ(device.cursor.pixels[2], 0u);                        // (2, 0) is not
    EXPECT_EQ(device.cursor.pixels[4 * 32 + 10], 0u);              // (10, 4) is not
    EXPECT_EQ(device.cursor.pixels[4 * 32 + 9], kWatermarkColour); // (9, 4) is
    EXPECT_EQ(device.cursor.pixels[5 * 32 + 0], 0u);               // below the mark
}

TEST(DeviceCursor, WatermarkOnColourCursorKeepsTheRestOfTheImage)
{
    CTestCursor cursor;
    cursor.MakeColour(32, 32, 0, 0, AndPattern, ColourPattern);
    CCursorDevice device;

    ASSERT_EQ(BuildDeviceCursor(&device, cursor.handle, TRUE), S_OK);

    EXPECT_EQ(device.cursor.pixels, ExpectedColour(32, 32, AndPattern, ColourPattern, true));
}

TEST(DeviceCursor, SmallCursorGetsOnlyThePartOfTheWatermarkInsideIt)
{
    struct Size
    {
        UINT width;
        UINT height;
    };
    // The sizes cut the mark on the right, at the bottom, on both sides, or not at all (12 by 5
    // fits exactly). At 1 by 1 one grey pixel remains. The background is transparent, so a mark
    // pixel that wraps into the next row shows up as a nonzero value.
    const Size sizes[] = {{8, 32}, {32, 4}, {8, 3}, {12, 5}, {16, 2}, {1, 1}};
    for (const Size& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        CTestCursor cursor;
        cursor.MakeMonochrome(size.width, size.height, 0, 0, Always, Never);
        ASSERT_NE(cursor.handle, nullptr);
        CCursorDevice device;

        ASSERT_EQ(BuildDeviceCursor(&device, cursor.handle, TRUE), S_OK);

        EXPECT_EQ(device.cursor.width, size.width);
        EXPECT_EQ(device.cursor.height, size.height);
        EXPECT_EQ(device.cursor.pixels,
                  ExpectedMonochrome(size.width, size.height, Always, Never, true));
        EXPECT_TRUE(device.lastSurface->UntouchedOutsideImage());
    }
}

TEST(DeviceCursor, HotSpotReachesTheDeviceUnchanged)
{
    struct HotSpot
    {
        UINT x;
        UINT y;
    };
    // The unequal pairs reveal swapped coordinates, and 31 is the last valid row or column, so an
    // off-by-one or a clamp would show at the edges.
    const HotSpot hotSpots[] = {{0, 0}, {7, 19}, {31, 0}, {0, 31}, {31, 31}};
    for (const HotSpot& hotSpot : hotSpots)
    {
        SCOPED_TRACE(testing::Message() << hotSpot.x << ", " << hotSpot.y);
        CTestCursor monochrome;
        monochrome.MakeMonochrome(32, 32, hotSpot.x, hotSpot.y, AndPattern, XorPattern);
        CTestCursor colour;
        colour.MakeColour(32, 32, hotSpot.x, hotSpot.y, AndPattern, ColourPattern);
        for (HCURSOR handle : {monochrome.handle, colour.handle})
        {
            CCursorDevice device;
            ASSERT_EQ(BuildDeviceCursor(&device, handle, TRUE), S_OK);
            EXPECT_EQ(device.cursor.hotSpotX, hotSpot.x);
            EXPECT_EQ(device.cursor.hotSpotY, hotSpot.y);
        }
    }
}

TEST(DeviceCursor, SystemArrowCursorIsAccepted)
{
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    ICONINFO info = {};
    // GetIconInfo hands out new bitmaps that the caller must delete, hence the DeleteObject calls
    // below. The arrow itself is a shared system cursor and is not destroyed.
    ASSERT_TRUE(GetIconInfo(arrow, &info));
    BITMAP mask = {};
    GetObjectA(info.hbmMask, sizeof(mask), &mask);
    // Without a colour bitmap the mask holds two stacked planes, so a mask height of 64 means a
    // cursor 32 high. Either kind of system arrow is therefore accepted.
    const UINT height = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    CCursorDevice device;

    EXPECT_EQ(BuildDeviceCursor(&device, arrow, TRUE), S_OK);

    EXPECT_EQ(device.cursor.width, static_cast<UINT>(mask.bmWidth));
    EXPECT_EQ(device.cursor.height, height);
    EXPECT_EQ(device.cursor.hotSpotX, info.xHotspot);
    EXPECT_EQ(device.cursor.hotSpotY, info.yHotspot);
}

TEST(DeviceCursor, UnreadableHandleFailsBeforeTouchingTheDevice)
{
    CTestCursor destroyed;
    destroyed.MakeMonochrome(32, 32, 0, 0, AndPattern, XorPattern);
    DestroyCursor(destroyed.handle);
    // The numeric handle value outlives the cursor and serves as the stale case. The wrapper's own
    // handle is then cleared so that it no longer refers to a destroyed cursor.
    const HCURSOR stale = destroyed.handle;
    destroyed.handle = nullptr;

    for (HCURSOR handle : {static_cast<HCURSOR>(nullptr), stale})
    {
        CCursorDevice device;
        EXPECT_EQ(BuildDeviceCursor(&device, handle, TRUE), E_FAIL);
        EXPECT_EQ(device.surfacesMade, 0);
        EXPECT_EQ(device.cursorCalls, 0);
    }
}

TEST(DeviceCursor, SurfaceCreationFailurePassesTheDeviceCode)
{
    CTestCursor cursor;
    cursor.MakeColour(32, 32, 0, 0, AndPattern, ColourPattern);
    // Several different codes are tried so that a fixed error return could not pass.
    for (HRESULT code : {D3DERR_OUTOFVIDEOMEMORY, E_OUTOFMEMORY, D3DERR_INVALIDCALL})
    {
        CCursorDevice device;
        device.createSurfaceResult = code;
        EXPECT_EQ(BuildDeviceCursor(&device, cursor.handle, TRUE), code);
        EXPECT_EQ(device.cursorCalls, 0);
    }
}

TEST(DeviceCursor, FailedLockReturnsItsCodeAndLeavesTheCursorAlone)
{
    CTestCursor cursor;
    cursor.MakeColour(32, 32, 0, 0, AndPattern, ColourPattern);
    for (HRESULT code : {D3DERR_INVALIDCALL, D3DERR_WASSTILLDRAWING})
    {
        CCursorDevice device;
        device.lockResult = code;
        EXPECT_EQ(BuildDeviceCursor(&device, cursor.handle, TRUE), code);
        EXPECT_EQ(device.cursorCalls, 0);
        ASSERT_NE(device.lastSurface, nullptr);
        // By the time the lock fails the surface exists, so this path has to release it. A count
        // of 1 means the builder gave its reference back.
        EXPECT_EQ(device.lastSurface->References(), 1u) << "surface not released";
    }
}

TEST(DeviceCursor, DeviceVerdictOnTheCursorIsTheResult)
{
    struct Case
    {
        HRESULT device;
        HRESULT result;
    };
    const Case cases[] = {
        {S_OK, S_OK},
        {S_FALSE, S_OK},
        {D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {D3DERR_DEVICELOST, D3DERR_DEVICELOST},
        {E_FAIL, E_FAIL},
    };
    CTestCursor cursor;
    cursor.MakeMonochrome(32, 32, 0, 0, AndPattern, XorPattern);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.device);
        CCursorDevice device;
        device.setCursorResult = c.device;
        EXPECT_EQ(BuildDeviceCursor(&device, cursor.handle, FALSE), c.result);
        EXPECT_EQ(device.cursorCalls, 1);
        EXPECT_EQ(device.lastSurface->References(), 1u) << "surface not released";
    }
}

TEST(DeviceCursor, SurfaceIsUnlockedWhenHandedOverAndReleasedAfterwards)
{
    CTestCursor cursor;
    cursor.MakeColour(32, 32, 0, 0, AndPattern, ColourPattern);
    CCursorDevice device;

    ASSERT_EQ(BuildDeviceCursor(&device, cursor.handle, TRUE), S_OK);

    // This is the state recorded with the cursor call; the next line checks the state after the
    // build has returned.
    EXPECT_FALSE(device.cursor.surfaceLocked);
    EXPECT_FALSE(device.lastSurface->IsLocked());
    EXPECT_EQ(device.lastSurface->References(), 1u);
}

TEST(DeviceCursor, FailedAllocationIsOutOfMemory)
{
    struct Case
    {
        const char* what;
        bool colour;
        int refused; // which pixel array is refused: 1 the mask, 2 the colour
    };
    const Case cases[] = {
        {"mask of a monochrome cursor", false, 1},
        {"mask of a colour cursor", true, 1},
        {"colour of a colour cursor", true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTestCursor cursor;
        if (c.colour)
            cursor.MakeColour(32, 32, 0, 0, AndPattern, ColourPattern);
        else
            cursor.MakeMonochrome(32, 32, 0, 0, AndPattern, XorPattern);
        CCursorDevice device;

        // Armed right before the call and cleared right after it, ahead of any assertion, so that
        // no other allocation is counted or refused.
        refuseNothrowArrayAllocation = c.refused;
        const HRESULT result = BuildDeviceCursor(&device, cursor.handle, TRUE);
        const int left = refuseNothrowArrayAllocation;
        refuseNothrowArrayAllocation = 0;

        // Zero proves that the refused allocation was really reached. For the colour array the
        // mask takes the counter from 2 to 1 and the colour array takes it to 0; a remainder would
        // mean the failure never happened.
        EXPECT_EQ(left, 0) << "fewer allocations than expected";
        EXPECT_EQ(result, E_OUTOFMEMORY);
        EXPECT_EQ(device.cursorCalls, 0);
        ASSERT_NE(device.lastSurface, nullptr);
        EXPECT_EQ(device.lastSurface->References(), 1u) << "surface not released";
    }
}
