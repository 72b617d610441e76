/*
 * Draws quads through a D3DX effect on a test device and hands back the pixels. Open must come
 * first, then LoadSource or LoadFile, since drawing uses the effect they create. RenderQuad is the
 * whole path in one call: clear, one pass, read back; DrawPass lets a test put its own drawing
 * inside the pass. Effect, textures and vertex declaration belong to the scene until Close.
 */
#include "tests/device/effect/EffectScene.h"

#include "util/Ownership.h"
#include "tools/fxpack/D3DXAssembler.h"
#include "tools/fxpack/FxPacker.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
// Offsets in bytes: three vectors of 12 each, then the texture coordinates at 36, 44 in all. They
// must match TangentVertex, whose size is the stride in DrawQuad.
const D3DVERTEXELEMENT9 kTangentElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};
} // namespace

Rgb ToRgb(unsigned pixel)
{
    return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
}

int Luminance(unsigned pixel)
{
    Rgb c = ToRgb(pixel);
    // The weights add up to 100, so white stays 255; 0xFFFF8040 gives (7650 + 7552 + 704) / 100 =
    // 159.
    return (c.r * 30 + c.g * 59 + c.b * 11) / 100;
}

HRESULT CEffectScene::Open(UINT width, UINT height)
{
    HRESULT hr = testDevice.Open(width, height);
    if (SUCCEEDED(hr))
        hr = Device()->CreateVertexDeclaration(kTangentElements, &declaration);
    return hr;
}

void CEffectScene::Close()
{
    // What was created from the device is released before the device itself is closed.
    ReleaseAndNull(effect);
    for (IDirect3DTexture9*& texture : textures)
        ReleaseAndNull(texture);
    textures.clear();
    ReleaseAndNull(declaration);
    testDevice.Close();
}

HRESULT CEffectScene::LoadSource(const std::string& source, const char* name)
{
    std::string ownName;
    if (!name)
    {
        // Outside a running test there is no test info, and the name becomes "effect.test.fx".
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        ownName = std::string(test ? test->test_suite_name() : "effect") + "." +
                  (test ? test->name() : "test") + ".fx";
        // Parameterised tests have slashes in their names, which would be read as folders:
        // "Sizes/Quad.Draws/0" becomes "Sizes_Quad.Draws_0.fx".
        for (char& c : ownName)
            if (c == '/')
                c = '_';
        // ownName is declared outside this block because name points into it until the load at the
        // end.
        name = ownName.c_str();
    }
    std::string sourceName = std::string(name) + ".src";
    FILE* file = std::fopen(sourceName.c_str(), "wb");
    if (!file)
        return E_FAIL;
    std::fwrite(source.data(), 1, source.size(), file);
    std::fclose(file);
    CD3DXShaderAssembler assembler;
    if (!PackEffectFile(sourceName.c_str(), name, assembler, lastError))
        return E_FAIL;
    return LoadFile(name);
}

HRESULT CEffectScene::LoadFile(const char* path)
{
    // The old effect goes first, along with the values set on it; callers must fetch the new
    // pointer and set theirs again.
    ReleaseAndNull(effect);
    ID3DXBuffer* errors = nullptr;
    HRESULT hr =
        D3DXCreateEffectFromFileA(Device(), path, nullptr, nullptr, 0, nullptr, &effect, &errors);
    if (errors)
        lastError = static_cast<const char*>(errors->GetBufferPointer());
    ReleaseAndNull(errors);
    return hr;
}

IDirect3DTexture9* CEffectScene::MakeTexture(UINT width, UINT height,
                                             const std::function<unsigned(UINT, UINT)>& texel)
{
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(Device()->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                       &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0)))
    {
        for (UINT y = 0; y < height; ++y)
        {
            // Pitch counts bytes and may exceed width * 4, so the row is found in bytes before the
            // cast.
            unsigned* row =
                reinterpret_cast<unsigned*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < width; ++x)
                row[x] = texel(x, y);
        }
        texture->UnlockRect(0);
    }
    // The scene keeps the reference and releases it in Close; callers just borrow the pointer.
    textures.push_back(texture);
    return texture;
}

void CEffectScene::MakeQuad(TangentVertex quad[4], float left, float right, float top, float bottom)
{
    // Strip order: top left, top right, bottom left, bottom right. u and v run from 0 to 1
    // whatever the edges, so a half-width quad still shows the whole texture.
    const float xs[4] = {left, right, left, right};
    const float ys[4] = {top, top, bottom, bottom};
    const float us[4] = {0, 1, 0, 1};
    const float vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        quad[i] = {{xs[i], ys[i], 0}, {0, 0, -1}, {1, 0, 0}, {us[i], vs[i]}};
    }
}

void CEffectScene::DrawQuad(const TangentVertex quad[4])
{
    Device()->SetVertexDeclaration(declaration);
    Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TangentVertex));
}

HRESULT CEffectScene::DrawPass(UINT pass, const std::function<void()>& draw)
{
    HRESULT hr = Device()->BeginScene();
    if (FAILED(hr))
        return hr;
    // Flags of 0 make the effect save the device state here and restore it in End.
    effect->Begin(nullptr, 0);
    effect->BeginPass(pass);
    draw();
    effect->EndPass();
    effect->End();
    Device()->EndScene();
    return hr;
}

HRESULT CEffectScene::RenderQuad(UINT pass, D3DCOLOR clearColor, std::vector<unsigned>& pixels)
{
    TangentVertex quad[4];
    MakeQuad(quad);
    // The three steps run regardless of each other's result; the earliest failure is the one
    // returned.
    const HRESULT cleared = Clear(clearColor);
    const HRESULT drawn = DrawPass(pass, [&] { DrawQuad(quad); });
    const HRESULT read = ReadBack(pixels);
    if (FAILED(cleared))
        return cleared;
    return FAILED(drawn) ? drawn : read;
}

D3DXMATRIX CEffectScene::ViewProjection(const D3DXVECTOR3& eye)
{
    const D3DXVECTOR3 origin(0, 0, 0);
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMatrixLookAtLH(&view, &eye, &origin, &up);
    // At 45 degrees the view's half height is distance * tan(22.5), so from 2.4142 away it is 1.
    // The eye must not lie on the y axis, where up gives no direction for the view.
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 1.0f, 0.1f, 100.0f);
    return view * projection;
}

HRESULT CEffectScene::Clear(D3DCOLOR color)
{
    // Depth 1.0 is the far plane, so whatever is drawn next in view passes the usual less-or-equal
    // test.
    return Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0);
}
