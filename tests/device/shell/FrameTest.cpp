// One frame of the loop, the statistics it updates, the device label and the
// fatal message that closes the window, against the scripted fakes.
#include "tests/device/shell/ShellHarness.h"

#include <cstring>

#include "resources/resource.h"
#include "shell/ErrorMessages.h"

namespace
{
using Log = std::vector<std::string>;

using Frame = ShellTest;

// The first frame counts from the start of the timer, so both the scene time and the frame delta
// equal the 0.5 s advanced.
TEST_F(Frame, UpdatesRendersMeasuresAndPresentsInOrder)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    Advance(0.5);
    ASSERT_EQ(app->RenderNextFrame(), S_OK);
    EXPECT_EQ(Events(), (Log{"UpdateFrame", "RenderFrame", "UpdateFrameStats", "Present"}));
    EXPECT_FLOAT_EQ(app->sceneTime, 0.5f);
    EXPECT_FLOAT_EQ(app->frameDelta, 0.5f);
}

TEST_F(Frame, WithoutElapsedTimeNothingHappens)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    Advance(0.25);
    ASSERT_EQ(app->RenderNextFrame(), S_OK);
    // Drops the events of the first frame, so the check below sees only the second call, made with
    // the clock standing still. That call still returns S_OK but neither renders nor presents.
    log.clear();
    ASSERT_EQ(app->RenderNextFrame(), S_OK);
    EXPECT_TRUE(Events().empty());
}

TEST_F(Frame, PausedTimeDoesNotCount)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    Advance(1.0);
    ASSERT_EQ(app->RenderNextFrame(), S_OK);
    // Entering the menu loop pauses the application and leaving it resumes. The 30 s between must
    // vanish: the scene time is 1.0 + 0.25 = 1.25, and the next delta is 0.25, not 30.25.
    SendMessageA(app->mainWindow, WM_ENTERMENULOOP, 0, 0);
    Advance(30.0);
    SendMessageA(app->mainWindow, WM_EXITMENULOOP, 0, 0);
    Advance(0.25);
    ASSERT_EQ(app->RenderNextFrame(), S_OK);
    EXPECT_FLOAT_EQ(app->sceneTime, 1.25f);
    EXPECT_FLOAT_EQ(app->frameDelta, 0.25f);
}

TEST_F(Frame, FrozenSceneRendersWithoutUpdateUnlessSteppedOnce)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // The clock is not advanced in this test, yet frames are drawn: with animate off, elapsed time
    // is no condition for rendering.
    app->animate = false;
    ASSERT_EQ(app->RenderNextFrame(), S_OK);
    EXPECT_EQ(Events(), (Log{"RenderFrame", "UpdateFrameStats", "Present"}));

    log.clear();
    app->stepOnce = true;
    ASSERT_EQ(app->RenderNextFrame(), S_OK);
    EXPECT_EQ(Events(), (Log{"UpdateFrame", "RenderFrame", "UpdateFrameStats", "Present"}));
    // The frame uses up the request, so one setting of stepOnce gives exactly one update.
    EXPECT_FALSE(app->stepOnce);
    app->animate = true;
}

TEST_F(Frame, PaintRepaintsOnlyWhilePaused)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    SendMessageA(app->mainWindow, WM_PAINT, 0, 0);
    // While running, the frame loop draws anyway, so WM_PAINT must not add a frame of its own.
    EXPECT_TRUE(Only({"RenderFrame", "Present"}).empty());

    SendMessageA(app->mainWindow, WM_ENTERMENULOOP, 0, 0);
    SendMessageA(app->mainWindow, WM_PAINT, 0, 0);
    // A repaint during the pause shows the scene again without moving it, hence no UpdateFrame.
    EXPECT_EQ(Only({"UpdateFrame", "RenderFrame", "Present"}), (Log{"RenderFrame", "Present"}));
    SendMessageA(app->mainWindow, WM_EXITMENULOOP, 0, 0);
}

