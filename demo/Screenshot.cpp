// Pictures of the frame as PNG or BMP files: read back, converted to RGB rows
// and encoded by stb_image_write (Debian's libstb-dev) into a file of our own.
// Not D3DXSaveSurfaceToFile: it writes an A8R8G8B8 buffer with its alpha,
// which a frame leaves at anything (a transparent picture), and Wine's
// refuses A2R10G10B10; and it would overwrite an F12 shot of the same name.
#include "demo/Screenshot.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "demo/TraceError.h"
#include "util/Ownership.h"

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace
{
const char kSourceFileName[] = "Screenshot.cpp";

// The RGB formats a back buffer can have: bytes a pixel, and each channel's
// lowest bit and width.
struct PixelLayout
{
    D3DFORMAT format;
    int bytes;
    int redShift, redBits;
    int greenShift, greenBits;
    int blueShift, blueBits;
};
// Alpha and unused bits have no field here, so they never reach the picture. In A2R10G10B10, for
// example, blue is bits 0 to 9, green 10 to 19 and red 20 to 29, and the two alpha bits above are
// dropped.
const PixelLayout kPixelLayouts[] = {
    {D3DFMT_X8R8G8B8, 4, 16, 8, 8, 8, 0, 8},        {D3DFMT_A8R8G8B8, 4, 16, 8, 8, 8, 0, 8},
    {D3DFMT_A2R10G10B10, 4, 20, 10, 10, 10, 0, 10}, {D3DFMT_R5G6B5, 2, 11, 5, 5, 6, 0, 5},
    {D3DFMT_X1R5G5B5, 2, 10, 5, 5, 5, 0, 5},        {D3DFMT_A1R5G5B5, 2, 10, 5, 5, 5, 0, 5},
};

const PixelLayout* FindPixelLayout(D3DFORMAT format)
{
    for (const PixelLayout& layout : kPixelLayouts)
        if (layout.format == format)
            return &layout;
    return nullptr;
}

// One channel of a pixel, scaled to 8 bits with rounding.
unsigned char Channel(DWORD pixel, int shift, int bits)
{
    // Adding half of top before dividing rounds to the nearest value. A 5-bit 16 has top 31 and
    // gives (4080 + 15) / 31 = 132, 31 gives 255 and 0 stays 0. With 10 bits the product is at
    // most 1023 * 255, which fits a DWORD.
    const DWORD top = (1u << bits) - 1;
    const DWORD value = (pixel >> shift) & top;
    return static_cast<unsigned char>((value * 255 + top / 2) / top);
}

void ConvertRow(const PixelLayout& layout, const unsigned char* source, unsigned char* rgb,
                UINT width)
{
    for (UINT x = 0; x < width; ++x, rgb += 3, source += layout.bytes)
    {
        DWORD pixel = 0;
        // On little-endian Windows a 2-byte pixel lands in the low half, so the shifts count from
        // bit 0 for both sizes. memcpy also asks no alignment of the row.
        std::memcpy(&pixel, source, static_cast<size_t>(layout.bytes));
        rgb[0] = Channel(pixel, layout.redShift, layout.redBits);
        rgb[1] = Channel(pixel, layout.greenShift, layout.greenBits);
        rgb[2] = Channel(pixel, layout.blueShift, layout.blueBits);
    }
}

// Passed through the encoder as its context. The callback returns nothing, so a failed write is
// remembered here for EncodeAndClose to find.
struct FileSink
{
    HANDLE file;
    bool failed;
};

void WriteToFile(void* context, void* data, int size)
{
    FileSink* sink = static_cast<FileSink*>(context);
    DWORD written = 0;
    // After one failure the remaining chunks are dropped: the file is lost already, and no later
    // WriteFile can replace the error code.
    if (sink->failed || size <= 0)
        return;
    if (!WriteFile(sink->file, data, static_cast<DWORD>(size), &written, nullptr) ||
        written != static_cast<DWORD>(size))
        sink->failed = true;
}

// GetLastError must be read before another API call changes it. HRESULT_FROM_WIN32(0) would be
// S_OK, so a missing code becomes E_FAIL and a failure stays one.
HRESULT LastErrorCode()
{
    const DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// Encodes the pixels into the open file and closes it; the caller removes a
// file that failed.
HRESULT EncodeAndClose(const FramePixels& pixels, PictureFileType type, HANDLE file)
{
    FileSink sink = {file, false};
    const int width = static_cast<int>(pixels.width);
    const int height = static_cast<int>(pixels.height);
    // Both encoders take packed rows of 3 bytes a pixel, top row first; only the PNG call has a
    // stride parameter, width * 3. They return 0 on failure.
    const int written =
        type == PictureFileType::Bmp
            ? stbi_write_bmp_to_func(WriteToFile, &sink, width, height, 3, pixels.rgb)
            : stbi_write_png_to_func(WriteToFile, &sink, width, height, 3, pixels.rgb, width * 3);
    // The encoder can give up without a failed write, for example when it gets no memory; there is
    // no Windows code for that, hence E_FAIL.
    HRESULT hr = written && !sink.failed ? S_OK : E_FAIL;
    if (sink.failed)
        hr = LastErrorCode();
    // The handle is closed on success and failure alike, and a close error counts only when
    // nothing failed earlier, so the first error is the one returned.
    if (!CloseHandle(file) && SUCCEEDED(hr))
        hr = LastErrorCode();
    return hr;
}
} // namespace

HRESULT FormatScreenshotName(const SYSTEMTIME& time, int sequence, char* name, int nameSize)
{
    if (!name || nameSize < 1 || sequence < 1)
        return E_INVALIDARG;
    char suffix[16] = "";
    if (sequence > 1)
        std::snprintf(suffix, sizeof suffix, "-%d", sequence);
    std::snprintf(name, static_cast<size_t>(nameSize), "parallax-%04u%02u%02u-%02u%02u%02u%s.png",
                  time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
                  suffix);
    return S_OK;
}

void FreeFramePixels(FramePixels* pixels)
{
    delete[] pixels->rgb;
    *pixels = FramePixels();
}

// Once the back buffer is held, failures travel in hr instead of returning, so the releases at the
// end run in each case. Whatever `pixels` held is overwritten, not freed: the caller frees an
// earlier picture first.
HRESULT CaptureBackBuffer(IDirect3DDevice9* device, FramePixels* pixels)
{
    if (!device || !pixels)
        return E_INVALIDARG;
    *pixels = FramePixels();
    IDirect3DSurface9* backBuffer = nullptr;
    HRESULT hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    if (FAILED(hr))
        return hr;
    D3DSURFACE_DESC desc = {};
    backBuffer->GetDesc(&desc);

    // GetRenderTargetData reads only a single-sampled target.
    IDirect3DSurface9* resolved = nullptr;
    IDirect3DSurface9* source = backBuffer;
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE)
    {
        // Same size and format as the back buffer, so StretchRect only merges the samples and
        // needs no filter.
        hr = device->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE,
                                        0, FALSE, &resolved, nullptr);
        if (SUCCEEDED(hr))
            hr = device->StretchRect(backBuffer, nullptr, resolved, nullptr, D3DTEXF_NONE);
        source = resolved;
    }

    // GetRenderTargetData neither scales nor converts, so the system-memory copy repeats the size
    // and format; the change to RGB is left to ConvertRow.
    IDirect3DSurface9* copy = nullptr;
    if (SUCCEEDED(hr))
        hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                 D3DPOOL_SYSTEMMEM, &copy, nullptr);
    if (SUCCEEDED(hr))
        hr = device->GetRenderTargetData(source, copy);

    const PixelLayout* layout = FindPixelLayout(desc.Format);
    if (SUCCEEDED(hr) && !layout)
        hr = E_NOTIMPL;
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(hr))
        hr = copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr))
    {
        const size_t size = static_cast<size_t>(desc.Width) * desc.Height * 3;
        pixels->rgb = new (std::nothrow) unsigned char[size];
        if (!pixels->rgb)
            hr = E_OUTOFMEMORY;
        for (UINT y = 0; SUCCEEDED(hr) && y < desc.Height; ++y)
        {
            // Pitch is the distance between rows in bytes and can exceed width times pixel size,
            // so source rows are found by it; the RGB rows are packed without padding.
            const unsigned char* row = static_cast<const unsigned char*>(locked.pBits) +
                                       static_cast<size_t>(locked.Pitch) * y;
            ConvertRow(*layout, row, pixels->rgb + static_cast<size_t>(y) * desc.Width * 3,
                       desc.Width);
        }
        copy->UnlockRect();
    }
    ReleaseAndNull(copy);
    ReleaseAndNull(resolved);
    ReleaseAndNull(backBuffer);
    if (FAILED(hr))
    {
        FreeFramePixels(pixels);
        return hr;
    }
    pixels->width = desc.Width;
    pixels->height = desc.Height;
    return S_OK;
}

