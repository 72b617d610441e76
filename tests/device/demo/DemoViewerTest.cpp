// The viewer's controls: the camera dragged and zoomed with the mouse, the
// screenshot's names and file, the relief's tuning keys and the help overlay,
// through the app's own message handler on the test device.
#include "tests/device/demo/DemoFixture.h"

#include <windowsx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo/Screenshot.h"
#include "demo/ViewerControls.h"
#include "resources/resource.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/TestFiles.h"

namespace
{
// Packs x into the low word and y into the high word, as mouse messages carry them. Going through
// SHORT keeps a negative coordinate as its 16-bit pattern: -30 becomes 0xFFE2, which reads back as
// -30 once the word is taken as signed.
LPARAM At(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)),
                      static_cast<WORD>(static_cast<SHORT>(y)));
}

// Gives bare file names without the folder, in the order the file system reports them, so callers
// put the folder back in front before opening or deleting. No match and a missing folder both give
// an empty list.
std::vector<std::string> FilesLike(const std::string& folder, const char* pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found = {};
    HANDLE search = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // The first match is already in found when the search opens, so it is stored before the next
    // one is asked for.
    do
        names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// Width and height from a PNG's IHDR chunk, which follows the signature.
bool PngSize(const std::string& bytes, unsigned* width, unsigned* height)
{
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type (at 12) and 4 each
    // for width (at 16) and height (at 20). On false the outputs are left as they were.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return false;
    // PNG numbers are big-endian: 00 00 02 00 reads as 512. The bytes are taken as unsigned char
    // because a plain char of 0x80 or more could be sign-extended and spoil the upper bits.
    auto word = [&](size_t at)
    {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
        return (unsigned(b[0]) << 24) | (unsigned(b[1]) << 16) | (unsigned(b[2]) << 8) | b[3];
    };
    *width = word(16);
    *height = word(20);
    return true;
}

// Called to initialise kStartFolder, before the tests run, so the result does not depend on which
// test moves the working folder first.
std::string CurrentFolder()
{
    char here[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, here);
    return here;
}
// The program's own scratch folder, where it starts: the cases that work in
// the run folder move the working folder there and do not move it back.
const std::string kStartFolder = CurrentFolder();

// Makes the folder under kStartFolder, or takes the one left by an earlier run, and deletes its
// PNG files. The tests that count files or expect the first free name depend on this emptying;
// files of other types stay.
std::string ScratchFolder(const char* name)
{
    const std::string folder = kStartFolder + "\\" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const std::string& file : FilesLike(folder, "*.png"))
        DeleteFileA((folder + "\\" + file).c_str());
    return folder;
}

// Turns each char into one wide character with no code page conversion, which is right for ASCII
// paths.
std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The third field of SYSTEMTIME is the day of the week, here 1 for Monday, and the day of the
// month comes after it.
const SYSTEMTIME kShotTime = {2027, 1, 1, 4, 1, 2, 3, 0}; // 2027-01-04 01:02:03

// A shot of one black pixel at kShotTime into the folder.
HRESULT WriteBlackPixel(const std::string& folder, char* path, int pathSize)
{
    // Three zero bytes are one black RGB pixel. The array stays on this stack frame and the frame
    // description just points at it, so it is not handed to FreeFramePixels as a captured frame
    // is.
    unsigned char rgb[3] = {};
    FramePixels pixels;
    pixels.width = pixels.height = 1;
    pixels.rgb = rgb;
    return WriteScreenshot(pixels, folder.c_str(), kShotTime, path, pathSize);
}

// ---- screenshot names and files ----------------------------------------------

TEST(ScreenshotName, FirstShotHasTheTimeAndLaterOnesOfTheSecondCountFromTwo)
{
    // Sequence 1 gives the plain name, and from 2 on the number is appended without padding.
    const struct
    {
        int sequence;
        const char* name;
    } cases[] = {
        {1, "parallax-20270104-010203.png"},
        {2, "parallax-20270104-010203-2.png"},
        {12, "parallax-20270104-010203-12.png"},
        {99, "parallax-20270104-010203-99.png"},
    };
    for (const auto& test : cases)
    {
        char name[64] = "";
        EXPECT_EQ(FormatScreenshotName(kShotTime, test.sequence, name, sizeof name), S_OK);
        EXPECT_STREQ(name, test.name);
    }
    // The 999 milliseconds must not round the second up: the name still ends in 58. The 5 is the
    // weekday, so a formatter that took it for the day would give 19991205.
    const SYSTEMTIME late = {1999, 12, 5, 31, 23, 59, 58, 999};
    char name[64] = "";
    FormatScreenshotName(late, 1, name, sizeof name);
    EXPECT_STREQ(name, "parallax-19991231-235958.png");
}

