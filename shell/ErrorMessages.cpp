/*
 * Turns a failure code into text for a message box and, for a fatal one, closes the program
 * afterwards. A table lookup supplies the text, which is copied into a local buffer, extended by a
 * suffix for some kinds and passed to a replaceable box function. A process-wide latch, set by the
 * first fatal message, silences whatever comes later, including messages raised while that one is
 * still being handled.
 */
#include "shell/ErrorMessages.h"

#include <cstring>

#include "shell/AppResults.h"
#include "shell/GraphicsApp.h"

// The header's extern declaration gives this constant external linkage; a namespace-scope const
// would otherwise be private to its source file.
const char kFatalSuffix[] = "\n\nThis sample will now exit.";
const char kReferenceFallbackSuffix[] =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the "
    "entire\nDirect3D feature set, but runs very slowly.";

namespace
{
// Once set, it stays set until ResetFatalLatchForTesting clears it.
bool fatalShown = false;
MessageBoxFunction showMessageBox = MessageBoxA;

struct CodeText
{
    HRESULT code;
    const char* text;
};

// Searched from the top, so the first entry wins if a code appears twice. Two codes may share one
// text, as the missing media and missing file entries do.
const CodeText kTexts[] = {
    {APP_E_DIRECT3D_UNAVAILABLE,
     "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
     "DirectX is correctly installed on your\nsystem.  Also make sure that this program\n"
     "was compiled with header files that match\nthe installed DirectX DLLs."},
    {APP_E_NO_USABLE_DEVICE, "Could not find any compatible Direct3D\ndevices."},
    {APP_E_DESKTOP_MODE_UNSUITABLE,
     "This sample cannot run in a desktop\nwindow with the current display settings.\n"
     "Please change your desktop settings to a\n16- or 32-bit display mode and re-run this\n"
     "sample."},
    {APP_E_NO_ACCELERATOR, "No hardware-accelerated Direct3D devices\nwere found."},
    {APP_E_ACCELERATOR_LACKS_FEATURES,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
     "accelerator."},
    {APP_E_ACCELERATOR_NOT_WINDOWABLE,
     "Your Direct3D hardware accelerator cannot\nrender into a window.\n"
     "Press F2 while the app is running to see a\nlist of available devices and modes."},
    {APP_E_NOT_WINDOWABLE_IN_DESKTOP_MODE,
     "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
     "desktop display settings.\n"
     "Press F2 while the app is running to see a\nlist of available devices and modes."},
    {APP_E_LACKS_FEATURES_IN_DESKTOP_MODE,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
     "accelerator with the current desktop display\nsettings.\n"
     "Press F2 while the app is running to see a\nlist of available devices and modes."},
    {APP_E_OBJECTS_LEAKED,
     "A D3D object has a non-zero reference\ncount (meaning things were not properly\n"
     "cleaned up)."},
    {APP_E_MEDIA_MISSING, "Could not load required media."},
    {APP_E_FILE_NOT_FOUND, "Could not load required media."},
    {APP_E_DEVICE_RESET_FAILED, "Could not reset the Direct3D device."},
    {APP_E_REFERENCE_RENDERS_NOTHING,
     "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but "
     "your\ncomputer only has a reduced-functionality reference device\ninstalled.  Install "
     "the DirectX SDK to get the full\nreference device.\n"},
    {APP_E_SETTINGS_INCOMPLETE,
     "The selected settings do not form a usable\ndevice. The current device is kept."},
    {APP_E_NO_WINDOWED_SETTINGS,
     "None of the Direct3D devices found can\nrender into a window with the current\n"
     "desktop display settings. The program\nstays fullscreen."},
    {APP_E_NO_FULLSCREEN_SETTINGS,
     "None of the Direct3D devices found offers\na fullscreen display mode. The program\n"
     "stays in its window."},
    {APP_E_MESH_MALFORMED,
     "Could not load required media.\nA mesh file holds faces that name vertices\nor materials "
     "it does not have."},
    {APP_E_MESH_DAMAGED,
     "Could not load required media.\nA mesh file is damaged, or is not\nan X file."},
    {E_OUTOFMEMORY, "Not enough memory."},
    {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
};

const char kGenericText[] =
    "Generic application error. Enable\ndebug output for detailed information.";
} // namespace

// The result points to a string literal: it is never null, stays valid for the whole run and must
// not be freed.
const char* ErrorMessageText(HRESULT code)
{
    for (const CodeText& entry : kTexts)
        if (entry.code == code)
            return entry.text;
    return kGenericText;
}

bool FatalMessageShown()
{
    return fatalShown;
}

// The function must not be null, because ShowErrorMessage calls it without a check. Passing the
// returned pointer back in restores the earlier one.
MessageBoxFunction ReplaceMessageBoxFunction(MessageBoxFunction function)
{
    MessageBoxFunction previous = showMessageBox;
    showMessageBox = function;
    return previous;
}

// Clears the latch alone; a replaced message box function stays in place.
void ResetFatalLatchForTesting()
{
    fatalShown = false;
}

HRESULT CGraphicsApp::ShowErrorMessage(HRESULT code, MessageKind kind)
{
    // The latch silences notices as well as fatal messages, and it keeps a nested fatal call from
    // starting the closing sequence again. The code still goes back, so a caller can return this
    // call's result directly.
    if (fatalShown)
        return code;

    char text[kErrorMessageSize];
    // Copies at most 511 characters and always terminates the text, which the strncat calls below
    // rely on.
    lstrcpynA(text, ErrorMessageText(code), kErrorMessageSize);

    // The user has closed the program while a device operation ran: it ends
    // as soon as the operation returns, with no box after the one that stood.
    const bool closeHeld = heldActs.CloseHeld();
    if (kind == Fatal)
    {
        fatalShown = true;
        // The count leaves out the terminator that strncat adds itself. A 36-character text leaves
        // 512 - 36 - 1 = 475 characters for the suffix; a longer suffix would be cut.
        std::strncat(text, kFatalSuffix, kErrorMessageSize - std::strlen(text) - 1);
        // Any message the preparation raises (a leak found while the device
        // is released) is suppressed by now.
        HWND owner = PrepareScreenForMessage(kind);
        // A held close drops only the box; the screen is still prepared and the program still
        // closed.
        if (!closeHeld)
            showMessageBox(owner, text, caption, MB_ICONERROR);
        CloseAfterFatal();
    }
    else if (!closeHeld)
    {
        if (kind == ReferenceFallback)
            std::strncat(text, kReferenceFallbackSuffix, kErrorMessageSize - std::strlen(text) - 1);
        // The call in the argument list runs before the box opens, so the screen is ready by then.
        showMessageBox(PrepareScreenForMessage(kind), text, caption, MB_ICONWARNING);
    }
    return code;
}