TEST_F(Frame, StatisticsAreWrittenByTheFirstFrameThenAboutOnceASecond)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // Far beyond any earlier reading of the process-wide statistics.
    Advance(5000.0);
    ASSERT_EQ(app->RenderNextFrame(), S_OK);
    // One frame in 5000 s is 0.0002 fps, printed as 0.00. Searching backwards from position 0 can
    // only match at the very start, which makes this a test for a prefix.
    EXPECT_EQ(std::string(app->statsLine).rfind("0.00 fps (400x300), ", 0), 0u) << app->statsLine;

    const std::string first = app->statsLine;
    // The fourth of these frames falls exactly 1.0 s after the first update and still must not
    // rewrite the line: more than a second has to pass.
    for (int frame = 1; frame <= 4; ++frame)
    {
        Advance(0.25);
        ASSERT_EQ(app->RenderNextFrame(), S_OK);
        EXPECT_EQ(app->statsLine, first) << "frame " << frame;
    }
    Advance(0.25); // 1.25 s and five frames since the first update
    ASSERT_EQ(app->RenderNextFrame(), S_OK);
    // Five frames in 1.25 s make 4.00 fps.
    EXPECT_EQ(std::string(app->statsLine).rfind("4.00 fps (400x300), ", 0), 0u) << app->statsLine;
    EXPECT_FLOAT_EQ(app->framesPerSecond, 4.0f);
}

TEST_F(Frame, StatisticsAreWrittenByAFirstFrameThatComesEarly)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // The first frame, a moment after the timer started.
    Advance(0.1);
    ASSERT_EQ(app->RenderNextFrame(), S_OK);
    // One frame over the 0.1 s that passed would be 10 fps; the line is expected to show 1.00, the
    // figure for one frame over a full second.
    EXPECT_EQ(std::string(app->statsLine).rfind("1.00 fps (400x300), ", 0), 0u) << app->statsLine;

    const std::string first = app->statsLine;
    // Just 0.6 s after the start, so the line must stay as the first frame wrote it.
    Advance(0.5);
    ASSERT_EQ(app->RenderNextFrame(), S_OK);
    EXPECT_EQ(app->statsLine, first);
}

TEST_F(Frame, FatalMessageClosesTheWindowBeforeItReturns)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // Kept in a local because app->mainWindow is null once the call returns, and the old handle is
    // needed to ask whether the window still exists.
    HWND window = app->mainWindow;
    EXPECT_EQ(app->ShowErrorMessage(E_FAIL, Fatal), E_FAIL);
    // The order matters: the message comes first, then the device's resources are invalidated and
    // destroyed, and the scene is shut down last, all before ShowErrorMessage hands back the code
    // it was given.
    EXPECT_EQ(Events(), (Log{"MessageBox", "InvalidateDeviceResources", "DestroyDeviceResources",
                             "ShutdownScene"}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->renderDevice, nullptr);
}

TEST_F(Frame, NoticeKeepsTheWindow)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    app->ShowErrorMessage(E_FAIL, Notice);
    EXPECT_EQ(Events(), (Log{"MessageBox"}));
    EXPECT_NE(app->mainWindow, nullptr);
}

TEST_F(Frame, LeakWhileAltEnterRebuildsEndsTheProgram)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // Full screen is set to a device of another type than the HAL device in use, so Alt+Enter
    // cannot just reset the device and has to release it and create a new one.
    PointFullscreenHalfAt(0, D3DDEVTYPE_REF);
    // Plays the part of an object that was never released: the device's count cannot reach zero
    // when the application lets go of it.
    halDevice.KeepExtraReference();
    SendCommand(IDM_TOGGLEFULLSCREEN);
    // The leak is reported once, as a fatal message, and the teardown it sets off does not report
    // it again.
    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, TextWith(APP_E_OBJECTS_LEAKED, kFatalSuffix));
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->renderDevice, nullptr);
    // Gives back the reference taken by KeepExtraReference, which the application knows nothing
    // about.
    halDevice.Release();
}

// Device label ----------------------------------------------------------------

struct LabelCase
{
    D3DDEVTYPE type;
    VertexProcessingType vertexProcessing;
    // The behaviour flags for CreateDevice: 0x20 is software, 0x40 hardware and 0x80 mixed vertex
    // processing, and 0x50 is hardware plus the pure-device bit 0x10.
    DWORD flags;
    const char* label;
};

void PrintTo(const LabelCase& value, std::ostream* out)
{
    *out << '"' << value.label << '"';
}

class DeviceLabel : public ShellTest, public testing::WithParamInterface<LabelCase>
{
};

