// The complete table of message texts and the two closing paragraphs.
#include <gtest/gtest.h>

#include <cstring>

#include "shell/AppResults.h"
#include "shell/ErrorMessages.h"

#include <d3d9.h>

namespace
{
// One code with its full expected text. The name serves as the test name, so it must be unique in
// the table and free of spaces and punctuation.
struct TextCase
{
    const char* name;
    HRESULT code;
    const char* text;
};

// Expected for codes that have no text of their own, success included.
const char kGeneric[] = "Generic application error. Enable\ndebug output for detailed information.";

// Codes of the shell are written as numbers, not by their constants, so that this table pins text
// to value while ErrorCodes below pins constant to value. If a constant were renumbered, that test
// would fail; if a text moved to another code, this one would. 0x80070002 is the Windows
// file-not-found error as an HRESULT and shares its text with MediaMissing. 0x8007000E and
// 0x8876017C are the values of E_OUTOFMEMORY and D3DERR_OUTOFVIDEOMEMORY. 0x82000002 is a gap in
// the numbering and must fall through to the generic text.
const TextCase kTextCases[] = {
    {"Direct3DUnavailable", static_cast<HRESULT>(0x82000001),
     "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX "
     "is correctly installed on your\nsystem.  Also make sure that this program\nwas compiled "
     "with header files that match\nthe installed DirectX DLLs."},
    {"NoUsableDevice", static_cast<HRESULT>(0x82000003),
     "Could not find any compatible Direct3D\ndevices."},
    {"DesktopModeUnsuitable", static_cast<HRESULT>(0x82000004),
     "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease "
     "change your desktop settings to a\n16- or 32-bit display mode and re-run this\nsample."},
    {"NoAccelerator", static_cast<HRESULT>(0x82000005),
     "No hardware-accelerated Direct3D devices\nwere found."},
    {"AcceleratorLacksFeatures", static_cast<HRESULT>(0x82000006),
     "This sample requires functionality that is\nnot available on your Direct3D "
     "hardware\naccelerator."},
    {"AcceleratorNotWindowable", static_cast<HRESULT>(0x82000007),
     "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app "
     "is running to see a\nlist of available devices and modes."},
    {"NotWindowableInDesktopMode", static_cast<HRESULT>(0x82000008),
     "Your Direct3D hardware accelerator cannot\nrender into a window with the "
     "current\ndesktop display settings.\nPress F2 while the app is running to see a\nlist of "
     "available devices and modes."},
    {"LacksFeaturesInDesktopMode", static_cast<HRESULT>(0x82000009),
     "This sample requires functionality that is\nnot available on your Direct3D "
     "hardware\naccelerator with the current desktop display\nsettings.\nPress F2 while the "
     "app is running to see a\nlist of available devices and modes."},
    {"ObjectsLeaked", static_cast<HRESULT>(0x8200000A),
     "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned "
     "up)."},
    {"MediaMissing", static_cast<HRESULT>(0x8200000B), "Could not load required media."},
    {"FileNotFound", static_cast<HRESULT>(0x80070002), "Could not load required media."},
    {"DeviceResetFailed", static_cast<HRESULT>(0x8200000C), "Could not reset the Direct3D device."},
    {"ReferenceRendersNothing", static_cast<HRESULT>(0x8200000D),
     "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but "
     "your\ncomputer only has a reduced-functionality reference device\ninstalled.  Install "
     "the DirectX SDK to get the full\nreference device.\n"},
    {"SettingsIncomplete", static_cast<HRESULT>(0x8200000E),
     "The selected settings do not form a usable\ndevice. The current device is kept."},
    {"NoWindowedSettings", static_cast<HRESULT>(0x8200000F),
     "None of the Direct3D devices found can\nrender into a window with the current\ndesktop "
     "display settings. The program\nstays fullscreen."},
    {"NoFullscreenSettings", static_cast<HRESULT>(0x82000010),
     "None of the Direct3D devices found offers\na fullscreen display mode. The program\nstays "
     "in its window."},
    {"MeshMalformed", static_cast<HRESULT>(0x82000020),
     "Could not load required media.\nA mesh file holds faces that name vertices\nor materials "
     "it does not have."},
    {"MeshDamaged", static_cast<HRESULT>(0x82000021),
     "Could not load required media.\nA mesh file is damaged, or is not\nan X file."},
    {"OutOfMemory", static_cast<HRESULT>(0x8007000E), "Not enough memory."},
    {"OutOfVideoMemory", static_cast<HRESULT>(0x8876017C), "Not enough video memory."},
    // Codes without a text of their own.
    {"UnusedShellCode", static_cast<HRESULT>(0x82000002), kGeneric},
    {"ShellCodeZero", static_cast<HRESULT>(0x82000000), kGeneric},
    {"Fail", E_FAIL, kGeneric},
    {"NotAvailable", D3DERR_NOTAVAILABLE, kGeneric},
    {"DeviceLost", D3DERR_DEVICELOST, kGeneric},
    {"Success", S_OK, kGeneric},
};

// Named by meaning in test listings, not by the bytes of the record.
void PrintTo(const TextCase& textCase, std::ostream* out)
{
    *out << textCase.name;
}

// Adds nothing to the GoogleTest base; it gives the parameterized test a suite name to be
// instantiated under.
class ErrorText : public testing::TestWithParam<TextCase>
{
};

TEST_P(ErrorText, IsTheFixedTextOfTheCode)
{
    // Compares characters, not pointers, so the function is free to return the same or different
    // storage for codes that share a text. Line breaks count too: moving one in a message fails
    // the case.
    EXPECT_STREQ(ErrorMessageText(GetParam().code), GetParam().text);
}

// Creates one test per table row, so a wrong text is reported under its own name and does not hide
// the rows after it.
INSTANTIATE_TEST_SUITE_P(Codes, ErrorText, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& info)
                         { return info.param.name; });

