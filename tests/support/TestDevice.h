// A real Direct3D 9 device for device tests: a visible window of the given
// client size and a windowed HAL device on it with a D16 depth buffer, plus
// read-back of the back buffer for pixel checks.
#pragma once

#include <d3d9.h>
#include <vector>

class CTestDevice
{
public:
    CTestDevice() = default;
    ~CTestDevice() { Close(); }
    CTestDevice(const CTestDevice&) = delete;
    CTestDevice& operator=(const CTestDevice&) = delete;

    HRESULT Open(UINT width = 128, UINT height = 128);
    void Close();

    IDirect3DDevice9* Device() const { return device; }
    IDirect3D9* Direct3D() const { return direct3d; }
    HWND Window() const { return window; }
    UINT Width() const { return width; }
    UINT Height() const { return height; }

    // Resets the device with the parameters it was opened with; default-pool
    // resources must be released first, as on any device.
    HRESULT Reset();

    // Back buffer 0 as X8R8G8B8 pixels, row-major, Width() * Height() values.
    HRESULT ReadBack(std::vector<unsigned>& pixels);

    // Saves back buffer 0; the file type follows the extension (.png, .bmp).
    HRESULT SaveBackBuffer(const char* path);

private:
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    HWND window = nullptr;
    UINT width = 0;
    UINT height = 0;
    D3DPRESENT_PARAMETERS presentParams = {};
};