TEST_P(DeviceLabel, NamesTypeAndVertexProcessingAndTheHalAdapter)
{
    // Gives the software device the same abilities as the HAL device, so that the SW cases find a
    // device record. It is done before MakeAndCreate, ahead of the searches below.
    direct3d->Adapter(0).sw = direct3d->Adapter(0).hal;
    ASSERT_EQ(MakeAndCreate(), S_OK);
    DeviceRecord* device = FindDevice(0, GetParam().type);
    ASSERT_NE(device, nullptr);
    DeviceSettings& settings = app->chosenSettings;
    // The choice is written straight into the settings, bypassing any selection logic, so that
    // each pairing of type and vertex processing can be tried.
    settings.windowedDevice = device;
    settings.windowedCombination = FindCombination(device, true, D3DFMT_X8R8G8B8);
    ASSERT_NE(settings.windowedCombination, nullptr);
    settings.windowedVertexProcessing = GetParam().vertexProcessing;

    // MakeAndCreate already opened a device with the default settings; closing and reopening puts
    // the new ones into effect.
    app->CloseDevice();
    ASSERT_EQ(app->OpenDevice(), S_OK);
    EXPECT_STREQ(app->deviceLabel, GetParam().label);
    // The last recorded call is the one made by OpenDevice above, not the one from MakeAndCreate.
    EXPECT_EQ(direct3d->createDeviceCalls.back().behaviorFlags, GetParam().flags);
    EXPECT_EQ(app->behaviorFlags, GetParam().flags);
    app->CloseDevice();
}

// Only HAL labels carry the adapter's name, and REF and SW call everything but software processing
// simulated. The value 9 matches no enumerator, so the flags are 0 and the part in parentheses
// disappears.
INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceLabel,
    testing::Values(LabelCase{D3DDEVTYPE_HAL, PURE_HARDWARE_VP, 0x50,
                              "HAL (pure hw vp): Fake Wine adapter"},
                    LabelCase{D3DDEVTYPE_HAL, HARDWARE_VP, 0x40, "HAL (hw vp): Fake Wine adapter"},
                    LabelCase{D3DDEVTYPE_HAL, MIXED_VP, 0x80, "HAL (mixed vp): Fake Wine adapter"},
                    LabelCase{D3DDEVTYPE_HAL, SOFTWARE_VP, 0x20, "HAL (sw vp): Fake Wine adapter"},
                    LabelCase{D3DDEVTYPE_REF, PURE_HARDWARE_VP, 0x50, "REF (simulated pure hw vp)"},
                    LabelCase{D3DDEVTYPE_REF, HARDWARE_VP, 0x40, "REF (simulated hw vp)"},
                    LabelCase{D3DDEVTYPE_REF, MIXED_VP, 0x80, "REF (simulated mixed vp)"},
                    LabelCase{D3DDEVTYPE_REF, SOFTWARE_VP, 0x20, "REF (sw vp)"},
                    LabelCase{D3DDEVTYPE_SW, HARDWARE_VP, 0x40, "SW (simulated hw vp)"},
                    LabelCase{D3DDEVTYPE_SW, SOFTWARE_VP, 0x20, "SW (sw vp)"},
                    LabelCase{D3DDEVTYPE_HAL, static_cast<VertexProcessingType>(9), 0,
                              "HAL: Fake Wine adapter"}),
    [](const testing::TestParamInfo<LabelCase>& info)
    {
        // The labels contain spaces and brackets, which gtest does not accept in test names, so a
        // name is put together from the type and the processing, as in RefMixedVp.
        std::string name = info.param.type == D3DDEVTYPE_HAL   ? "Hal"
                           : info.param.type == D3DDEVTYPE_REF ? "Ref"
                                                               : "Sw";
        switch (info.param.vertexProcessing)
        {
        case PURE_HARDWARE_VP:
            return name + "PureHardwareVp";
        case HARDWARE_VP:
            return name + "HardwareVp";
        case MIXED_VP:
            return name + "MixedVp";
        case SOFTWARE_VP:
            return name + "SoftwareVp";
        default:
            return name + "UnknownVp";
        }
    });

using DeviceLabelLength = ShellTest;

TEST_F(DeviceLabelLength, IsCutTo89CharactersWithALongAdapterDescription)
{
    D3DADAPTER_IDENTIFIER9& identifier = direct3d->Adapter(0).identifier;
    // Fills the whole field except the terminator, far more text than the label can hold.
    std::memset(identifier.Description, 'x', sizeof(identifier.Description) - 1);
    identifier.Description[sizeof(identifier.Description) - 1] = '\0';
    ASSERT_EQ(MakeAndCreate(), S_OK);

    const std::string label = app->deviceLabel;
    EXPECT_EQ(label.size(), 89u);
    EXPECT_EQ(label.rfind("HAL (", 0), 0u) << label;
    // The expected tail is worked out from where the prefix ends, so the test holds whichever
    // vertex processing was chosen. With "HAL (hw vp): " the prefix takes 13 characters and 76 of
    // the x's must follow.
    const size_t description = label.find(": ");
    ASSERT_NE(description, std::string::npos);
    EXPECT_EQ(label.substr(description + 2), std::string(89 - description - 2, 'x'));
}
} // namespace