TEST(ScreenshotName, BadBuffersAndSequencesAreRefusedAndShortBuffersCut)
{
    char name[10] = "x";
    EXPECT_EQ(FormatScreenshotName(kShotTime, 1, nullptr, 10), E_INVALIDARG);
    EXPECT_EQ(FormatScreenshotName(kShotTime, 1, name, 0), E_INVALIDARG);
    EXPECT_EQ(FormatScreenshotName(kShotTime, 0, name, 10), E_INVALIDARG);
    // A short buffer is not an error: ten bytes hold the nine characters of "parallax-" and the
    // terminator, and the call still returns S_OK.
    EXPECT_EQ(FormatScreenshotName(kShotTime, 1, name, 10), S_OK);
    EXPECT_STREQ(name, "parallax-");
}

TEST(ScreenshotFile, ShotsOfOneSecondGetSuffixesAndNoneOverwritesAnother)
{
    const std::string folder = ScratchFolder("ScreenshotFile.Suffixes");
    // Width 4 by height 3 by three channels, 36 bytes with no padding between rows.
    unsigned char rgb[4 * 3 * 3] = {};
    FramePixels pixels;
    pixels.width = 4;
    pixels.height = 3;
    pixels.rgb = rgb;
    char path[kScreenshotPathSize] = "";
    ASSERT_EQ(WriteScreenshot(pixels, folder.c_str(), kShotTime, path, sizeof path), S_OK);
    EXPECT_EQ(std::string(path), folder + "\\parallax-20270104-010203.png");
    // The first file's bytes are kept so that the check after the later shots can tell whether
    // they wrote over it.
    const std::string first = ReadFileText(path);

    // With equal pixels an overwritten first file would hold the same bytes, and the comparison
    // below would not notice.
    rgb[0] = 0xFF; // the second shot differs
    ASSERT_EQ(WriteScreenshot(pixels, folder.c_str(), kShotTime, path, sizeof path), S_OK);
    EXPECT_EQ(std::string(path), folder + "\\parallax-20270104-010203-2.png");
    ASSERT_EQ(WriteScreenshot(pixels, folder.c_str(), kShotTime, path, sizeof path), S_OK);
    EXPECT_EQ(std::string(path), folder + "\\parallax-20270104-010203-3.png");

    EXPECT_EQ(ReadFileText(folder + "\\parallax-20270104-010203.png"), first);
    unsigned width = 0, height = 0;
    ASSERT_TRUE(PngSize(first, &width, &height));
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(height, 3u);
    // Exactly three PNG files also means that no extra one was left behind while looking for a
    // free name.
    EXPECT_EQ(FilesLike(folder, "*.png").size(), 3u);
}

