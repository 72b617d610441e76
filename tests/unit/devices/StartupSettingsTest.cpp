// The choice of the initial settings from catalogues built by the enumerator
// over a scripted Direct3D object.
#include "devices/StartupSettings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "shell/AppResults.h"
#include "tests/fakes/FakeDirect3D9.h"
#include "tests/unit/devices/CatalogueScripts.h"

namespace
{
const D3DFORMAT X8 = D3DFMT_X8R8G8B8;
const D3DFORMAT A8 = D3DFMT_A8R8G8B8;
const D3DFORMAT R5 = D3DFMT_R5G6B5;

class StartupChoice : public ::testing::Test
{
protected:
    void SetUp() override { direct3d = new CFakeDirect3D9; }
    void TearDown() override { direct3d->Release(); }

    // Adapters, modes and enumerator flags such as wantsDepthBuffer must be set before this call,
    // since the catalogue is built here. A script without adapters also gives S_OK and leaves the
    // catalogue empty.
    void Enumerate()
    {
        enumerator.direct3d = direct3d;
        ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    }

    // The usual single adapter: desktop 1024x768 at 75 Hz in X8R8G8B8; its
    // HAL offers X8R8G8B8 with A8R8G8B8 and X8R8G8B8 back buffers.
    FakeAdapterScript& DesktopAdapter(UINT refreshRate = 75, D3DFORMAT desktopFormat = X8)
    {
        const UINT ordinal = direct3d->AddAdapter("Desktop", 1024, 768, refreshRate, desktopFormat);
        FakeAdapterScript& adapter = direct3d->Adapter(ordinal);
        // The listed modes are all X8, even when the caller passes another desktopFormat; such a
        // desktop then matches none of them. Having 1024x768 at both 60 and 75 Hz lets a test use
        // either rate as the desktop's.
        adapter.AddMode(640, 480, 60, X8);
        adapter.AddMode(800, 600, 75, X8);
        adapter.AddMode(1024, 768, 60, X8);
        adapter.AddMode(1024, 768, 75, X8);
        adapter.AddMode(1280, 1024, 75, X8);
        // The order matters: with A8 ahead of X8, the first combination does not match the adapter
        // format, so tests can tell whether the first choice stayed or gave way to a matching one.
        ScriptUsableDevice(adapter.hal, X8, {A8, X8});
        return adapter;
    }

    // Filled with a pattern that a successful pick could not produce.
    static DeviceSettings Sentinel()
    {
        DeviceSettings settings;
        // Each call writes the same bytes, so a test can compare its record with a second Sentinel
        // by memcmp and notice a field that a failed pick has touched.
        memset(static_cast<void*>(&settings), 0x5A, sizeof(settings));
        return settings;
    }

    CFakeDirect3D9* direct3d = nullptr;
    CDeviceEnumerator enumerator;
};

// Refresh rate and format are compared along with the size, because several scripted modes share
// 1024x768 and differ only in those fields.
bool SameMode(const D3DDISPLAYMODE& a, UINT width, UINT height, UINT refreshRate, D3DFORMAT format)
{
    return a.Width == width && a.Height == height && a.RefreshRate == refreshRate &&
           a.Format == format;
}
} // namespace

// Many tests below start from this empty state and read a null combination as a half that was not
// found, so the zero values are part of what they rely on.
TEST(DeviceSettingsRecord, StartsEmpty)
{
    const DeviceSettings settings = {};
    EXPECT_FALSE(settings.windowed);
    EXPECT_EQ(nullptr, settings.windowedAdapter);
    EXPECT_EQ(nullptr, settings.windowedCombination);
    EXPECT_EQ(nullptr, settings.fullscreenDevice);
    EXPECT_EQ(0u, settings.fullscreenMode.Width);
    EXPECT_EQ(0u, settings.windowedPresentInterval);
}

