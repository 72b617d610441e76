// The scripted Direct3D object other tests rely on: counting and creation.
#include "tests/fakes/FakeDirect3D9.h"

#include <gtest/gtest.h>

// The expected counts trace every reference: 1 after new, 2 after AddRef, 3 after the successful
// QueryInterface. The three Release calls at the end pair with those three, taking the count back
// to 0.
TEST(CFakeDirect3D9, CountsReferencesLikeCom)
{
    CFakeDirect3D9* direct3d = new CFakeDirect3D9;
    EXPECT_EQ(1u, direct3d->ReferenceCount());
    EXPECT_EQ(2u, direct3d->AddRef());
    IDirect3D9* queried = nullptr;
    ASSERT_EQ(S_OK, direct3d->QueryInterface(IID_IDirect3D9, reinterpret_cast<void**>(&queried)));
    EXPECT_EQ(static_cast<IDirect3D9*>(direct3d), queried);
    EXPECT_EQ(3u, direct3d->ReferenceCount());
    // Starts non-null so that the nullptr check proves the refused query cleared the out pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, direct3d->QueryInterface(IID_IDirect3DDevice9, &other));
    EXPECT_EQ(nullptr, other);
    // Going from 3 to 2 also shows that the refused query added no reference.
    EXPECT_EQ(2u, queried->Release());
    EXPECT_EQ(1u, direct3d->Release());
    EXPECT_EQ(0u, direct3d->Release());
}

TEST(CFakeDirect3D9, CreateDeviceFailsWithScriptedCodeAndRecordsTheCall)
{
    CFakeDirect3D9* direct3d = new CFakeDirect3D9;
    direct3d->createDeviceResult = D3DERR_OUTOFVIDEOMEMORY;
    D3DPRESENT_PARAMETERS params = {};
    params.BackBufferWidth = 512;
    // A non-null start value again, so a null result must have been written by the failing
    // CreateDevice.
    IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
    EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY,
              direct3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device));
    EXPECT_EQ(nullptr, device);
    // Stops the test here if nothing was recorded, because the next lines index element 0.
    ASSERT_EQ(1u, direct3d->createDeviceCalls.size());
    EXPECT_EQ(D3DDEVTYPE_REF, direct3d->createDeviceCalls[0].deviceType);
    EXPECT_EQ(static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING),
              direct3d->createDeviceCalls[0].behaviorFlags);
    EXPECT_EQ(512u, direct3d->createDeviceCalls[0].presentParams.BackBufferWidth);

    // createDeviceResult still holds D3DERR_OUTOFVIDEOMEMORY, so getting D3DERR_NOTAVAILABLE for a
    // HAL device shows that the callback takes precedence and receives the requested type.
    direct3d->onCreateDevice =
        [](UINT, D3DDEVTYPE type, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9**)
    { return type == D3DDEVTYPE_HAL ? D3DERR_NOTAVAILABLE : E_OUTOFMEMORY; };
    EXPECT_EQ(D3DERR_NOTAVAILABLE,
              direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device));
    // Calls answered by the callback are recorded too, after the earlier one.
    EXPECT_EQ(2u, direct3d->createDeviceCalls.size());
    direct3d->Release();
}

TEST(CFakeDirect3D9, RefusesWhatIsNotScripted)
{
    CFakeDirect3D9* direct3d = new CFakeDirect3D9;
    // Adding an adapter supplies only its current display mode; capabilities, device types,
    // multisampling and the mode list stay unscripted, and the queries for them must fail or count
    // zero.
    direct3d->AddAdapter("Bare", 800, 600, 60, D3DFMT_X8R8G8B8);
    D3DCAPS9 caps = {};
    EXPECT_EQ(1u, direct3d->GetAdapterCount());
    EXPECT_TRUE(FAILED(direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps)));
    EXPECT_TRUE(FAILED(
        direct3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE)));
    EXPECT_TRUE(FAILED(direct3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                                            TRUE, D3DMULTISAMPLE_NONE, nullptr)));
    EXPECT_EQ(0u, direct3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8));
    D3DDISPLAYMODE mode = {};
    // With one adapter, index 1 is the first one out of range.
    EXPECT_EQ(D3DERR_INVALIDCALL, direct3d->GetAdapterDisplayMode(1, &mode));
    EXPECT_EQ(D3D_OK, direct3d->GetAdapterDisplayMode(0, &mode));
    EXPECT_EQ(800u, mode.Width);
    direct3d->Release();
}