TEST(ScreenshotFile, AllNamesOfTheSecondTakenFailsWithoutTouchingThem)
{
    const std::string folder = ScratchFolder("ScreenshotFile.NamesTaken");
    // Takes each name from the plain one up to the last suffix, using the formatter itself, so the
    // writer finds no free name for this second.
    for (int sequence = 1; sequence <= kScreenshotsPerSecond; ++sequence)
    {
        char name[64];
        FormatScreenshotName(kShotTime, sequence, name, sizeof name);
        FILE* file = std::fopen((folder + "\\" + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("kept", file);
        std::fclose(file);
    }
    char path[kScreenshotPathSize] = "";
    // When the names run out, the writer reports that the file exists; it neither reuses a name
    // nor goes on to 100. The text in the last file and the count of 99 confirm both.
    EXPECT_EQ(WriteBlackPixel(folder, path, sizeof path), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadFileText(folder + "\\parallax-20270104-010203-99.png"), "kept");
    EXPECT_EQ(FilesLike(folder, "*.png").size(), 99u);
}

TEST(ScreenshotFile, AFolderThatCannotBeWrittenFailsAndLeavesNothing)
{
    // ScratchFolder makes the outer folder, but nothing makes "missing" inside it, so the path is
    // well formed and its last folder is absent.
    const std::string folder = ScratchFolder("ScreenshotFile.NoFolder") + "\\missing";
    char path[kScreenshotPathSize] = "";
    EXPECT_EQ(WriteBlackPixel(folder, path, sizeof path), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    // The failed write must not have created the folder on the way.
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A picture at a name the user gave: PNG or BMP of the same pixels, replacing
// the file there. Two pixels, (255, 128, 64) and (1, 2, 3): a BMP holds rows
// of blue, green, red, each padded to four bytes, after a 54-byte header.
TEST(PictureFile, WritesPngOrBmpOverAnExistingFile)
{
    const std::string folder = ScratchFolder("PictureFile.Types");
    unsigned char rgb[] = {255, 128, 64, 1, 2, 3};
    FramePixels pixels;
    pixels.width = 2;
    pixels.height = 1;
    pixels.rgb = rgb;

    const std::string bmp = folder + "\\frame 40.bmp";
    // The old file is 500 bytes and the new one 62, so a writer that opened it without cutting its
    // length would fail the size check below.
    ASSERT_TRUE(WriteFileBytes(bmp, std::vector<uint8_t>(500, 'x')));
    ASSERT_EQ(WritePictureFile(pixels, Widen(bmp).c_str(), PictureFileType::Bmp), S_OK);
    const std::vector<uint8_t> bytes = ReadFileBytes(bmp);
    // Two pixels take 6 bytes, padded to 8 to end the row on a multiple of four, after the 54-byte
    // header.
    ASSERT_EQ(bytes.size(), 54u + 8u);
    // The header fields are stored low byte first, so for values this small one byte at each
    // offset is enough to check.
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[18], 2); // width
    EXPECT_EQ(bytes[22], 1); // height
    EXPECT_EQ(bytes[28], 24); // bits a pixel
    // The first pixel (255, 128, 64) comes out as 64, 128, 255, the second as 3, 2, 1, and two
    // zero bytes fill the row.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.end()),
              (std::vector<uint8_t>{64, 128, 255, 3, 2, 1, 0, 0}));

    const std::string png = folder + "\\frame.png";
    ASSERT_TRUE(WriteFileBytes(png, std::vector<uint8_t>(500, 'x')));
    ASSERT_EQ(WritePictureFile(pixels, Widen(png).c_str(), PictureFileType::Png), S_OK);
    unsigned width = 0, height = 0;
    ASSERT_TRUE(PngSize(ReadFileText(png), &width, &height));
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 1u);
}

TEST(PictureFile, APathThatCannotBeWrittenFailsAndLeavesNothing)
{
    const std::string missing = ScratchFolder("PictureFile.NoFolder") + "\\missing";
    unsigned char rgb[3] = {};
    FramePixels pixels;
    pixels.width = pixels.height = 1;
    pixels.rgb = rgb;
    EXPECT_EQ(WritePictureFile(pixels, Widen(missing + "\\frame.png").c_str(),
                               PictureFileType::Png),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(WritePictureFile(pixels, L"", PictureFileType::Png), E_INVALIDARG);
    // A default-built frame is refused as a bad argument, a different code from the missing folder
    // above.
    EXPECT_EQ(WritePictureFile(FramePixels(), L"frame.png", PictureFileType::Png), E_INVALIDARG);
}

// Back buffers of each format the program offers, and multisampled, cleared
// to (255, 128, 64): the 16-bit ones hold (31, 32, 8) and (31, 16, 8),
// which scale back to the values written out here.
TEST(ScreenshotCapture, ReadsEachBackBufferAsRgbRows)
{
    // The 16-bit rows expect what is left after rounding: 32 of 63 scales to 129.5, so 130; 16 of
    // 31 to 131.6, so 132; and 8 of 31 to 65.8, so 66. Red is at full scale and stays 255 in each
    // format.
    const struct
    {
        const char* name;
        D3DFORMAT format;
        D3DMULTISAMPLE_TYPE multisample;
        unsigned char rgb[3];
    } cases[] = {
        {"X8R8G8B8", D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, {255, 128, 64}},
        {"A8R8G8B8", D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, {255, 128, 64}},
        {"R5G6B5", D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, {255, 130, 66}},
        {"X1R5G5B5", D3DFMT_X1R5G5B5, D3DMULTISAMPLE_NONE, {255, 132, 66}},
        {"X8R8G8B8, 4 samples", D3DFMT_X8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, {255, 128, 64}},
    };
    CTestDevice testDevice;
    ASSERT_HRESULT_SUCCEEDED(testDevice.Open(64, 32));
    IDirect3DDevice9* device = testDevice.Device();
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        IDirect3DSwapChain9* chain = nullptr;
        ASSERT_HRESULT_SUCCEEDED(device->GetSwapChain(0, &chain));
        // Starts from the parameters the device already runs with and changes the format and
        // sampling, so the window and the 64 by 32 size carry over to the Reset.
        D3DPRESENT_PARAMETERS params = {};
        chain->GetPresentParameters(&params);
        // GetSwapChain added a reference; it is given back here, before the device is reset.
        chain->Release();
        params.BackBufferFormat = test.format;
        params.MultiSampleType = test.multisample;
        params.MultiSampleQuality = 0;
        // A refused format is recorded as a failure, but the loop goes on so that the remaining
        // formats are still tried. An ASSERT would end the test here.
        if (FAILED(device->Reset(&params)))
        {
            ADD_FAILURE() << "the device does not take the back buffer";
            continue;
        }
        device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 128, 64), 1.0f, 0);
        FramePixels pixels;
        ASSERT_HRESULT_SUCCEEDED(CaptureBackBuffer(device, &pixels));
        EXPECT_EQ(pixels.width, 64u);
        EXPECT_EQ(pixels.height, 32u);
        // Checks the first pixel and the last, whose red byte is at 2047 * 3 = 6141 of 6144. A
        // wrong row pitch or a short copy would show at the far end.
        for (size_t at : {size_t(0), size_t(64 * 32 - 1) * 3})
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_EQ(pixels.rgb[at + channel], test.rgb[channel]) << "channel " << channel;
        // A successful capture leaves its pixels for the caller to free, so this is done once per
        // format.
        FreeFramePixels(&pixels);
    }
    EXPECT_EQ(CaptureBackBuffer(nullptr, nullptr), E_INVALIDARG);
}

