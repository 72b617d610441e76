// A device test that works in the build's run folder, as the program does:
// SetUp enters PARALLAX_RUN_DIR (defined by the test program's build) and
// opens the test device; TearDown closes the device and goes back to the
// folder the test started in. A fixture that does more calls these first in
// SetUp (and stops on a fatal failure) and last in TearDown. The device is
// the test device's own size unless the fixture names another.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/TestDevice.h"

class RunFolderTest : public ::testing::Test
{
protected:
    RunFolderTest() = default;
    RunFolderTest(UINT width, UINT height) : deviceWidth(width), deviceHeight(height) {}

    void SetUp() override
    {
        GetCurrentDirectoryA(MAX_PATH, previousFolder);
        ASSERT_TRUE(SetCurrentDirectoryA(PARALLAX_RUN_DIR));
        if (deviceWidth)
            ASSERT_EQ(S_OK, testDevice.Open(deviceWidth, deviceHeight));
        else
            ASSERT_EQ(S_OK, testDevice.Open());
    }

    void TearDown() override
    {
        testDevice.Close();
        SetCurrentDirectoryA(previousFolder);
    }

    CTestDevice testDevice;

private:
    UINT deviceWidth = 0;
    UINT deviceHeight = 0;
    char previousFolder[MAX_PATH] = "";
};
