#include "image/CheckedTexture.h"

#include <cstdio>
#include <new>

#include "image/ImageFileCheck.h"

namespace
{
constexpr size_t kFaultSize = 200;
constexpr size_t kLineSize = MAX_PATH + kFaultSize + 32;

void Trace(const char* line)
{
    OutputDebugStringA(line);
}

// The whole file in a new block; D3DXERR_INVALIDDATA for a file that cannot
// be opened or read, as the platform's file loader answers.
HRESULT ReadImageFile(const char* fileName, BYTE** bytes, DWORD* size)
{
    *bytes = nullptr;
    *size = 0;
    HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return D3DXERR_INVALIDDATA;
    HRESULT hr = S_OK;
    LARGE_INTEGER length = {};
    if (!GetFileSizeEx(file, &length))
    {
        hr = D3DXERR_INVALIDDATA;
    }
    else if (static_cast<unsigned long long>(length.QuadPart) > kMaxImageFileBytes)
    {
        char line[kLineSize];
        std::snprintf(line, sizeof(line),
                      "%s: image refused, %lld bytes, more than the %llu an image file may "
                      "have\n",
                      fileName, static_cast<long long>(length.QuadPart),
                      static_cast<unsigned long long>(kMaxImageFileBytes));
        Trace(line);
        hr = D3DXERR_INVALIDDATA;
    }
    else
    {
        *size = static_cast<DWORD>(length.QuadPart);
        // One byte more, so that an empty file has a block too.
        *bytes = new (std::nothrow) BYTE[*size + 1];
        DWORD read = 0;
        if (!*bytes)
            hr = E_OUTOFMEMORY;
        else if (*size > 0 && (!ReadFile(file, *bytes, *size, &read, nullptr) || read != *size))
            hr = D3DXERR_INVALIDDATA;
    }
    CloseHandle(file);
    if (FAILED(hr))
    {
        delete[] * bytes;
        *bytes = nullptr;
        *size = 0;
    }
    return hr;
}
} // namespace

bool DescribeImageRefusal(const char* fileName, const void* bytes, size_t size, char* line,
                          size_t lineSize)
{
    if (!line || lineSize == 0)
        return false;
    line[0] = '\0';
    char fault[kFaultSize];
    if (CheckImageFile(bytes, size, fault, sizeof(fault)))
        return false;
    std::snprintf(line, lineSize, "%s: image refused, %s\n", fileName ? fileName : "", fault);
    return true;
}

HRESULT CreateCheckedTextureFromFile(IDirect3DDevice9* device, const char* fileName,
                                     IDirect3DTexture9** texture)
{
    if (!device || !fileName || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    BYTE* bytes = nullptr;
    DWORD size = 0;
    HRESULT hr = ReadImageFile(fileName, &bytes, &size);
    if (FAILED(hr))
        return hr;
    char line[kLineSize];
    if (DescribeImageRefusal(fileName, bytes, size, line, sizeof(line)))
    {
        Trace(line);
        delete[] bytes;
        return D3DXERR_INVALIDDATA;
    }
    hr = D3DXCreateTextureFromFileInMemory(device, bytes, size, texture);
    delete[] bytes;
    if (FAILED(hr))
        *texture = nullptr;
    return hr;
}