// ---- the mouse ----------------------------------------------------------------

using DemoMouse = DemoTest;

TEST_F(DemoMouse, ADragTurnsTheCameraLikeTheArrowsAndCapturesTheMouse)
{
    AttachApp();
    app->running = true;
    HWND window = app->mainWindow;
    // The start angles are saved and the checks are made relative to them. Each move counts from
    // the previous position, at 0.01 radian a pixel.
    const float yaw = app->yaw, pitch = app->pitch;
    app->HandleMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(200, 200));
    EXPECT_EQ(GetCapture(), window);
    // Left by 100 pixels: the yaw rises by 1 radian, as a second of Left does;
    // up by 30: the pitch rises by 0.3, as Up does.
    app->HandleMessage(window, WM_MOUSEMOVE, MK_LBUTTON, At(100, 200));
    EXPECT_FLOAT_EQ(app->yaw, yaw + 1.0f);
    EXPECT_FLOAT_EQ(app->pitch, pitch);
    app->HandleMessage(window, WM_MOUSEMOVE, MK_LBUTTON, At(100, 170));
    EXPECT_NEAR(app->pitch, pitch + 0.3f, 1e-6f);
    // Outside the window, where only the capture brings the moves: right by
    // 50, up by 200.
    app->HandleMessage(window, WM_MOUSEMOVE, MK_LBUTTON, At(150, -30));
    // From (100, 170) to (150, -30) is 50 to the right and 200 up: the yaw goes from +1.0 back to
    // +0.5 and the pitch from +0.3 to +2.3.
    EXPECT_NEAR(app->yaw, yaw + 0.5f, 1e-6f);
    EXPECT_NEAR(app->pitch, pitch + 2.3f, 1e-6f);
    app->HandleMessage(window, WM_LBUTTONUP, 0, At(150, -30));
    EXPECT_NE(GetCapture(), window);
    EXPECT_FALSE(app->dragging);
    // The button is up, so this move must be ignored; taken as part of the drag, 150 pixels left
    // would add 1.5 to the yaw.
    app->HandleMessage(window, WM_MOUSEMOVE, 0, At(0, 0));
    EXPECT_NEAR(app->yaw, yaw + 0.5f, 1e-6f);

    // The frame's view follows the same state the arrows change.
    app->frameDelta = 0.0f;
    // With a frame time of zero nothing that depends on time can turn the camera further, so the
    // view is built from the dragged angles alone.
    app->UpdateFrame();
    D3DXMATRIX rotX, rotY, lookAt;
    D3DXMatrixRotationX(&rotX, pitch + 2.3f);
    D3DXMatrixRotationY(&rotY, yaw + 0.5f);
    const D3DXVECTOR3 eye(0, 0, -5), origin(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&lookAt, &eye, &origin, &up);
    // D3DX multiplies row vectors from the left, so the yaw is applied first, then the pitch, then
    // the camera standing 5 units back. Another order gives a different matrix once both angles
    // are non-zero.
    const D3DXMATRIX expected = rotY * rotX * lookAt;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(app->viewMatrix[i], expected[i], 1e-5f) << i;
}

TEST_F(DemoMouse, TheAnglesHaveNoLimitsAsWithTheArrows)
{
    AttachApp();
    app->running = true;
    HWND window = app->mainWindow;
    // 700 pixels left add 7 radians of yaw and 400 up add 4 of pitch. The yaw passes a full turn
    // and the pitch passes straight up, so wrapping or clamping either one would show in the
    // checks below.
    app->HandleMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(1000, 0));
    app->HandleMessage(window, WM_MOUSEMOVE, MK_LBUTTON, At(300, -400));
    app->HandleMessage(window, WM_LBUTTONUP, 0, At(300, -400));
    EXPECT_FLOAT_EQ(app->yaw, 1.5707964f + 7.0f);
    EXPECT_FLOAT_EQ(app->pitch, -0.31415927f + 4.0f);
}