HRESULT WriteScreenshot(const FramePixels& pixels, const char* folder, const SYSTEMTIME& time,
                        char* path, int pathSize)
{
    if (!path || pathSize < 1 || !folder || !pixels.rgb)
        return E_INVALIDARG;
    path[0] = '\0';
    HANDLE file = INVALID_HANDLE_VALUE;
    HRESULT hr = E_FAIL;
    for (int sequence = 1; sequence <= kScreenshotsPerSecond; ++sequence)
    {
        char name[kScreenshotPathSize];
        FormatScreenshotName(time, sequence, name, kScreenshotPathSize);
        const int length = std::snprintf(path, static_cast<size_t>(pathSize), "%s%s%s", folder,
                                         folder[0] ? "\\" : "", name);
        // snprintf returns the length it wanted; at pathSize or above the name was cut and would
        // name another file.
        if (length < 0 || length >= pathSize)
            return E_INVALIDARG;
        // CREATE_NEW takes the name only when no file has it yet.
        file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file != INVALID_HANDLE_VALUE)
            break;
        hr = LastErrorCode();
        // Only a taken name is worth another try; an error such as a denied folder would meet the
        // next name too.
        if (hr != HRESULT_FROM_WIN32(ERROR_FILE_EXISTS) &&
            hr != HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS))
            return hr;
    }
    if (file == INVALID_HANDLE_VALUE)
        return hr;
    hr = EncodeAndClose(pixels, PictureFileType::Png, file);
    // EncodeAndClose has closed the file, which was opened without sharing and could not be
    // deleted while open. hr is stored already, so the deletion cannot change the code.
    if (FAILED(hr))
        DeleteFileA(path);
    return hr;
}