// Setters write to the half that the flag names at the time of the call, and getters read by the
// same rule. Filling one half, flipping the flag and filling the other must leave two independent
// sets; the values differ so that a mix-up shows.
TEST(DeviceSettingsRecord, AccessorsFollowTheWindowedFlag)
{
    FormatCombination windowedCombination;
    windowedCombination.adapterOrdinal = 1;
    windowedCombination.deviceType = D3DDEVTYPE_REF;
    windowedCombination.backBufferFormat = X8;
    FormatCombination fullscreenCombination;
    fullscreenCombination.adapterOrdinal = 2;
    fullscreenCombination.deviceType = D3DDEVTYPE_HAL;
    fullscreenCombination.backBufferFormat = R5;

    DeviceSettings settings = {};
    settings.windowed = true;
    settings.SetCurrentCombination(&windowedCombination);
    settings.SetCurrentDepthStencil(D3DFMT_D16);
    settings.SetCurrentMultisampleType(D3DMULTISAMPLE_2_SAMPLES);
    settings.SetCurrentMultisampleQuality(3);
    settings.SetCurrentVertexProcessing(HARDWARE_VP);
    settings.SetCurrentPresentInterval(D3DPRESENT_INTERVAL_IMMEDIATE);
    settings.windowedMode = {640, 480, 60, X8};
    settings.windowed = false;
    settings.SetCurrentCombination(&fullscreenCombination);
    settings.SetCurrentDepthStencil(D3DFMT_D24S8);
    settings.SetCurrentVertexProcessing(PURE_HARDWARE_VP);
    settings.fullscreenMode = {1024, 768, 85, R5};

    EXPECT_EQ(&fullscreenCombination, settings.CurrentCombination());
    // The test sets no adapter or device record, so the ordinal and the device type can come only
    // from the combination. After the flag is flipped back, the same getters must give 1 and REF.
    EXPECT_EQ(2u, settings.CurrentAdapterOrdinal());
    EXPECT_EQ(D3DDEVTYPE_HAL, settings.CurrentDeviceType());
    EXPECT_EQ(R5, settings.CurrentBackBufferFormat());
    EXPECT_EQ(D3DFMT_D24S8, settings.CurrentDepthStencil());
    EXPECT_EQ(PURE_HARDWARE_VP, settings.CurrentVertexProcessing());
    // The two-sample type was set while the flag was true, so the fullscreen half must still hold
    // its initial zero value, which is D3DMULTISAMPLE_NONE.
    EXPECT_EQ(D3DMULTISAMPLE_NONE, settings.CurrentMultisampleType());
    EXPECT_EQ(85u, settings.CurrentMode().RefreshRate);

    settings.windowed = true;
    EXPECT_EQ(&windowedCombination, settings.CurrentCombination());
    EXPECT_EQ(1u, settings.CurrentAdapterOrdinal());
    EXPECT_EQ(D3DDEVTYPE_REF, settings.CurrentDeviceType());
    EXPECT_EQ(X8, settings.CurrentBackBufferFormat());
    EXPECT_EQ(D3DFMT_D16, settings.CurrentDepthStencil());
    EXPECT_EQ(D3DMULTISAMPLE_2_SAMPLES, settings.CurrentMultisampleType());
    EXPECT_EQ(3u, settings.CurrentMultisampleQuality());
    EXPECT_EQ(HARDWARE_VP, settings.CurrentVertexProcessing());
    EXPECT_EQ(D3DPRESENT_INTERVAL_IMMEDIATE, settings.CurrentPresentInterval());
    EXPECT_EQ(640u, settings.CurrentMode().Width);
    EXPECT_EQ(nullptr, settings.CurrentAdapter());
}

