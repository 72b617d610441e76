// BuildDeviceCursor with a real device: the device takes the system arrow and
// cursors of our own, and its refusal of a size it cannot show passes through.
#include "util/DeviceCursor.h"

#include "tests/support/TestDevice.h"
#include "tests/unit/util/TestCursor.h"

#include <gtest/gtest.h>

namespace
{
class DeviceCursorOnDevice : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(device.Open(), S_OK); }

    CTestDevice device;
};

bool Checkered(UINT x, UINT y)
{
    return (x / 4 + y / 4) % 2 == 0;
}
bool Never(UINT, UINT)
{
    return false;
}
DWORD Orange(UINT, UINT)
{
    return 0x00FF8000;
}
} // namespace

TEST_F(DeviceCursorOnDevice, TakesTheSystemArrow)
{
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);

    EXPECT_EQ(BuildDeviceCursor(device.Device(), arrow, TRUE), S_OK);
    EXPECT_EQ(BuildDeviceCursor(device.Device(), arrow, FALSE), S_OK);
}

TEST_F(DeviceCursorOnDevice, TakesMonochromeAndColourCursors)
{
    CTestCursor monochrome;
    monochrome.MakeMonochrome(32, 32, 4, 4, Checkered, Never);
    CTestCursor colour;
    colour.MakeColour(32, 32, 16, 16, Checkered, Orange);
    CTestCursor small;
    small.MakeMonochrome(8, 4, 0, 0, Checkered, Never);

    for (HCURSOR handle : {monochrome.handle, colour.handle, small.handle})
    {
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(BuildDeviceCursor(device.Device(), handle, TRUE), S_OK);
    }
    device.Device()->ShowCursor(TRUE);
    EXPECT_EQ(device.Device()->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
}

// Cursor images must be a power of two in each direction.
TEST_F(DeviceCursorOnDevice, RefusalOfTheDevicePassesThrough)
{
    CTestCursor odd;
    odd.MakeColour(24, 24, 0, 0, Checkered, Orange);
    ASSERT_NE(odd.handle, nullptr);

    EXPECT_EQ(BuildDeviceCursor(device.Device(), odd.handle, TRUE), D3DERR_INVALIDCALL);
}

TEST_F(DeviceCursorOnDevice, SurvivesAReset)
{
    CTestCursor cursor;
    cursor.MakeColour(32, 32, 1, 1, Checkered, Orange);
    ASSERT_EQ(BuildDeviceCursor(device.Device(), cursor.handle, TRUE), S_OK);

    ASSERT_EQ(device.Reset(), S_OK);

    EXPECT_EQ(BuildDeviceCursor(device.Device(), cursor.handle, TRUE), S_OK);
}
