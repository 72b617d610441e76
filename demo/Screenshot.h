// Pictures of the frame: the device's back buffer read into system memory and
// written as a PNG or BMP file. F12's screenshots take a name made from the
// local time,
// "parallax-YYYYMMDD-HHMMSS.png", with "-2", "-3", ... before ".png" for
// further shots in the same second. A name is taken only when no file has
// it, so no shot overwrites another.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "options/CommandLine.h"

// Room for a folder of MAX_PATH characters and the longest name.
constexpr int kScreenshotPathSize = MAX_PATH + 40;
// Shots in one second before the names run out.
constexpr int kScreenshotsPerSecond = 99;

// The name of shot number `sequence` (1 for the first) of the second `time`.
// E_INVALIDARG for a bad buffer or sequence, the name cut to the buffer
// otherwise.
HRESULT FormatScreenshotName(const SYSTEMTIME& time, int sequence, char* name, int nameSize);

// The pixels of a frame: rows of red, green and blue bytes, top row first.
struct FramePixels
{
    UINT width = 0;
    UINT height = 0;
    unsigned char* rgb = nullptr;
};
void FreeFramePixels(FramePixels* pixels);

// Copies back buffer 0 of the swap chain into `pixels` (allocated here; the
// caller frees them). A multisampled buffer is resolved first. Formats other
// than the 16- and 32-bit RGB ones the program offers give E_NOTIMPL.
HRESULT CaptureBackBuffer(IDirect3DDevice9* device, FramePixels* pixels);

// Writes the pixels as a PNG file under the first free name of `time` in
// `folder` ("" for the working folder); `path` receives the name written.
// A file that cannot be made or written fails with the platform's code,
// and nothing of it is left behind.
HRESULT WriteScreenshot(const FramePixels& pixels, const char* folder, const SYSTEMTIME& time,
                        char* path, int pathSize);

// Writes the pixels as a PNG or BMP file at `path`, replacing a file of
// that name (a name the user gave). A file that cannot be made or written
// fails with the platform's code, and nothing of it is left behind.
HRESULT WritePictureFile(const FramePixels& pixels, const wchar_t* path, PictureFileType type);

// The whole shot of the device's frame into the working folder with the
// local time, and one debugger line naming the file or why none was written.
HRESULT SaveScreenshot(IDirect3DDevice9* device);
