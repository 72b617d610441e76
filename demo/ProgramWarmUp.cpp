#include "demo/ProgramWarmUp.h"

#include <d3dx9.h>

#include <cstring>

#include "util/Ownership.h"

namespace
{
constexpr UINT kTargetSize = 16;
constexpr UINT kLargestStride = 64;
// A triangle in clip space that covers the whole target.
const float kCorners[3][3] = {{-1.0f, -1.0f, 0.5f}, {-1.0f, 3.0f, 0.5f}, {3.0f, -1.0f, 0.5f}};
} // namespace

bool CProgramWarmUp::Begin(IDirect3DDevice9* renderDevice)
{
    End();
    IDirect3DSurface9* backBuffer = nullptr;
    if (!renderDevice || FAILED(renderDevice->GetRenderTarget(0, &backBuffer)))
        return false;
    D3DSURFACE_DESC description = {};
    backBuffer->GetDesc(&description);
    // The same format and multisampling as the back buffer, so that the
    // device's depth buffer goes with it and the programs are the scene's.
    if (FAILED(renderDevice->CreateRenderTarget(
            kTargetSize, kTargetSize, description.Format, description.MultiSampleType,
            description.MultiSampleQuality, FALSE, &target, nullptr)))
    {
        target = nullptr;
        backBuffer->Release();
        return false;
    }
    if (FAILED(renderDevice->SetRenderTarget(0, target)) || FAILED(renderDevice->BeginScene()))
    {
        renderDevice->SetRenderTarget(0, backBuffer);
        backBuffer->Release();
        ReleaseAndNull(target);
        return false;
    }
    device = renderDevice;
    deviceTarget = backBuffer;
    return true;
}

void CProgramWarmUp::DrawTriangle(UINT stride)
{
    if (!device || stride < sizeof(kCorners[0]) || stride > kLargestStride)
        return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    unsigned char vertices[3 * kLargestStride] = {};
    for (int i = 0; i < 3; ++i)
        std::memcpy(vertices + i * stride, kCorners[i], sizeof(kCorners[i]));
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, stride);
}

void CProgramWarmUp::End()
{
    if (!device)
        return;
    device->EndScene();
    // Setting render target 0 also resets the viewport to the whole target.
    device->SetRenderTarget(0, deviceTarget);
    ReleaseAndNull(deviceTarget);
    ReleaseAndNull(target);
    device = nullptr;
}