TEST_F(DemoMouse, ADragEndsWhenTheCaptureGoesOrTheButtonIsLetGoUnseen)
{
    AttachApp();
    app->running = true;
    HWND window = app->mainWindow;
    const float yaw = app->yaw;
    app->HandleMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
    ASSERT_TRUE(app->dragging);
    // Another window takes the mouse (a box, a menu, Alt+Tab).
    ReleaseCapture(); // sends WM_CAPTURECHANGED through the window's procedure
    // Handed to the app directly as well, so the test does not rely on the window's procedure
    // passing the message on.
    app->HandleMessage(window, WM_CAPTURECHANGED, 0, 0);
    EXPECT_FALSE(app->dragging);
    // This move still reports the button as held, so it is the cleared drag state that must stop
    // it; otherwise 50 pixels would turn the yaw by 0.5.
    app->HandleMessage(window, WM_MOUSEMOVE, MK_LBUTTON, At(60, 10));
    EXPECT_FLOAT_EQ(app->yaw, yaw);

    // The button let go outside with no up message: the next move ends it.
    app->HandleMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
    // The move has no MK_LBUTTON, which tells the app that the button went up unseen. The move
    // that ends the drag must not turn the camera either.
    app->HandleMessage(window, WM_MOUSEMOVE, 0, At(60, 10));
    EXPECT_FALSE(app->dragging);
    EXPECT_NE(GetCapture(), window);
    EXPECT_FLOAT_EQ(app->yaw, yaw);
}

TEST_F(DemoMouse, TheWheelMovesTheEyeLikeZAndXThroughTheOrigin)
{
    AttachApp();
    app->running = true;
    HWND window = app->mainWindow;
    // The rows build on each other from a distance of 5. A notch is 120 and moves the eye by 0.5,
    // so 1320 is 11 notches, or 5.5, and takes 5.25 to -0.25.
    const struct
    {
        short delta;
        float distance;
    } turns[] = {
        {120, 4.5f},    // a notch away from the user: towards, as X
        {-240, 5.5f},   // two towards the user: away, as Z
        {60, 5.25f},    // half a notch of a fine wheel
        {1320, -0.25f}, // through the origin, unclamped as X
    };
    for (const auto& turn : turns)
    {
        // The turn travels as a signed value in the high word of wParam; the cast to WORD keeps
        // the bits of a negative one. Zero is the reply for a handled message.
        EXPECT_EQ(app->HandleMessage(window, WM_MOUSEWHEEL,
                                     MAKEWPARAM(0, static_cast<WORD>(turn.delta)), At(0, 0)),
                  0);
        EXPECT_FLOAT_EQ(app->eyeDistance, turn.distance) << turn.delta;
    }
    app->frameDelta = 0.0f;
    app->UpdateFrame();
    // The eye stands at minus the distance on z, so -0.25 puts it at +0.25, on the other side of
    // the origin.
    EXPECT_FLOAT_EQ(app->eyePosition.z, 0.25f);
}

TEST_F(DemoMouse, NothingHappensWhilePausedOrWhileABoxStands)
{
    AttachApp();
    HWND window = app->mainWindow;
    const float yaw = app->yaw, distance = app->eyeDistance;
    // While paused, the drag, the wheel, a tuning key and the help command are each sent once, and
    // the state behind each must stay as it was.
    app->running = false;
    app->HandleMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(100, 100));
    EXPECT_FALSE(app->dragging);
    EXPECT_NE(GetCapture(), window);
    app->HandleMessage(window, WM_MOUSEMOVE, MK_LBUTTON, At(0, 100));
    app->HandleMessage(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), At(0, 0));
    app->HandleMessage(window, WM_CHAR, ']', 0);
    app->HandleMessage(window, WM_COMMAND, IDM_TOGGLEHELP, 0);
    EXPECT_FLOAT_EQ(app->yaw, yaw);
    EXPECT_FLOAT_EQ(app->eyeDistance, distance);
    EXPECT_FLOAT_EQ(app->reliefTuning.heightScale, 0.015625f);
    EXPECT_FALSE(app->helpShown);

    // A box of the program: class "#32770", as MessageBox and the settings
    // dialog make.
    app->running = true;
    // The handle is not given to the app, which has to find the box by itself; here it is a
    // visible popup with no owner.
    HWND box = CreateWindowExA(0, "#32770", "box", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    app->HandleMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(100, 100));
    EXPECT_FALSE(app->dragging);
    app->HandleMessage(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), At(0, 0));
    app->HandleMessage(window, WM_COMMAND, IDM_SCREENSHOT, 0);
    EXPECT_FLOAT_EQ(app->eyeDistance, distance);
    EXPECT_FALSE(app->screenshotDue);

    // A box that comes up during a drag ends it at the next move.
    DestroyWindow(box);
    // With the box gone the same press starts a drag again, which shows that the box was what
    // blocked it.
    app->HandleMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(100, 100));
    ASSERT_TRUE(app->dragging);
    box = CreateWindowExA(0, "#32770", "box", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                          nullptr, nullptr);
    // The button is still held and the move would add 1 radian of yaw. The drag must end first,
    // give up the capture and leave the angle alone.
    app->HandleMessage(window, WM_MOUSEMOVE, MK_LBUTTON, At(0, 100));
    EXPECT_FALSE(app->dragging);
    EXPECT_NE(GetCapture(), window);
    EXPECT_FLOAT_EQ(app->yaw, yaw);
    // A box left standing would go on blocking the controls in tests that run later in the same
    // process.
    DestroyWindow(box);
}