HRESULT WritePictureFile(const FramePixels& pixels, const wchar_t* path, PictureFileType type)
{
    if (!path || !path[0] || !pixels.rgb)
        return E_INVALIDARG;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastErrorCode();
    const HRESULT hr = EncodeAndClose(pixels, type, file);
    if (FAILED(hr))
        DeleteFileW(path);
    return hr;
}

HRESULT SaveScreenshot(IDirect3DDevice9* device)
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    FramePixels pixels;
    HRESULT hr = CaptureBackBuffer(device, &pixels);
    if (FAILED(hr))
        return TraceError(kSourceFileName, __LINE__, hr, "Screenshot: the frame could not be read",
                          FALSE);

    char path[kScreenshotPathSize];
    // path needs no initial value: a successful capture gives non-null rgb, so WriteScreenshot
    // passes its argument check and empties path itself.
    hr = WriteScreenshot(pixels, "", now, path, kScreenshotPathSize);
    char line[kScreenshotPathSize + 80];
    if (FAILED(hr))
    {
        std::snprintf(line, sizeof line, "Screenshot: %s could not be written",
                      path[0] ? path : "parallax-*.png");
        TraceError(kSourceFileName, __LINE__, hr, line, FALSE);
    }
    else
    {
        std::snprintf(line, sizeof line, "Screenshot: saved %s (%ux%u)\n", path, pixels.width,
                      pixels.height);
        OutputDebugStringA(line);
    }
    FreeFramePixels(&pixels);
    return hr;
}