TEST_F(StartupChoice, DesktopFormatWithMatchingBackBufferWinsBothHalves)
{
    DesktopAdapter();
    // Must come before Enumerate: without a wanted depth buffer the choice leaves the depth
    // formats alone, and the D16 checks below would fail.
    enumerator.wantsDepthBuffer = true;
    Enumerate();

    DeviceSettings settings = {};
    ASSERT_EQ(S_OK, ChooseStartupSettings(enumerator, direct3d, false, settings));
    EXPECT_TRUE(settings.windowed);

    const AdapterRecord* adapter = AdapterAt(enumerator, 0);
    const DeviceRecord* hal = DeviceAt(enumerator, 0, 0);
    EXPECT_EQ(adapter, settings.windowedAdapter);
    EXPECT_EQ(hal, settings.windowedDevice);
    ASSERT_NE(nullptr, settings.windowedCombination);
    // The A8R8G8B8 back buffer comes first but is replaced as not matching.
    EXPECT_EQ(CombinationAt(enumerator, 0, 0, 3), settings.windowedCombination);
    EXPECT_TRUE(settings.windowedCombination->windowed);
    EXPECT_EQ(X8, settings.windowedCombination->adapterFormat);
    EXPECT_EQ(X8, settings.windowedCombination->backBufferFormat);
    EXPECT_TRUE(SameMode(settings.windowedMode, 1024, 768, 75, X8));
    EXPECT_EQ(D3DFMT_D16, settings.windowedDepthStencil);
    EXPECT_EQ(D3DMULTISAMPLE_NONE, settings.windowedMultisampleType);
    EXPECT_EQ(0u, settings.windowedMultisampleQuality);
    EXPECT_EQ(PURE_HARDWARE_VP, settings.windowedVertexProcessing);
    // The halves differ here although they use the same device: windowed takes the immediate
    // interval the device reports, while fullscreen stays at the default.
    EXPECT_EQ(D3DPRESENT_INTERVAL_IMMEDIATE, settings.windowedPresentInterval);

    EXPECT_EQ(adapter, settings.fullscreenAdapter);
    EXPECT_EQ(hal, settings.fullscreenDevice);
    // Index 2 is the fullscreen X8 combination and index 3 the windowed one, so the fullscreen
    // half has also passed over the earlier A8 entry.
    EXPECT_EQ(CombinationAt(enumerator, 0, 0, 2), settings.fullscreenCombination);
    EXPECT_FALSE(settings.fullscreenCombination->windowed);
    EXPECT_EQ(X8, settings.fullscreenCombination->backBufferFormat);
    EXPECT_TRUE(SameMode(settings.fullscreenMode, 1024, 768, 75, X8));
    EXPECT_EQ(D3DFMT_D16, settings.fullscreenDepthStencil);
    EXPECT_EQ(D3DMULTISAMPLE_NONE, settings.fullscreenMultisampleType);
    EXPECT_EQ(PURE_HARDWARE_VP, settings.fullscreenVertexProcessing);
    // The cast gives both sides the same unsigned type, as the SDK constant is a signed literal.
    EXPECT_EQ(static_cast<DWORD>(D3DPRESENT_INTERVAL_DEFAULT), settings.fullscreenPresentInterval);
}