// ---- tuning and the help overlay ----------------------------------------------

TEST(ReliefTuningKeys, StepWithinTheRangeOfThePassInUse)
{
    // A height step is 0.001953125 within 0 to 0.0625, and a search step is 4 within 4 to 64. A
    // step past an end is cut to it and still counts as a change if the value moved: 62 goes to 64
    // and is true, 64 stays and is false. The steps keys work for the occlusion pass alone, the
    // height keys in the three passes.
    const struct
    {
        char key;
        PassInUse pass;
        ReliefTuning before;
        bool changed;
        ReliefTuning after;
    } cases[] = {
        {']', PassInUse::Parallax, {0.015625f, 32}, true, {0.017578125f, 32}},
        {'[', PassInUse::Parallax, {0.015625f, 32}, true, {0.013671875f, 32}},
        {']', PassInUse::Bump, {0.015625f, 32}, true, {0.017578125f, 32}},
        {'[', PassInUse::Occlusion, {0.001953125f, 32}, true, {0.0f, 32}},
        {'[', PassInUse::Parallax, {0.0f, 32}, false, {0.0f, 32}},
        {'[', PassInUse::Parallax, {0.001f, 32}, true, {0.0f, 32}},
        {']', PassInUse::Parallax, {0.0625f, 32}, false, {0.0625f, 32}},
        {']', PassInUse::Parallax, {0.062f, 32}, true, {0.0625f, 32}},
        {'=', PassInUse::Occlusion, {0.015625f, 32}, true, {0.015625f, 36}},
        {'+', PassInUse::Occlusion, {0.015625f, 32}, true, {0.015625f, 36}},
        {'-', PassInUse::Occlusion, {0.015625f, 32}, true, {0.015625f, 28}},
        {'-', PassInUse::Occlusion, {0.015625f, 4}, false, {0.015625f, 4}},
        {'=', PassInUse::Occlusion, {0.015625f, 64}, false, {0.015625f, 64}},
        {'=', PassInUse::Occlusion, {0.015625f, 62}, true, {0.015625f, 64}},
        {'=', PassInUse::Parallax, {0.015625f, 32}, false, {0.015625f, 32}},
        {'-', PassInUse::Bump, {0.015625f, 32}, false, {0.015625f, 32}},
        {'z', PassInUse::Occlusion, {0.015625f, 32}, false, {0.015625f, 32}},
        {'O', PassInUse::Parallax, {0.015625f, 32}, false, {0.015625f, 32}},
    };
    for (const auto& test : cases)
    {
        // The key edits the tuning in place, so the row is copied and its expected values stay
        // intact.
        ReliefTuning tuning = test.before;
        EXPECT_EQ(ApplyTuningKey(test.key, test.pass, &tuning), test.changed) << test.key;
        EXPECT_FLOAT_EQ(tuning.heightScale, test.after.heightScale) << test.key;
        EXPECT_EQ(tuning.searchSteps, test.after.searchSteps) << test.key;
    }
}

// The top of the steps' range is the bound of the occlusion pass's loop, a
// number the effect's source names once.
TEST(ReliefTuningKeys, TheMostStepsAreTheEffectsLoopBound)
{
    std::string numbers = PARALLAX_SOURCE_EFFECT;
    // Swaps the effect's file name for the header in the hlsl folder beside it. Searching from the
    // end hits the file name even if a folder earlier in the path has the same text; 7 is the
    // length of the part replaced.
    numbers.replace(numbers.rfind("hlsl.fx"), 7, "hlsl/numbers.fxh");
    const std::string text = ReadFileText(numbers);
    const size_t at = text.find("#define kStepLimit ");
    ASSERT_NE(at, std::string::npos) << numbers;
    // 19 is the length of the text searched for, including the space after the name, so atoi
    // starts at the number and stops at the first character that is no digit.
    EXPECT_EQ(std::atoi(text.c_str() + at + 19), kMaxSearchSteps);
}

