#include "image/CheckedTexture.h"

#include <cstdio>

#include "image/ImageDecode.h"
#include "image/ImageFileCheck.h"
#include "image/PixelConvert.h"
#include "image/UserImage.h"
#include "util/ReadOnlyFileView.h"

#include <new>
#include <vector>

namespace
{
constexpr size_t kFaultSize = 200;
constexpr size_t kLineSize = MAX_PATH + kFaultSize + 32;

void Trace(const char* line)
{
    OutputDebugStringA(line);
}

// The whole file as a read-only view: no copy, so the check costs only what
// it reads. A file that cannot be opened or mapped fails with
// D3DXERR_INVALIDDATA, as the platform's file loader answers.
HRESULT OpenImageFile(CReadOnlyFileView& file, const char* fileName)
{
    const HRESULT hr = file.Open(fileName, kMaxImageFileBytes);
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE))
    {
        char line[kLineSize];
        std::snprintf(line, sizeof(line),
                      "%s: image refused, %llu bytes, more than the %llu an image file may "
                      "have\n",
                      fileName, file.FileBytes(),
                      static_cast<unsigned long long>(kMaxImageFileBytes));
        Trace(line);
    }
    return FAILED(hr) ? static_cast<HRESULT>(D3DXERR_INVALIDDATA) : S_OK;
}
// The platform's file loader asks for a full mip chain.
constexpr UINT kFullChain = 0;

struct CLockedLevel
{
    CLockedLevel(IDirect3DTexture9* texture, UINT level) : texture(texture), level(level)
    {
        if (FAILED(texture->LockRect(level, &rect, nullptr, 0)))
            rect.pBits = nullptr;
    }
    ~CLockedLevel()
    {
        if (rect.pBits)
            texture->UnlockRect(level);
    }
    IDirect3DTexture9* texture;
    UINT level;
    D3DLOCKED_RECT rect = {};
};

// A level of DXT blocks that the texture wants at another size: our own
// pixels of it, sampled to the level's size, encoded by the platform from
// that memory.
HRESULT LoadBlocksScaled(IDirect3DTexture9* texture, UINT level, const D3DSURFACE_DESC& desc,
                         const PixelRect& from, const uint8_t* source)
{
    try
    {
        std::vector<uint32_t> decoded(size_t(from.width) * from.height);
        if (!DecodeBlocks(from, source, decoded.data()))
            return E_NOTIMPL;
        const PixelRect argb = {kFormatA8R8G8B8, from.width, from.height, size_t(from.width) * 4};
        const PixelRect sized = {kFormatA8R8G8B8, desc.Width, desc.Height, size_t(desc.Width) * 4};
        std::vector<uint32_t> scaled(size_t(desc.Width) * desc.Height);
        ConvertPixels(argb, reinterpret_cast<const uint8_t*>(decoded.data()), sized,
                      reinterpret_cast<uint8_t*>(scaled.data()));
        IDirect3DSurface9* surface = nullptr;
        HRESULT hr = texture->GetSurfaceLevel(level, &surface);
        if (FAILED(hr))
            return hr;
        const RECT whole = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
        hr = D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, scaled.data(), D3DFMT_A8R8G8B8,
                                       desc.Width * 4, nullptr, &whole, D3DX_FILTER_NONE, 0);
        surface->Release();
        return hr;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

// Level by level from the decoded levels while the image has them, in the
// texture's size and format; the rest of the chain filtered from the last,
// with the platform loader's default filter.
HRESULT FillTexture(IDirect3DTexture9* texture, const DecodedImage& image)
{
    const DWORD levels = texture->GetLevelCount();
    DWORD filled = 0;
    for (; filled < levels && filled < image.levelCount; ++filled)
    {
        const DecodedLevel& decoded = image.levels[filled];
        const PixelRect from = {image.format, decoded.width, decoded.height, decoded.rowBytes};
        const uint8_t* source = image.pixels.data() + decoded.offset;
        D3DSURFACE_DESC desc = {};
        HRESULT hr = texture->GetLevelDesc(filled, &desc);
        if (FAILED(hr))
            return hr;
        PixelRect to = {static_cast<uint32_t>(desc.Format), desc.Width, desc.Height, 0};
        if (CanConvertPixels(from, to))
        {
            CLockedLevel locked(texture, filled);
            if (!locked.rect.pBits)
                return D3DERR_INVALIDCALL;
            to.pitch = static_cast<size_t>(locked.rect.Pitch);
            ConvertPixels(from, source, to, static_cast<uint8_t*>(locked.rect.pBits));
            continue;
        }
        if (!IsBlockFormat(image.format))
            return E_NOTIMPL;
        hr = LoadBlocksScaled(texture, filled, desc, from, source);
        if (FAILED(hr))
            return hr;
    }
    if (filled == 0)
        return E_NOTIMPL;
    if (filled < levels)
        return D3DXFilterTexture(texture, nullptr, filled - 1, D3DX_DEFAULT);
    return S_OK;
}

// The platform's file loader takes a side as it is when it is a power of
// two, else the next power of two.
UINT PowerOfTwoAtLeast(UINT side)
{
    UINT power = 1;
    while (power < side)
        power <<= 1;
    return power;
}

// The texture the platform's file loader would make of the image: sides
// rounded up to powers of two, then size, format and chain as the platform's
// own requirements choose them for that size and the image's format, in the
// managed pool.
HRESULT CreateTextureFromImage(IDirect3DDevice9* device, const DecodedImage& image,
                               IDirect3DTexture9** texture)
{
    UINT width = PowerOfTwoAtLeast(image.width), height = PowerOfTwoAtLeast(image.height);
    UINT levels = kFullChain;
    D3DFORMAT format = static_cast<D3DFORMAT>(image.format);
    HRESULT hr =
        D3DXCheckTextureRequirements(device, &width, &height, &levels, 0, &format, D3DPOOL_MANAGED);
    if (FAILED(hr))
        return hr;
    IDirect3DTexture9* made = nullptr;
    hr = D3DXCreateTexture(device, width, height, levels, 0, format, D3DPOOL_MANAGED, &made);
    if (FAILED(hr))
        return hr;
    hr = FillTexture(made, image);
    if (FAILED(hr))
    {
        made->Release();
        return hr;
    }
    *texture = made;
    return S_OK;
}
} // namespace

