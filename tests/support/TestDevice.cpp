/*
 * Opens a visible window with a windowed Direct3D 9 device on it, and copies or saves back buffer
 * 0 for pixel checks. Open begins with Close, so one object can be opened again, and it stores the
 * size and the present parameters that ReadBack and Reset use later. Reset, ReadBack and
 * SaveBackBuffer return E_FAIL while there is no device. If Open fails halfway, what it had made
 * stays in the members until the next Close, which the destructor also calls.
 */
#include "tests/support/TestDevice.h"

#include "util/Ownership.h"

#include <cstring>
#include <d3dx9.h>

namespace
{
const char kWindowClass[] = "Parallax Test Window";

ATOM RegisterTestClass()
{
    // A class name can be registered once per process, so the atom is kept for later calls. A
    // failed registration leaves it 0 and is tried again at the next Open.
    static ATOM atom = 0;
    if (!atom)
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kWindowClass;
        atom = RegisterClassA(&windowClass);
    }
    return atom;
}

D3DXIMAGE_FILEFORMAT FileFormatOf(const char* path)
{
    // Compared from the last dot without regard to case: "shot.BMP" gives BMP, while another
    // ending or no dot at all gives PNG.
    const char* dot = std::strrchr(path, '.');
    if (dot && lstrcmpiA(dot, ".bmp") == 0)
        return D3DXIFF_BMP;
    return D3DXIFF_PNG;
}
} // namespace

HRESULT CTestDevice::Open(UINT clientWidth, UINT clientHeight)
{
    Close();
    width = clientWidth;
    height = clientHeight;

    RegisterTestClass();
    RECT frame = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    // Grows the client rectangle by the frame, so left and top turn negative; the window's size is
    // therefore right minus left and bottom minus top.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    window = CreateWindowA(kWindowClass, "device test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    if (!window)
        return E_FAIL;

    direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3d)
        return E_FAIL;

    presentParams = {};
    presentParams.BackBufferWidth = width;
    presentParams.BackBufferHeight = height;
    presentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
    presentParams.BackBufferCount = 1;
    presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParams.hDeviceWindow = window;
    presentParams.Windowed = TRUE;
    presentParams.EnableAutoDepthStencil = TRUE;
    presentParams.AutoDepthStencilFormat = D3DFMT_D16;
    presentParams.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                  D3DCREATE_HARDWARE_VERTEXPROCESSING, &presentParams, &device);
}

void CTestDevice::Close()
{
    ReleaseAndNull(device);
    ReleaseAndNull(direct3d);
    if (window)
    {
        DestroyWindow(window);
        window = nullptr;
    }
}

HRESULT CTestDevice::Reset()
{
    if (!device)
        return E_FAIL;
    return device->Reset(&presentParams);
}

HRESULT CTestDevice::ReadBack(std::vector<unsigned>& pixels)
{
    if (!device)
        return E_FAIL;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* copy = nullptr;
    HRESULT hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    // GetRenderTargetData needs a system-memory surface of the back buffer's own size and format.
    if (SUCCEEDED(hr))
        hr = device->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                 &copy, nullptr);
    if (SUCCEEDED(hr))
        hr = device->GetRenderTargetData(backBuffer, copy);
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(hr))
        hr = copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr))
    {
        pixels.assign(static_cast<size_t>(width) * height, 0);
        for (UINT row = 0; row < height; ++row)
        {
            // Pitch may be larger than width * 4, so the rows are copied one by one; at width 128
            // each gives 512 bytes.
            const BYTE* source = static_cast<const BYTE*>(locked.pBits) + row * locked.Pitch;
            std::memcpy(&pixels[static_cast<size_t>(row) * width], source, width * 4);
        }
        copy->UnlockRect();
    }
    ReleaseAndNull(copy);
    ReleaseAndNull(backBuffer);
    return hr;
}

HRESULT CTestDevice::SaveBackBuffer(const char* path)
{
    if (!device)
        return E_FAIL;
    IDirect3DSurface9* backBuffer = nullptr;
    HRESULT hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    if (SUCCEEDED(hr))
        hr = D3DXSaveSurfaceToFileA(path, FileFormatOf(path), backBuffer, nullptr, nullptr);
    ReleaseAndNull(backBuffer);
    return hr;
}