TEST(HelpOverlay, NamesTheKeysAndTheTuningOfThePassInUse)
{
    // Both values lie one step above the defaults, so a text that printed the defaults would fail.
    // The height shows with four decimals, 0.0176, and the 36 steps appear for the occlusion pass
    // as 36 grazing and a quarter of that, 9, head-on.
    const ReliefTuning tuning = {0.017578125f, 36};
    const struct
    {
        PassInUse pass;
        const char* scaleLine;
        const char* stepsLine;
    } cases[] = {
        {PassInUse::Parallax, "\n[ ]: height scale 0.0176\n",
         "\n- =: steps 5, fixed by the ps_2_0 instruction budget\n"},
        {PassInUse::Bump, "\n[ ]: height scale 0.0176 (bump mapping does not read it)\n",
         "\n- =: steps none (bump mapping follows no ray)\n"},
        {PassInUse::Occlusion, "\n[ ]: height scale 0.0176\n",
         "\n- =: steps 36 grazing, 9 head-on (4 to 64)\n"},
    };
    for (const auto& test : cases)
    {
        char text[512] = "";
        ASSERT_EQ(FormatHelpText(test.pass, tuning, text, sizeof text), S_OK);
        const std::string help = text;
        // Searching backwards from position 0 can match at the very start alone, so this asks
        // whether the text begins with the line.
        EXPECT_EQ(help.rfind("F1: hide this help\n", 0), 0u) << help;
        EXPECT_NE(help.find(test.scaleLine), std::string::npos) << help;
        EXPECT_NE(help.find(test.stepsLine), std::string::npos) << help;
        // A leading newline ties a key to the start of a line; the entries without one may stand
        // anywhere in it.
        for (const char* keys :
             {"\nSpace: ", "\nO: ", "\narrows, drag with the left button: turn\n",
              "\nZ / X, the wheel: eye away / towards\n", "F12: screenshot",
              "F2: Direct3D settings", "Alt+Enter: ", "Esc: quit"})
            EXPECT_NE(help.find(keys), std::string::npos) << keys;
    }
    // Eight bytes hold seven characters and the terminator, and a cut text still counts as
    // success.
    char small[8] = "";
    EXPECT_EQ(FormatHelpText(PassInUse::Parallax, tuning, small, sizeof small), S_OK);
    EXPECT_STREQ(small, "F1: hid");
    EXPECT_EQ(FormatHelpText(PassInUse::Parallax, tuning, nullptr, 8), E_INVALIDARG);
    EXPECT_EQ(FormatHelpText(PassInUse::Parallax, tuning, small, 0), E_INVALIDARG);
}

using DemoViewer = DemoTest;

TEST_F(DemoViewer, F1ShowsTheHelpOverTheTopAndLeavesTheThreeLinesAsTheyAre)
{
    StartScene();
    const std::vector<unsigned> plain = RenderOnce();
    // The scene has no yellow pixels in the top 200 rows, so yellow found there later must come
    // from the help text.
    EXPECT_EQ(YellowInRows(plain, 0, 200), 0);
    app->HandleMessage(app->mainWindow, WM_COMMAND, IDM_TOGGLEHELP, 0);
    EXPECT_TRUE(app->helpShown);
    const std::vector<unsigned> help = RenderOnce();
    // Nine lines from the top.
    EXPECT_GT(YellowInRows(help, 0, 20), 100);
    // The three lines at the bottom take 20 rows each. At that height the ninth help line lies in
    // rows 160 to 179, inside this band.
    EXPECT_GT(YellowInRows(help, 150, 185), 100);
    EXPECT_EQ(YellowInRows(help, 452, 512), YellowInRows(plain, 452, 512));
    app->HandleMessage(app->mainWindow, WM_COMMAND, IDM_TOGGLEHELP, 0);
    const std::vector<unsigned> hidden = RenderOnce();
    EXPECT_EQ(DifferingPixels(hidden, plain), 0);
}

TEST_F(DemoViewer, TheTuningKeysSetTheEffectsParametersAndChangeThePicture)
{
    StartScene();
    ASSERT_NE(app->effect, nullptr);
    // Reads the parameter back from the effect itself, so the checks cover what the shader gets
    // and not just the app's copy. The start value of -1 matches no expectation and shows up if
    // the read gives nothing.
    auto effectValue = [this](const char* name)
    {
        float value = -1.0f;
        app->effect->GetFloat(name, &value);
        return value;
    };
    // Sends the keys through the message handler, so the choice of the pass in use is tested along
    // with the step.
    auto press = [this](char key, int times)
    {
        for (int i = 0; i < times; ++i)
            app->HandleMessage(app->mainWindow, WM_CHAR, static_cast<WPARAM>(key), 0);
    };
    EXPECT_FLOAT_EQ(effectValue("fParallaxScale"), 0.015625f);
    const std::vector<unsigned> before = RenderOnce();
    // Eight steps of 0.001953125 add 0.015625, which doubles the default to 0.03125.
    press(']', 8);
    EXPECT_FLOAT_EQ(effectValue("fParallaxScale"), 0.03125f);
    EXPECT_GT(DifferingPixels(before, RenderOnce()), 500);

    // Steps belong to the occlusion pass only.
    press('=', 1);
    // The parallax pass is in use here, so the key is not taken and the effect keeps its 32 steps.
    EXPECT_FLOAT_EQ(effectValue("fSearchSteps"), 32.0f);
    if (!app->occlusionHandle)
        GTEST_SKIP() << "the device does not run the occlusion pass";
    app->occlusionOn = 1;
    const std::vector<unsigned> stepsDefault = RenderOnce();
    // Seven presses take off 28, from 32 down to 4, the lower end of the range.
    press('-', 7);
    EXPECT_FLOAT_EQ(effectValue("fSearchSteps"), 4.0f);
    EXPECT_GT(DifferingPixels(stepsDefault, RenderOnce()), 500);
}