// Fixes the numbers behind the constants, because the table above relies on them. A new code needs
// a line here and a row there. The values run from 0x82000001 to 0x82000010 with 0x82000002 left
// out, and the two mesh codes start apart at 0x82000020.
TEST(ErrorCodes, HaveTheirFixedValues)
{
    EXPECT_EQ(APP_E_DIRECT3D_UNAVAILABLE, static_cast<HRESULT>(0x82000001));
    EXPECT_EQ(APP_E_NO_USABLE_DEVICE, static_cast<HRESULT>(0x82000003));
    EXPECT_EQ(APP_E_DESKTOP_MODE_UNSUITABLE, static_cast<HRESULT>(0x82000004));
    EXPECT_EQ(APP_E_NO_ACCELERATOR, static_cast<HRESULT>(0x82000005));
    EXPECT_EQ(APP_E_ACCELERATOR_LACKS_FEATURES, static_cast<HRESULT>(0x82000006));
    EXPECT_EQ(APP_E_ACCELERATOR_NOT_WINDOWABLE, static_cast<HRESULT>(0x82000007));
    EXPECT_EQ(APP_E_NOT_WINDOWABLE_IN_DESKTOP_MODE, static_cast<HRESULT>(0x82000008));
    EXPECT_EQ(APP_E_LACKS_FEATURES_IN_DESKTOP_MODE, static_cast<HRESULT>(0x82000009));
    EXPECT_EQ(APP_E_OBJECTS_LEAKED, static_cast<HRESULT>(0x8200000A));
    EXPECT_EQ(APP_E_MEDIA_MISSING, static_cast<HRESULT>(0x8200000B));
    EXPECT_EQ(APP_E_DEVICE_RESET_FAILED, static_cast<HRESULT>(0x8200000C));
    EXPECT_EQ(APP_E_REFERENCE_RENDERS_NOTHING, static_cast<HRESULT>(0x8200000D));
    EXPECT_EQ(APP_E_SETTINGS_INCOMPLETE, static_cast<HRESULT>(0x8200000E));
    EXPECT_EQ(APP_E_NO_WINDOWED_SETTINGS, static_cast<HRESULT>(0x8200000F));
    EXPECT_EQ(APP_E_NO_FULLSCREEN_SETTINGS, static_cast<HRESULT>(0x82000010));
    EXPECT_EQ(APP_E_MESH_MALFORMED, static_cast<HRESULT>(0x82000020));
    EXPECT_EQ(APP_E_MESH_DAMAGED, static_cast<HRESULT>(0x82000021));
    // All of them are failures.
    EXPECT_TRUE(FAILED(APP_E_DIRECT3D_UNAVAILABLE));
    // FAILED tests for a negative HRESULT. 0x8200000D has its top bit set, so it is negative as a
    // signed 32-bit value; the same holds for the other values with the prefix 0x8200.
    EXPECT_TRUE(FAILED(APP_E_REFERENCE_RENDERS_NOTHING));
    EXPECT_TRUE(FAILED(APP_E_NO_FULLSCREEN_SETTINGS));
}

TEST(ErrorText, FatalSuffixIsTheExitLine)
{
    // The leading newlines belong to the suffix, so that it can be appended to a message without a
    // separator and still start a paragraph of its own.
    EXPECT_STREQ(kFatalSuffix, "\n\nThis sample will now exit.");
}

TEST(ErrorText, FallbackSuffixIsTheReferenceParagraph)
{
    // Here too the two leading newlines form the blank line after the message. The single newlines
    // inside wrap the paragraph by hand, as in the messages.
    EXPECT_STREQ(kReferenceFallbackSuffix,
                 "\n\nSwitching to the reference rasterizer,\na software device that implements "
                 "the entire\nDirect3D feature set, but runs very slowly.");
}

TEST(ErrorText, EveryTextFitsWithTheLongerSuffix)
{
    // Takes the larger of the two lengths, so the check keeps its meaning if either suffix is
    // reworded. With the present texts the fatal suffix has 28 characters and the fallback suffix
    // 129, so 129 is used.
    const size_t longest = std::strlen(kReferenceFallbackSuffix) > std::strlen(kFatalSuffix)
                               ? std::strlen(kReferenceFallbackSuffix)
                               : std::strlen(kFatalSuffix);
    // Strictly less, because the terminating null needs a byte as well. "Not enough memory." has
    // 18 characters, so with the suffix it takes 147 and needs a size of at least 148. A longer
    // message or suffix may require raising kErrorMessageSize; this loop reports the code's text
    // that no longer fits.
    for (const TextCase& entry : kTextCases)
        EXPECT_LT(std::strlen(ErrorMessageText(entry.code)) + longest,
                  static_cast<size_t>(kErrorMessageSize));
}
} // namespace
