// Test scene for compiled effects on a real device: packs effect source with
// the packer, loads it with D3DXCreateEffectFromFileA, makes textures from
// pixel functions, draws a quad in the TangentVertex layout and reads pixels.
#pragma once

#include "tests/support/TestDevice.h"

#include <d3dx9.h>

#include <functional>
#include <string>
#include <vector>

struct TangentVertex
{
    float position[3];
    float normal[3];
    float tangent[3];
    float uv[2];
};

struct Rgb
{
    int r, g, b;
};

Rgb ToRgb(unsigned pixel);
int Luminance(unsigned pixel);

class CEffectScene
{
public:
    ~CEffectScene() { Close(); }

    HRESULT Open(UINT width = 128, UINT height = 128);
    void Close();

    // Packs the source text into "name" in the working folder and loads it.
    // name defaults to one of the running test's own: ctest runs the cases of
    // one program side by side in the same folder.
    HRESULT LoadSource(const std::string& source, const char* name = nullptr);
    // Loads a compiled effect file.
    HRESULT LoadFile(const char* path);
    std::string LastError() const { return lastError; }

    // A managed A8R8G8B8 texture of one level; the function gives 0xAARRGGBB per texel.
    IDirect3DTexture9* MakeTexture(UINT width, UINT height,
                                   const std::function<unsigned(UINT x, UINT y)>& texel);

    // The quad x, y in [-1, 1], z = 0, facing -z; u grows with x, v grows
    // downwards (v = 0 at y = 1); the tangent is +x.
    static void MakeQuad(TangentVertex quad[4], float left = -1, float right = 1, float top = 1,
                         float bottom = -1);
    void DrawQuad(const TangentVertex quad[4]);
    // Inside one scene, begins the loaded effect and the given pass, lets
    // draw() issue its calls and ends them again. Fails only when the scene
    // does not begin, and then draws nothing.
    HRESULT DrawPass(UINT pass, const std::function<void()>& draw);
    // Clears to clearColor, draws the full quad in the given pass and reads
    // the target back, even after a failure; returns the first failure.
    HRESULT RenderQuad(UINT pass, D3DCOLOR clearColor, std::vector<unsigned>& pixels);

    // world = identity; the eye looks at the origin from eye; 45 degree field
    // of view, square viewport. Returns world * view * projection.
    static D3DXMATRIX ViewProjection(const D3DXVECTOR3& eye);

    HRESULT Clear(D3DCOLOR color);
    HRESULT ReadBack(std::vector<unsigned>& pixels) { return testDevice.ReadBack(pixels); }
    unsigned Pixel(const std::vector<unsigned>& pixels, UINT x, UINT y) const
    {
        return pixels[y * testDevice.Width() + x] & 0x00FFFFFF;
    }

    IDirect3DDevice9* Device() const { return testDevice.Device(); }
    ID3DXEffect* Effect() const { return effect; }
    UINT Width() const { return testDevice.Width(); }
    UINT Height() const { return testDevice.Height(); }
    CTestDevice& TestDevice() { return testDevice; }

private:
    CTestDevice testDevice;
    ID3DXEffect* effect = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    std::vector<IDirect3DTexture9*> textures;
    std::string lastError;
};