bool DescribeImageRefusal(const char* fileName, const void* bytes, size_t size, char* line,
                          size_t lineSize)
{
    if (!line || lineSize == 0)
        return false;
    line[0] = '\0';
    char fault[kFaultSize];
    const UserImageKind user = UserImageKindOf(bytes, size, fileName);
    if (user != UserImageKind::None ? CheckUserImage(user, bytes, size, fault, sizeof(fault))
                                    : CheckImageFile(bytes, size, fault, sizeof(fault)))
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
    CReadOnlyFileView file;
    HRESULT hr = OpenImageFile(file, fileName);
    if (FAILED(hr))
        return hr;
    char line[kLineSize];
    if (DescribeImageRefusal(fileName, file.Bytes(), file.Size(), line, sizeof(line)))
    {
        Trace(line);
        return D3DXERR_INVALIDDATA;
    }
    DecodedImage image;
    char fault[kFaultSize];
    const UserImageKind user = UserImageKindOf(file.Bytes(), file.Size(), fileName);
    const DecodeFailure failure =
        user != UserImageKind::None
            ? DecodeUserImage(user, file.Bytes(), file.Size(), image, fault, sizeof(fault))
            : DecodeImageFile(file.Bytes(), file.Size(), image, fault, sizeof(fault));
    switch (failure)
    {
    case DecodeFailure::None:
        break;
    case DecodeFailure::OutOfMemory:
        return E_OUTOFMEMORY;
    case DecodeFailure::Refused:
        // What only the decoder finds in a user's image.
        std::snprintf(line, sizeof(line), "%s: image refused, %s\n", fileName, fault);
        Trace(line);
        return D3DXERR_INVALIDDATA;
    default:
        std::snprintf(line, sizeof(line), "%s: image not loaded, %s\n", fileName, fault);
        Trace(line);
        return D3DXERR_INVALIDDATA;
    }
    hr = CreateTextureFromImage(device, image, texture);
    if (FAILED(hr))
        *texture = nullptr;
    return hr;
}
