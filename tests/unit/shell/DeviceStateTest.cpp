// The table of acts against each device state, and the queue of held acts.
#include <gtest/gtest.h>

#include "shell/DeviceState.h"

namespace
{
struct StateRoutes
{
    const char* name;
    DeviceState state;
    ActRoute close;
    ActRoute changeDevice;
    ActRoute toggleFullscreen;
    // In the table a size change is never taken at once: it is held in each state before Closing,
    // and ignored from there on.
    ActRoute sizeChange;
};

// GoogleTest finds this through the type's namespace and prints the name in a failure instead of
// the row's raw bytes.
void PrintTo(const StateRoutes& value, std::ostream* out)
{
    *out << value.name;
}

class DeviceStateRoutes : public testing::TestWithParam<StateRoutes>
{
};

// Short names for the table's rows, where the routes follow the state in the order of the fields:
// close, change of device, fullscreen, size.
constexpr ActRoute Now = ActRoute::TakeNow;
constexpr ActRoute Hold = ActRoute::Hold;
constexpr ActRoute Ignore = ActRoute::Ignore;

TEST_P(DeviceStateRoutes, AreTheOnesTheStateAllows)
{
    const StateRoutes& row = GetParam();
    EXPECT_EQ(RouteOf(row.state, DeviceAct::Close), row.close);
    EXPECT_EQ(RouteOf(row.state, DeviceAct::ChangeDevice), row.changeDevice);
    EXPECT_EQ(RouteOf(row.state, DeviceAct::ToggleFullscreen), row.toggleFullscreen);
    EXPECT_EQ(RouteOf(row.state, DeviceAct::SizeChange), row.sizeChange);
}

// A close is held by every operation that has not returned, and ignored only
// once the close sequence runs; the dialog is never opened over a device
// that is not there or from inside itself.
INSTANTIATE_TEST_SUITE_P(
    States, DeviceStateRoutes,
    testing::Values(StateRoutes{"NoDevice", DeviceState::NoDevice, Now, Ignore, Ignore, Hold},
                    StateRoutes{"Creating", DeviceState::Creating, Hold, Hold, Hold, Hold},
                    StateRoutes{"Ready", DeviceState::Ready, Now, Now, Now, Hold},
                    StateRoutes{"Resetting", DeviceState::Resetting, Hold, Hold, Hold, Hold},
                    StateRoutes{"Rebuilding", DeviceState::Rebuilding, Hold, Hold, Hold, Hold},
                    StateRoutes{"AwaitingDevice", DeviceState::AwaitingDevice, Now, Ignore, Hold,
                                Hold},
                    StateRoutes{"Choosing", DeviceState::Choosing, Hold, Ignore, Hold, Hold},
                    StateRoutes{"Closing", DeviceState::Closing, Ignore, Ignore, Ignore, Ignore},
                    StateRoutes{"Closed", DeviceState::Closed, Ignore, Ignore, Ignore, Ignore}),
    [](const testing::TestParamInfo<StateRoutes>& info) { return std::string(info.param.name); });

TEST(HeldActQueue, KeepTheirOrderAndACloseApart)
{
    CHeldActs held;
    EXPECT_TRUE(held.Add(DeviceAct::ToggleFullscreen));
    EXPECT_TRUE(held.Add(DeviceAct::ChangeDevice));
    EXPECT_TRUE(held.Add(DeviceAct::Close));
    // A close is kept beside the queue, so the second one is accepted too and neither adds to the
    // count of 2 below.
    EXPECT_TRUE(held.Add(DeviceAct::Close));
    EXPECT_TRUE(held.CloseHeld());
    ASSERT_EQ(held.Count(), 2);
    EXPECT_EQ(held.Front(), DeviceAct::ToggleFullscreen);
    held.DropFront();
    EXPECT_EQ(held.Front(), DeviceAct::ChangeDevice);
    held.DropFront();
    EXPECT_TRUE(held.Empty());
    // An empty queue says nothing of a held close; Clear() must take that away as well.
    held.Clear();
    EXPECT_FALSE(held.CloseHeld());
}

TEST(HeldActQueue, HoldSixtyFourPressesInOrderAcrossTheWrap)
{
    CHeldActs held;
    // Move the start of the ring past its first slots.
    for (int i = 0; i < 10; ++i)
    {
        held.Add(DeviceAct::ChangeDevice);
        held.DropFront();
    }
    // With the start ten slots on, in a ring of 64 these presses fill slots 10 to 63 and then 0 to
    // 9.
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(held.Add(i % 2 ? DeviceAct::ChangeDevice : DeviceAct::ToggleFullscreen));
    // The 65th press is refused rather than written over the oldest, which the loop below must
    // still find at the front.
    EXPECT_FALSE(held.Add(DeviceAct::ToggleFullscreen)) << "a press beyond the room";
    EXPECT_TRUE(held.Add(DeviceAct::Close)) << "a close always finds room";
    for (int i = 0; i < 64; ++i)
    {
        // ASSERT stops the test if a press was lost, since there would be no front left to read.
        ASSERT_FALSE(held.Empty());
        EXPECT_EQ(held.Front(), i % 2 ? DeviceAct::ChangeDevice : DeviceAct::ToggleFullscreen)
            << "press " << i;
        held.DropFront();
    }
    // Neither the refused press nor the close has entered the queue: it is empty after exactly 64
    // drops.
    EXPECT_TRUE(held.Empty());
}
} // namespace
