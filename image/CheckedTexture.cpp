#include "image/CheckedTexture.h"

#include <cstdio>

#include "image/ImageFileCheck.h"

namespace
{
constexpr size_t kFaultSize = 200;
constexpr size_t kLineSize = MAX_PATH + kFaultSize + 32;

void Trace(const char* line)
{
    OutputDebugStringA(line);
}

// The whole file as a read-only view, as the platform's file loader maps it:
// no copy, so the check costs only what it reads. Others may read the file
// while it is open, none may write it, so the bytes checked are the bytes
// the platform decodes. A file that cannot be opened or mapped fails with
// D3DXERR_INVALIDDATA, as the platform's file loader answers.
class CImageFileView
{
public:
    ~CImageFileView()
    {
        if (view)
            UnmapViewOfFile(view);
        if (mapping)
            CloseHandle(mapping);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }

    HRESULT Open(const char* fileName)
    {
        file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER length = {};
        if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &length))
            return D3DXERR_INVALIDDATA;
        if (static_cast<unsigned long long>(length.QuadPart) > kMaxImageFileBytes)
        {
            char line[kLineSize];
            std::snprintf(line, sizeof(line),
                          "%s: image refused, %lld bytes, more than the %llu an image file may "
                          "have\n",
                          fileName, static_cast<long long>(length.QuadPart),
                          static_cast<unsigned long long>(kMaxImageFileBytes));
            Trace(line);
            return D3DXERR_INVALIDDATA;
        }
        size = static_cast<DWORD>(length.QuadPart);
        // An empty file cannot be mapped; the check refuses it as it is.
        if (size == 0)
            return S_OK;
        mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping)
            view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        return view ? S_OK : static_cast<HRESULT>(D3DXERR_INVALIDDATA);
    }

    const void* Bytes() const { return view; }
    DWORD Size() const { return size; }

private:
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    void* view = nullptr;
    DWORD size = 0;
};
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
    CImageFileView file;
    HRESULT hr = file.Open(fileName);
    if (FAILED(hr))
        return hr;
    char line[kLineSize];
    if (DescribeImageRefusal(fileName, file.Bytes(), file.Size(), line, sizeof(line)))
    {
        Trace(line);
        return D3DXERR_INVALIDDATA;
    }
    hr = D3DXCreateTextureFromFileInMemory(device, file.Bytes(), file.Size(), texture);
    if (FAILED(hr))
        *texture = nullptr;
    return hr;
}
