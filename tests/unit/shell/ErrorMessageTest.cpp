// ShowErrorMessage on an application without a window: every text with each
// kind of message, the icons, the fatal latch. (Closing the window is tested
// with a real window in the device tests.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/ErrorMessages.h"
#include "shell/GraphicsApp.h"

namespace
{
// Arguments of one message box call. The strings are copies, so they can be checked after the
// caller's buffers are gone.
struct Box
{
    HWND owner;
    std::string text;
    std::string title;
    UINT type;
};

// Global because the replacement is a plain function pointer with no context argument; SetUp
// empties it between tests.
std::vector<Box> boxes;

// Has the signature and calling convention of MessageBoxA and answers IDOK at once, so no dialog
// waits for a user. Text and title must not be null, as they are turned into strings.
int WINAPI RecordBox(HWND owner, LPCSTR text, LPCSTR title, UINT type)
{
    boxes.push_back({owner, text, title, type});
    return IDOK;
}

class ShowErrorMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        boxes.clear();
        ReplaceMessageBoxFunction(RecordBox);
        // The latch outlives a single app object, so a fatal message in one test would silence the
        // next one without this.
        ResetFatalLatchForTesting();
        app.caption = "caption of the test";
    }

    // Created without a window, hence the null owner expected for the boxes.
    CGraphicsApp app;
};

const HRESULT kCodes[] = {
    APP_E_DIRECT3D_UNAVAILABLE,
    APP_E_NO_USABLE_DEVICE,
    APP_E_DESKTOP_MODE_UNSUITABLE,
    APP_E_NO_ACCELERATOR,
    APP_E_ACCELERATOR_LACKS_FEATURES,
    APP_E_ACCELERATOR_NOT_WINDOWABLE,
    APP_E_NOT_WINDOWABLE_IN_DESKTOP_MODE,
    APP_E_LACKS_FEATURES_IN_DESKTOP_MODE,
    APP_E_OBJECTS_LEAKED,
    APP_E_MEDIA_MISSING,
    static_cast<HRESULT>(0x80070002),
    APP_E_DEVICE_RESET_FAILED,
    APP_E_REFERENCE_RENDERS_NOTHING,
    APP_E_SETTINGS_INCOMPLETE,
    APP_E_NO_WINDOWED_SETTINGS,
    APP_E_NO_FULLSCREEN_SETTINGS,
    APP_E_MESH_MALFORMED,
    E_OUTOFMEMORY,
    D3DERR_OUTOFVIDEOMEMORY,
    E_FAIL,
};

// The kind is an int so that the table can hold a value outside the named ones; it is cast at the
// call.
struct KindCase
{
    int kind;
    const char* suffix;
    UINT icon;
};

// The suffixes are spelled out here instead of taken from the shell's constants, so a change to
// those constants fails the comparison.
const KindCase kKinds[] = {
    {Notice, "", MB_ICONWARNING},
    {Fatal, "\n\nThis sample will now exit.", MB_ICONERROR},
    {ReferenceFallback,
     "\n\nSwitching to the reference rasterizer,\na software device that implements the "
     "entire\nDirect3D feature set, but runs very slowly.",
     MB_ICONWARNING},
    {7, "", MB_ICONWARNING}, // any other kind behaves as Notice
};

TEST_F(ShowErrorMessageTest, ShowsEveryTextWithTheSuffixAndIconOfEachKind)
{
    for (const KindCase& kind : kKinds)
        for (HRESULT code : kCodes)
        {
            // Needed for each code: after the first Fatal message the latch would suppress the
            // boxes for the remaining codes and for the kinds that follow.
            ResetFatalLatchForTesting();
            boxes.clear();
            // The code comes back unchanged, which lets a caller show a message and return the
            // failure in one statement.
            EXPECT_EQ(app.ShowErrorMessage(code, static_cast<MessageKind>(kind.kind)), code);
            // Ends the test if no box was recorded, since the lines below read element 0.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, std::string(ErrorMessageText(code)) + kind.suffix)
                << "code " << std::hex << code << " kind " << kind.kind;
            EXPECT_EQ(boxes[0].type, kind.icon);
            EXPECT_EQ(boxes[0].owner, nullptr);
            EXPECT_EQ(boxes[0].title, "caption of the test");
        }
}

TEST_F(ShowErrorMessageTest, NoUsableDeviceFatalIsTheExitMessage)
{
    app.ShowErrorMessage(APP_E_NO_USABLE_DEVICE, Fatal);
    ASSERT_EQ(boxes.size(), 1u);
    // Text and suffix are joined directly; the blank line between them comes from the two newlines
    // that open the suffix.
    EXPECT_EQ(boxes[0].text, "Could not find any compatible Direct3D\ndevices.\n\n"
                             "This sample will now exit.");
}

TEST_F(ShowErrorMessageTest, FallbackWithOutOfVideoMemoryNamesTheReferenceRasterizer)
{
    app.ShowErrorMessage(D3DERR_OUTOFVIDEOMEMORY, ReferenceFallback);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Not enough video memory.\n\nSwitching to the reference "
                             "rasterizer,\na software device that implements the entire\n"
                             "Direct3D feature set, but runs very slowly.");
}

TEST_F(ShowErrorMessageTest, NoticeLeavesLaterMessagesShown)
{
    app.ShowErrorMessage(E_FAIL, Notice);
    app.ShowErrorMessage(E_FAIL, ReferenceFallback);
    // Two boxes prove that neither Notice nor ReferenceFallback sets the latch.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(FatalMessageShown());
}

TEST_F(ShowErrorMessageTest, AfterAFatalMessageNothingMoreIsShown)
{
    EXPECT_EQ(app.ShowErrorMessage(APP_E_OBJECTS_LEAKED, Fatal), APP_E_OBJECTS_LEAKED);
    EXPECT_TRUE(FatalMessageShown());
    // From here on the latch suppresses the box for all three kinds, a second Fatal included, yet
    // the call still returns the code it was given, not that of the first message.
    EXPECT_EQ(app.ShowErrorMessage(APP_E_DEVICE_RESET_FAILED, Fatal), APP_E_DEVICE_RESET_FAILED);
    EXPECT_EQ(app.ShowErrorMessage(E_OUTOFMEMORY, Notice), E_OUTOFMEMORY);
    EXPECT_EQ(app.ShowErrorMessage(E_FAIL, ReferenceFallback), E_FAIL);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ShowErrorMessageTest, FatalWithoutAWindowOnlyShowsTheBox)
{
    // Precondition of the test: with no window there is nothing to close, so the box is the one
    // visible effect.
    ASSERT_EQ(app.mainWindow, nullptr);
    app.ShowErrorMessage(APP_E_DIRECT3D_UNAVAILABLE, Fatal);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(app.mainWindow, nullptr);
}
} // namespace
