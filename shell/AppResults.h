// Result codes of the application shell. Failures a hook returns with one of
// these codes reach the user with the code's own text (see ErrorMessages.h).
#pragma once

#include <windows.h>

constexpr HRESULT AppError(unsigned code)
{
    return static_cast<HRESULT>(0x82000000u | code);
}

constexpr HRESULT APP_E_DIRECT3D_UNAVAILABLE = AppError(0x01);
constexpr HRESULT APP_E_NO_USABLE_DEVICE = AppError(0x03);
constexpr HRESULT APP_E_DESKTOP_MODE_UNSUITABLE = AppError(0x04);
constexpr HRESULT APP_E_NO_ACCELERATOR = AppError(0x05);
constexpr HRESULT APP_E_ACCELERATOR_LACKS_FEATURES = AppError(0x06);
constexpr HRESULT APP_E_ACCELERATOR_NOT_WINDOWABLE = AppError(0x07);
constexpr HRESULT APP_E_NOT_WINDOWABLE_IN_DESKTOP_MODE = AppError(0x08);
constexpr HRESULT APP_E_LACKS_FEATURES_IN_DESKTOP_MODE = AppError(0x09);
constexpr HRESULT APP_E_OBJECTS_LEAKED = AppError(0x0A);
constexpr HRESULT APP_E_MEDIA_MISSING = AppError(0x0B);
constexpr HRESULT APP_E_DEVICE_RESET_FAILED = AppError(0x0C);
constexpr HRESULT APP_E_REFERENCE_RENDERS_NOTHING = AppError(0x0D);
// The settings picked in the dialog lack a device combination for the chosen
// half; the shell keeps the device it has.
constexpr HRESULT APP_E_SETTINGS_INCOMPLETE = AppError(0x0E);
// Leaving fullscreen (Alt+Enter, or F2 for the dialog, which needs a window)
// finds no windowed setting in the catalogue; the program stays fullscreen.
constexpr HRESULT APP_E_NO_WINDOWED_SETTINGS = AppError(0x0F);
// Alt+Enter finds no fullscreen setting in the catalogue; the program stays
// in its window.
constexpr HRESULT APP_E_NO_FULLSCREEN_SETTINGS = AppError(0x10);
// The adapter the command line names is not in the device catalogue; Create
// returns it without a message, before the window is made.
constexpr HRESULT APP_E_ADAPTER_NOT_IN_CATALOGUE = AppError(0x11);

// A mesh file the loader read into faces that name vertices or materials the
// mesh does not have; refused like a missing medium.
constexpr HRESULT APP_E_MESH_MALFORMED = AppError(0x20);
// A mesh file our own X-file reader refuses before the platform's reader may
// see it (damaged, cut, or not an X file at all); refused like a missing
// medium.
constexpr HRESULT APP_E_MESH_DAMAGED = AppError(0x21);

// The platform's file-not-found code, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
constexpr HRESULT APP_E_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);
