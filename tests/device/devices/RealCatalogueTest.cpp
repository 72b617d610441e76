// The catalogue and the startup choice over the platform's real Direct3D 9.
#include "devices/DeviceEnumerator.h"
#include "devices/StartupSettings.h"

#include <gtest/gtest.h>

namespace
{
// Runs the device enumeration and the startup choice against the Direct3D 9 object the platform
// hands out, so the results depend on the machine's adapter and driver. The fixture creates that
// object, lends it to the enumerator and asks for a depth buffer before a test body starts; both
// tests must call EnumerateAll before they read the catalogue. One walks the tree from adapter to
// device to combination and checks that its lists are filled, the other feeds the filled catalogue
// to ChooseStartupSettings.
class RealCatalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(nullptr, direct3d);
        enumerator.direct3d = direct3d;
        enumerator.wantsDepthBuffer = true;
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when the ASSERT in SetUp failed, and then the pointer is
        // null.
        if (direct3d)
            direct3d->Release();
        direct3d = nullptr;
    }

    IDirect3D9* direct3d = nullptr;
    CDeviceEnumerator enumerator;
};
} // namespace

TEST_F(RealCatalogue, EveryRecordHasChildren)
{
    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    ASSERT_GE(enumerator.adapters->ItemCount(), 1u);
    for (UINT a = 0; a < enumerator.adapters->ItemCount(); ++a)
    {
        const AdapterRecord* adapter = enumerator.adapters->PointerAt<AdapterRecord>(a);
        EXPECT_GE(adapter->displayModes->ItemCount(), 1u);
        // Asserted, not just expected, because the check after the loops takes the first device of
        // the first adapter without asking again.
        ASSERT_GE(adapter->devices->ItemCount(), 1u);
        for (UINT d = 0; d < adapter->devices->ItemCount(); ++d)
        {
            const DeviceRecord* device = adapter->devices->PointerAt<DeviceRecord>(d);
            ASSERT_GE(device->combinations->ItemCount(), 1u);
            for (UINT c = 0; c < device->combinations->ItemCount(); ++c)
            {
                const FormatCombination* combination =
                    device->combinations->PointerAt<FormatCombination>(c);
                EXPECT_GE(combination->depthStencilFormats->ItemCount(), 1u);
                EXPECT_GE(combination->multisampleTypes->ItemCount(), 1u);
                // The two lists run in parallel by index, so a difference in length would leave a
                // type without its quality count.
                EXPECT_EQ(combination->multisampleTypes->ItemCount(),
                          combination->multisampleQualityCounts->ItemCount());
                EXPECT_GE(combination->vertexProcessingTypes->ItemCount(), 1u);
                EXPECT_GE(combination->presentIntervals->ItemCount(), 1u);
            }
        }
    }
    EXPECT_EQ(D3DDEVTYPE_HAL, enumerator.adapters->PointerAt<AdapterRecord>(0)
                                  ->devices->PointerAt<DeviceRecord>(0)
                                  ->deviceType);
}

TEST_F(RealCatalogue, StartsWindowedOnHalInX8R8G8B8)
{
    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    DeviceSettings settings = {};
    ASSERT_EQ(S_OK, ChooseStartupSettings(enumerator, direct3d, false, settings));
    EXPECT_TRUE(settings.windowed);
    // Guards the dereference of the combination in the format check below.
    ASSERT_NE(nullptr, settings.windowedCombination);
    EXPECT_EQ(D3DDEVTYPE_HAL, settings.CurrentDeviceType());
    EXPECT_EQ(D3DFMT_X8R8G8B8, settings.windowedCombination->adapterFormat);
    EXPECT_EQ(D3DFMT_X8R8G8B8, settings.CurrentBackBufferFormat());
    EXPECT_EQ(D3DFMT_D16, settings.CurrentDepthStencil());
    EXPECT_EQ(D3DMULTISAMPLE_NONE, settings.CurrentMultisampleType());
    EXPECT_EQ(PURE_HARDWARE_VP, settings.CurrentVertexProcessing());
    EXPECT_EQ(D3DPRESENT_INTERVAL_IMMEDIATE, settings.CurrentPresentInterval());

    // Fullscreen keeps the screen's own mode.
    ASSERT_NE(nullptr, settings.fullscreenCombination);
    // The expected size is asked of the adapter at run time, so the test fits whatever resolution
    // the desktop has; the format is fixed at X8R8G8B8.
    D3DDISPLAYMODE desktop = {};
    ASSERT_EQ(D3D_OK, direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop));
    EXPECT_EQ(desktop.Width, settings.fullscreenMode.Width);
    EXPECT_EQ(desktop.Height, settings.fullscreenMode.Height);
    EXPECT_EQ(D3DFMT_X8R8G8B8, settings.fullscreenMode.Format);
}