TEST_F(DemoViewer, TheTuningSurvivesARebuildOfTheDevice)
{
    StartScene();
    app->HandleMessage(app->mainWindow, WM_CHAR, '[', 0);
    app->occlusionOn = 1;
    app->HandleMessage(app->mainWindow, WM_CHAR, '=', 0);
    // Noted before the teardown. Without the pass the '=' above is not taken even with occlusionOn
    // set, so the steps are then expected to stay at 32.
    const bool occlusion = app->occlusionHandle != nullptr;

    // The resources are invalidated before they are destroyed, then built again. The new effect
    // has to be given the tuning from the app, or the changed values would be lost.
    app->InvalidateDeviceResources();
    app->DestroyDeviceResources();
    CreateAndRestore();
    ASSERT_NE(app->effect, nullptr);
    float value = 0.0f;
    ASSERT_HRESULT_SUCCEEDED(app->effect->GetFloat("fParallaxScale", &value));
    EXPECT_FLOAT_EQ(value, 0.013671875f);
    ASSERT_HRESULT_SUCCEEDED(app->effect->GetFloat("fSearchSteps", &value));
    EXPECT_FLOAT_EQ(value, occlusion ? 36.0f : 32.0f);
}

TEST_F(DemoViewer, F12SavesTheFrameAsShownUnderTheTimesNameAndSaysSo)
{
    UseCopyOfRunFolder("screenshot.png");
    // Shots left by an earlier run would spoil the counts of one and two below.
    for (const std::string& earlier : FilesLike(workFolder, "parallax-*.png"))
        DeleteFileA((workFolder + "\\" + earlier).c_str());
    AttachApp();
    CreateAndRestore();
    app->running = true;
    // Made before the command is sent, so the line announcing the saved file is caught.
    CDebugOutputCapture output;
    SYSTEMTIME before = {};
    GetLocalTime(&before);
    // The command just marks a shot as due; the next rendered frame writes the file and clears the
    // mark.
    app->HandleMessage(app->mainWindow, WM_COMMAND, IDM_SCREENSHOT, 0);
    EXPECT_TRUE(app->screenshotDue);
    const std::vector<unsigned> frame = RenderOnce();
    EXPECT_FALSE(app->screenshotDue);

    const std::vector<std::string> shots = FilesLike(workFolder, "parallax-*.png");
    ASSERT_EQ(shots.size(), 1u);
    char day[16];
    std::snprintf(day, sizeof day, "%04u%02u%02u", before.wYear, before.wMonth, before.wDay);
    // Compares up to the date, since the second may pass between reading the clock and saving: 9
    // characters of "parallax-", 8 of the date and the dash make 18.
    EXPECT_EQ(shots[0].substr(0, 18), std::string("parallax-") + day + "-") << shots[0];
    EXPECT_NE(output.Lines().find("Screenshot: saved " + shots[0] + " (512x512)\n"),
              std::string::npos)
        << output.Lines();
    unsigned width = 0, height = 0;
    ASSERT_TRUE(PngSize(ReadFileText(workFolder + "\\" + shots[0]), &width, &height));
    EXPECT_EQ(width, 512u);
    EXPECT_EQ(height, 512u);

    // The pixels read back: the sky in the top corner is the clear colour.
    FramePixels pixels;
    ASSERT_HRESULT_SUCCEEDED(CaptureBackBuffer(testDevice.Device(), &pixels));
    EXPECT_EQ(pixels.width, 512u);
    EXPECT_EQ(pixels.height, 512u);
    EXPECT_EQ(pixels.rgb[0], 0x00);
    EXPECT_EQ(pixels.rgb[1], 0x60);
    EXPECT_EQ(pixels.rgb[2], 0xC0);
    // The rendered frame holds red in bits 16 to 23, while the capture stores it as the first of
    // three bytes. The red of the top row's last pixel is therefore at 511 * 3 = 1533.
    const unsigned corner = Pixel(frame, 511, 0);
    const size_t last = 511 * 3;
    EXPECT_EQ(pixels.rgb[last], (corner >> 16) & 0xFF);
    FreeFramePixels(&pixels);
    // Freeing also clears the pointer, so a freed frame does not go on pointing at its old pixels.
    EXPECT_EQ(pixels.rgb, nullptr);

    // A second shot in the same second, if it falls in it, takes a suffix.
    app->HandleMessage(app->mainWindow, WM_COMMAND, IDM_SCREENSHOT, 0);
    RenderOnce();
    // The count is two whether the second shot took a suffix or a later time, so the test does not
    // depend on how fast it runs.
    EXPECT_EQ(FilesLike(workFolder, "parallax-*.png").size(), 2u);
}
} // namespace