// The desktop is 1024x768 at 75 Hz. Where that exact mode is listed it wins, even with a larger
// one after it. Where 75 Hz is missing, 85 is taken over 60 and 70. A later 1024x1024 at 60 Hz
// replaces 1024x768 at 85 Hz, so refresh rate does not outweigh it. With no mode 1024 wide,
// 800x600 is expected although it was added second.
TEST_F(StartupChoice, FullscreenModeKeepsTheDesktopWhereListed)
{
    struct Mode
    {
        UINT width, height, refresh;
    };
    struct Case
    {
        const char* name;
        std::vector<Mode> listed;
        Mode expected;
    };
    const Case cases[] = {
        {"desktop listed",
         {{640, 480, 60}, {1024, 768, 60}, {1024, 768, 75}, {1280, 1024, 75}},
         {1024, 768, 75}},
        {"highest refresh of the desktop size",
         {{800, 600, 60}, {1024, 768, 60}, {1024, 768, 70}, {1024, 768, 85}, {1280, 1024, 60}},
         {1024, 768, 85}},
        {"taller mode of the desktop width comes later",
         {{800, 600, 60}, {1024, 768, 60}, {1024, 768, 70}, {1024, 768, 85}, {1024, 1024, 60}},
         {1024, 1024, 60}},
        {"no mode of the desktop width",
         {{1280, 1024, 60}, {800, 600, 60}, {1600, 1200, 60}},
         {800, 600, 60}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs a mode list of its own, so it scripts a separate fake and leaves the
        // fixture's one unused.
        CFakeDirect3D9* fake = new CFakeDirect3D9;
        fake->AddAdapter("Modes", 1024, 768, 75, X8);
        FakeAdapterScript& adapter = fake->Adapter(0);
        for (const Mode& mode : c.listed)
            adapter.AddMode(mode.width, mode.height, mode.refresh, X8);
        // A mode of the desktop's size in another format never counts.
        adapter.AddMode(1024, 768, 75, R5);
        adapter.AddMode(1024, 2048, 75, R5);
        ScriptUsableDevice(adapter.hal, X8, {X8});
        // R5 gets a usable combination too, so the catalogue offers both formats and X8 has to win
        // as the desktop's format.
        ScriptUsableDevice(adapter.hal, R5, {R5});
        CDeviceEnumerator modes;
        modes.direct3d = fake;
        ASSERT_EQ(S_OK, modes.EnumerateAll());

        DeviceSettings settings = {};
        ASSERT_TRUE(PickFullscreenSettings(modes, fake, settings, false, false));
        EXPECT_FALSE(settings.windowed);
        EXPECT_TRUE(SameMode(settings.fullscreenMode, c.expected.width, c.expected.height,
                             c.expected.refresh, X8))
            << settings.fullscreenMode.Width << "x" << settings.fullscreenMode.Height << " @"
            << settings.fullscreenMode.RefreshRate << " fmt " << settings.fullscreenMode.Format;
        fake->Release();
    }
}

TEST_F(StartupChoice, DesktopFormatWithoutWindowedCombinationStartsFullscreen)
{
    FakeAdapterScript& adapter = DesktopAdapter(60, D3DFMT_P8);
    adapter.AddMode(1024, 768, 60, D3DFMT_P8); // not a candidate format
    Enumerate();

    DeviceSettings settings = Sentinel();
    // A windowed combination needs the desktop's format, and P8 is not among those the catalogue
    // can offer. The failed pick must leave the sentinel bytes alone.
    EXPECT_FALSE(PickWindowedSettings(enumerator, direct3d, settings, false, false));
    const DeviceSettings untouched = Sentinel();
    EXPECT_EQ(0, memcmp(&untouched, &settings, sizeof(settings)));

    // The record is cleared because a failed windowed pick writes nothing: the null check below
    // needs a combination pointer that starts at null.
    settings = {};
    ASSERT_EQ(S_OK, ChooseStartupSettings(enumerator, direct3d, false, settings));
    // The call did not ask for fullscreen; the flag ends up false because fullscreen is the only
    // half found.
    EXPECT_FALSE(settings.windowed);
    EXPECT_EQ(nullptr, settings.windowedCombination);
    ASSERT_NE(nullptr, settings.fullscreenCombination);
    // No combination is on the desktop: the first HAL fullscreen one stays.
    EXPECT_EQ(CombinationAt(enumerator, 0, 0, 0), settings.fullscreenCombination);
    EXPECT_EQ(A8, settings.fullscreenCombination->backBufferFormat);
    // The mode's format comes from the chosen combination, its size and rate from the desktop. X8
    // lists 1024x768 at 60 and 75 Hz, and 60 is taken because the desktop runs at that rate.
    EXPECT_TRUE(SameMode(settings.fullscreenMode, 1024, 768, 60, X8));
}

TEST_F(StartupChoice, WithoutHalBothHalvesUseTheFirstFittingDevice)
{
    direct3d->AddAdapter("Reference only", 1024, 768, 60, X8);
    FakeAdapterScript& adapter = direct3d->Adapter(0);
    adapter.AddMode(1024, 768, 60, X8);
    ScriptUsableDevice(adapter.ref, X8, {A8, X8});
    Enumerate();

    DeviceSettings settings = {};
    ASSERT_EQ(S_OK, ChooseStartupSettings(enumerator, direct3d, false, settings));
    // Falling back to the reference device does not change the starting half: a windowed choice
    // was found, so it is used.
    EXPECT_TRUE(settings.windowed);
    ASSERT_NE(nullptr, settings.windowedDevice);
    EXPECT_EQ(D3DDEVTYPE_REF, settings.windowedDevice->deviceType);
    EXPECT_EQ(D3DDEVTYPE_REF, settings.fullscreenDevice->deviceType);
    // Without HAL a matching combination does not replace the first one.
    EXPECT_EQ(A8, settings.windowedCombination->backBufferFormat);
    EXPECT_EQ(A8, settings.fullscreenCombination->backBufferFormat);
}

// Device type outweighs a format match. Adapter 0 has a matching X8 pair, but on the reference
// device; adapter 1 has only the unmatched A8 back buffer, but on HAL, and is expected in both
// halves.
TEST_F(StartupChoice, HalOnALaterAdapterReplacesReference)
{
    direct3d->AddAdapter("Reference only", 1024, 768, 60, X8);
    direct3d->Adapter(0).AddMode(1024, 768, 60, X8);
    ScriptUsableDevice(direct3d->Adapter(0).ref, X8, {X8});
    direct3d->AddAdapter("Hardware", 1024, 768, 60, X8);
    direct3d->Adapter(1).AddMode(1024, 768, 60, X8);
    ScriptUsableDevice(direct3d->Adapter(1).hal, X8, {A8});
    Enumerate();

    DeviceSettings settings = {};
    ASSERT_EQ(S_OK, ChooseStartupSettings(enumerator, direct3d, false, settings));
    EXPECT_EQ(1u, settings.windowedAdapter->ordinal);
    EXPECT_EQ(D3DDEVTYPE_HAL, settings.windowedDevice->deviceType);
    EXPECT_EQ(A8, settings.windowedCombination->backBufferFormat);
    EXPECT_EQ(1u, settings.fullscreenAdapter->ordinal);
    EXPECT_EQ(D3DDEVTYPE_HAL, settings.fullscreenDevice->deviceType);
}

TEST_F(StartupChoice, RequirementsRestrictTheDeviceType)
{
    FakeAdapterScript& adapter = DesktopAdapter();
    ScriptUsableDevice(adapter.ref, X8, {X8});
    Enumerate();

    DeviceSettings settings = {};
    // The last two arguments demand HAL and the reference device, in that order. With neither
    // demanded HAL would be preferred, so REF here comes from the demand.
    ASSERT_TRUE(PickWindowedSettings(enumerator, direct3d, settings, false, true));
    EXPECT_EQ(D3DDEVTYPE_REF, settings.windowedDevice->deviceType);
    EXPECT_EQ(D3DDEVTYPE_REF, settings.windowedCombination->deviceType);
    // The HAL device is at index 0 of the adapter and the reference device at index 1.
    EXPECT_EQ(settings.windowedDevice, DeviceAt(enumerator, 0, 1));
    ASSERT_TRUE(PickFullscreenSettings(enumerator, direct3d, settings, false, true));
    EXPECT_EQ(D3DDEVTYPE_REF, settings.fullscreenDevice->deviceType);
    // The windowed half still holds the reference choice from the first pick, so this also checks
    // that a later pick overwrites it.
    ASSERT_TRUE(PickWindowedSettings(enumerator, direct3d, settings, true, false));
    EXPECT_EQ(D3DDEVTYPE_HAL, settings.windowedDevice->deviceType);
}

TEST_F(StartupChoice, RequiringHalWithoutHalFindsNothing)
{
    direct3d->AddAdapter("Reference only", 1024, 768, 60, X8);
    direct3d->Adapter(0).AddMode(1024, 768, 60, X8);
    ScriptUsableDevice(direct3d->Adapter(0).ref, X8, {X8});
    Enumerate();

    DeviceSettings settings = Sentinel();
    // Both picks work on the same sentinel record, so the single memcmp at the end covers the two
    // failures.
    EXPECT_FALSE(PickWindowedSettings(enumerator, direct3d, settings, true, false));
    EXPECT_FALSE(PickFullscreenSettings(enumerator, direct3d, settings, true, false));
    const DeviceSettings untouched = Sentinel();
    EXPECT_EQ(0, memcmp(&untouched, &settings, sizeof(settings)));
}

TEST_F(StartupChoice, WindowedChoiceComparesEveryAdapterWithTheDefaultDesktop)
{
    // Adapter 0 (the default, desktop X8R8G8B8) has only a reference device;
    // adapter 1 runs its desktop in R5G6B5 and offers both formats on HAL.
    direct3d->AddAdapter("Default", 1024, 768, 60, X8);
    direct3d->Adapter(0).AddMode(1024, 768, 60, X8);
    ScriptUsableDevice(direct3d->Adapter(0).ref, X8, {X8});
    direct3d->AddAdapter("Second", 800, 600, 60, R5);
    FakeAdapterScript& second = direct3d->Adapter(1);
    second.AddMode(800, 600, 60, X8);
    second.AddMode(800, 600, 60, R5);
    ScriptUsableDevice(second.hal, X8, {X8});
    ScriptUsableDevice(second.hal, R5, {R5});
    Enumerate();

    DeviceSettings settings = {};
    ASSERT_TRUE(PickWindowedSettings(enumerator, direct3d, settings, false, false));
    // Adapter 0 matches the default desktop but only on the reference device, so the HAL device of
    // adapter 1 wins. There X8 is taken over R5, the format of that adapter's own desktop, because
    // the comparison is with adapter 0.
    EXPECT_EQ(1u, settings.windowedAdapter->ordinal);
    EXPECT_EQ(X8, settings.windowedCombination->adapterFormat);
    // The mode is also that of the default adapter's desktop: adapter 1 lists only 800x600.
    EXPECT_TRUE(SameMode(settings.windowedMode, 1024, 768, 60, X8));

    // Fullscreen goes by each adapter's own desktop.
    ASSERT_TRUE(PickFullscreenSettings(enumerator, direct3d, settings, false, false));
    // The adapter is the same as in the windowed half, but the reference point moves to its own
    // desktop, so format and mode change from X8 at 1024x768 to R5 at 800x600.
    EXPECT_EQ(1u, settings.fullscreenAdapter->ordinal);
    EXPECT_EQ(R5, settings.fullscreenCombination->adapterFormat);
    EXPECT_EQ(R5, settings.fullscreenCombination->backBufferFormat);
    EXPECT_TRUE(SameMode(settings.fullscreenMode, 800, 600, 60, R5));
}

TEST_F(StartupChoice, FullscreenPrefersTheDesktopFormatOverAnEarlierOne)
{
    // Desktop in X1R5G5B5; its only back buffer is A1R5G5B5 (on the desktop,
    // not matching), after the matching X8R8G8B8 pair (matching, off it).
    direct3d->AddAdapter("16-bit desktop", 800, 600, 60, D3DFMT_X1R5G5B5);
    FakeAdapterScript& adapter = direct3d->Adapter(0);
    adapter.AddMode(800, 600, 60, X8);
    adapter.AddMode(800, 600, 60, D3DFMT_X1R5G5B5);
    ScriptUsableDevice(adapter.hal, X8, {X8});
    ScriptUsableDevice(adapter.hal, D3DFMT_X1R5G5B5, {D3DFMT_A1R5G5B5});
    Enumerate();

    DeviceSettings settings = {};
    ASSERT_TRUE(PickFullscreenSettings(enumerator, direct3d, settings, false, false));
    // Being on the desktop's adapter format counts for more than a back buffer equal to the
    // adapter format, so the earlier X8 pair has to give way.
    EXPECT_EQ(D3DFMT_X1R5G5B5, settings.fullscreenCombination->adapterFormat);
    EXPECT_EQ(D3DFMT_A1R5G5B5, settings.fullscreenCombination->backBufferFormat);
    EXPECT_TRUE(SameMode(settings.fullscreenMode, 800, 600, 60, D3DFMT_X1R5G5B5));
}

TEST_F(StartupChoice, FullscreenStopsAtTheFirstHalMatchOnTheDesktop)
{
    DesktopAdapter();
    DesktopAdapter();
    Enumerate();

    DeviceSettings settings = {};
    ASSERT_TRUE(PickFullscreenSettings(enumerator, direct3d, settings, false, false));
    EXPECT_EQ(0u, settings.fullscreenAdapter->ordinal);
    // Both adapters would fit equally well, so the ordinal alone does not show where the search
    // ended. A search that went on to adapter 1 would ask for its desktop mode as well and raise
    // the count to 2. The counter is not reset after Enumerate, so enumeration must not add to it
    // either.
    EXPECT_EQ(1u, direct3d->getAdapterDisplayModeCalls);
}

TEST_F(StartupChoice, WindowedPresentIntervalIsImmediateOnlyWhenReported)
{
    struct Case
    {
        const char* name;
        DWORD intervals;
        DWORD expected;
    };
    // The second column is what the device reports. A device that reports only
    // D3DPRESENT_INTERVAL_ONE does not get that value but falls back to the default, just like one
    // that reports nothing.
    const Case cases[] = {
        {"immediate reported", kImmediateAndOne, D3DPRESENT_INTERVAL_IMMEDIATE},
        {"only one", D3DPRESENT_INTERVAL_ONE, D3DPRESENT_INTERVAL_DEFAULT},
        {"nothing", 0, D3DPRESENT_INTERVAL_DEFAULT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeDirect3D9* fake = new CFakeDirect3D9;
        fake->AddAdapter("Intervals", 1024, 768, 60, X8);
        fake->Adapter(0).AddMode(1024, 768, 60, X8);
        ScriptUsableDevice(fake->Adapter(0).hal, X8, {X8}, c.intervals);
        CDeviceEnumerator intervals;
        intervals.direct3d = fake;
        ASSERT_EQ(S_OK, intervals.EnumerateAll());

        DeviceSettings settings = {};
        ASSERT_EQ(S_OK, ChooseStartupSettings(intervals, fake, false, settings));
        EXPECT_EQ(c.expected, settings.windowedPresentInterval);
        // Fullscreen keeps the default in all three cases, even where the immediate interval is
        // reported.
        EXPECT_EQ(static_cast<DWORD>(D3DPRESENT_INTERVAL_DEFAULT),
                  settings.fullscreenPresentInterval);
        fake->Release();
    }
}

TEST_F(StartupChoice, DepthFormatIsSetOnlyWhenADepthBufferIsWanted)
{
    FakeAdapterScript& adapter = DesktopAdapter();
    // Makes D32 and D24S8 acceptable on the device, so the D16 expected at the end is chosen while
    // other formats are on offer.
    for (D3DFORMAT depth : {D3DFMT_D32, D3DFMT_D24S8})
    {
        adapter.hal.AcceptDepthStencil(depth);
        adapter.hal.AcceptMultisample(depth, D3DMULTISAMPLE_NONE, 1);
    }
    Enumerate();

    DeviceSettings settings = {};
    // Preset markers, different in each half. This enumerator does not want a depth buffer, so the
    // choice has to hand both back unchanged.
    settings.windowedDepthStencil = D3DFMT_D32;
    settings.fullscreenDepthStencil = D3DFMT_D24S8;
    ASSERT_EQ(S_OK, ChooseStartupSettings(enumerator, direct3d, false, settings));
    EXPECT_EQ(D3DFMT_D32, settings.windowedDepthStencil);
    EXPECT_EQ(D3DFMT_D24S8, settings.fullscreenDepthStencil);

    // The wish for a depth buffer takes effect during enumeration, hence a second enumerator over
    // the same fake. The record goes in with its markers still set, so finding D16 in both halves
    // means that this run wrote them.
    CDeviceEnumerator withDepth;
    withDepth.direct3d = direct3d;
    withDepth.wantsDepthBuffer = true;
    ASSERT_EQ(S_OK, withDepth.EnumerateAll());
    ASSERT_EQ(S_OK, ChooseStartupSettings(withDepth, direct3d, false, settings));
    EXPECT_EQ(D3DFMT_D16, settings.windowedDepthStencil);
    EXPECT_EQ(D3DFMT_D16, settings.fullscreenDepthStencil);
}

TEST_F(StartupChoice, MultisampleStartsWithTheFirstTypeAtQualityZero)
{
    FakeAdapterScript& adapter = DesktopAdapter();
    // Drops what the set-up scripted, which leaves the two types added below, with
    // D3DMULTISAMPLE_NONE first.
    adapter.hal.multisampleTypes.clear();
    adapter.hal.AcceptMultisample(X8, D3DMULTISAMPLE_NONE, 3);
    adapter.hal.AcceptMultisample(X8, D3DMULTISAMPLE_4_SAMPLES, 2);
    Enumerate();

    DeviceSettings settings = {};
    // The 7 must be overwritten: a quality of 0 afterwards was set by the choice and is not just
    // the initial value. The 3 scripted for the first type does not raise the starting quality
    // either.
    settings.windowedMultisampleQuality = 7;
    settings.fullscreenMultisampleQuality = 7;
    ASSERT_EQ(S_OK, ChooseStartupSettings(enumerator, direct3d, false, settings));
    EXPECT_EQ(D3DMULTISAMPLE_NONE, settings.windowedMultisampleType);
    EXPECT_EQ(0u, settings.windowedMultisampleQuality);
    EXPECT_EQ(D3DMULTISAMPLE_NONE, settings.fullscreenMultisampleType);
    EXPECT_EQ(0u, settings.fullscreenMultisampleQuality);
}

TEST_F(StartupChoice, EmptyCatalogueGivesNoUsableDevice)
{
    // No adapter was added. Enumeration itself still succeeds, so the error below comes from the
    // choice, which must leave the record untouched.
    Enumerate();
    DeviceSettings settings = Sentinel();
    EXPECT_EQ(APP_E_NO_USABLE_DEVICE, ChooseStartupSettings(enumerator, direct3d, false, settings));
    // Pins the numeric value. Its top bit is set, so FAILED is true for it; the cast is needed
    // because the literal is unsigned and HRESULT is signed.
    EXPECT_EQ(static_cast<HRESULT>(0x82000003), APP_E_NO_USABLE_DEVICE);
    const DeviceSettings untouched = Sentinel();
    EXPECT_EQ(0, memcmp(&untouched, &settings, sizeof(settings)));
}

TEST_F(StartupChoice, StartingHalfFollowsPreferenceAndWhatWasFound)
{
    struct Case
    {
        const char* name;
        bool windowedOnly;
        bool fullscreenOnly;
        bool preferFullscreen;
        bool expectWindowed;
    };
    // The preference decides only when both halves exist. In the third case fullscreen is
    // preferred but only windowed combinations are enumerated, so the flag must still come out
    // true.
    const Case cases[] = {
        {"both found", false, false, false, true},
        {"both found, fullscreen preferred", false, false, true, false},
        {"windowed only, fullscreen preferred", true, false, true, true},
        {"fullscreen only", false, true, false, false},
    };
    // One script serves all cases, because the restriction to one half is a flag of the
    // enumerator. Each case therefore needs a new enumerator but no new fake.
    DesktopAdapter();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDeviceEnumerator halves;
        halves.direct3d = direct3d;
        halves.windowedOnly = c.windowedOnly;
        halves.fullscreenOnly = c.fullscreenOnly;
        ASSERT_EQ(S_OK, halves.EnumerateAll());

        DeviceSettings settings = {};
        ASSERT_EQ(S_OK, ChooseStartupSettings(halves, direct3d, c.preferFullscreen, settings));
        EXPECT_EQ(c.expectWindowed, settings.windowed);
        // A half kept out of the catalogue leaves its combination null, as set by the initialiser,
        // while the other half must be filled.
        EXPECT_EQ(!c.fullscreenOnly, settings.windowedCombination != nullptr);
        EXPECT_EQ(!c.windowedOnly, settings.fullscreenCombination != nullptr);
    }
}

TEST_F(StartupChoice, FailingDesktopModeQueryLeavesNoWindowedChoice)
{
    FakeAdapterScript& adapter = DesktopAdapter();
    // Only the query for the desktop mode fails; the scripted modes and the HAL device remain
    // usable. Enumeration still succeeds, and the failure shows only in the picks.
    adapter.desktopModeResult = D3DERR_NOTAVAILABLE;
    Enumerate();

    DeviceSettings settings = {};
    EXPECT_FALSE(PickWindowedSettings(enumerator, direct3d, settings, false, false));
    // The fullscreen half still finds a combination, off any desktop.
    ASSERT_TRUE(PickFullscreenSettings(enumerator, direct3d, settings, false, false));
    // With no desktop to compare against, the first combination stays, although a matching X8 one
    // follows it. The mode is likewise 640x480, the first one scripted, not the 1024x768 the
    // desktop would have led to.
    EXPECT_EQ(A8, settings.fullscreenCombination->backBufferFormat);
    EXPECT_TRUE(SameMode(settings.fullscreenMode, 640, 480, 60, X8));
}
