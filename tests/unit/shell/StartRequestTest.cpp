// The start a command line asks for, against scripted catalogues: the initial
// settings from the one adapter named, the presentation interval where the
// device offers it, and no change at all without a request.
#include <gtest/gtest.h>

#include <string>

#include "shell/GraphicsApp.h"
#include "tests/fakes/FakeDirect3D9.h"
#include "tests/unit/devices/CatalogueScripts.h"

namespace
{
// Checks which startup settings the application picks from a scripted Direct3D 9 catalogue, with
// and without a start request. A test adds adapters to the fake, calls Enumerate to fill the
// catalogue, sets fields of startRequest if it wants any, and then calls ChooseStartupSettings.
// The result is read from chosenSettings, which holds a windowed and a fullscreen half, each with
// its own combination and present interval. Adapters must be added before Enumerate, since the
// choice works on what was enumerated.
const D3DFORMAT X8 = D3DFMT_X8R8G8B8;

class StartRequest : public ::testing::Test
{
protected:
    void SetUp() override { direct3d = new CFakeDirect3D9; }
    void TearDown() override
    {
        // The app is a fixture member and is destroyed only after TearDown, so its pointer is
        // cleared before the fixture gives up its reference.
        app.direct3d = nullptr;
        direct3d->Release();
    }

    void AddAdapter(const char* name, DWORD intervals = kImmediateAndOne)
    {
        const UINT ordinal = direct3d->AddAdapter(name, 1024, 768, 60, X8);
        direct3d->Adapter(ordinal).AddMode(1024, 768, 60, X8);
        ScriptUsableDevice(direct3d->Adapter(ordinal).hal, X8, {X8}, intervals);
    }

    void Enumerate()
    {
        app.direct3d = direct3d;
        app.enumerator.direct3d = direct3d;
        ASSERT_EQ(S_OK, app.enumerator.EnumerateAll());
    }

    CFakeDirect3D9* direct3d = nullptr;
    CGraphicsApp app;
};

TEST_F(StartRequest, WithoutARequestTheFirstAdapterIsChosen)
{
    AddAdapter("First");
    AddAdapter("Second");
    Enumerate();
    EXPECT_TRUE(app.CatalogueHasRequestedAdapter());
    ASSERT_EQ(S_OK, app.ChooseStartupSettings());
    EXPECT_EQ(0u, app.chosenSettings.windowedCombination->adapterOrdinal);
    EXPECT_EQ(0u, app.chosenSettings.fullscreenCombination->adapterOrdinal);
    // With both intervals on offer and none requested, the halves differ: immediate when windowed,
    // the default when fullscreen.
    EXPECT_EQ(static_cast<DWORD>(D3DPRESENT_INTERVAL_IMMEDIATE),
              app.chosenSettings.windowedPresentInterval);
    EXPECT_EQ(static_cast<DWORD>(D3DPRESENT_INTERVAL_DEFAULT),
              app.chosenSettings.fullscreenPresentInterval);
}

TEST_F(StartRequest, BothHalvesComeFromTheNamedAdapter)
{
    AddAdapter("First");
    AddAdapter("Second");
    Enumerate();
    app.startRequest.adapterOrdinal = 1;
    EXPECT_TRUE(app.CatalogueHasRequestedAdapter());
    ASSERT_EQ(S_OK, app.ChooseStartupSettings());
    EXPECT_TRUE(app.chosenSettings.windowed);
    EXPECT_EQ(1u, app.chosenSettings.windowedCombination->adapterOrdinal);
    EXPECT_EQ(1u, app.chosenSettings.fullscreenCombination->adapterOrdinal);
    EXPECT_STREQ("Second", app.chosenSettings.windowedAdapter->identifier.Description);
    // The catalogue lists every adapter again, for the dialog.
    EXPECT_EQ(2u, app.enumerator.adapters->ItemCount());
}

TEST_F(StartRequest, AnAdapterOutsideTheCatalogueIsRefused)
{
    AddAdapter("Only");
    Enumerate();
    // One adapter means ordinal 0 is the only valid one, so 1 is the first value past the end.
    for (long ordinal : {1L, 2L, 1000L})
    {
        app.startRequest.adapterOrdinal = ordinal;
        EXPECT_FALSE(app.CatalogueHasRequestedAdapter()) << ordinal;
    }
    // A refusal leaves nothing behind: the same catalogue accepts a valid ordinal straight
    // afterwards.
    app.startRequest.adapterOrdinal = 0;
    EXPECT_TRUE(app.CatalogueHasRequestedAdapter());
}

struct IntervalCase
{
    const char* name;
    DWORD offered, wanted;
    // The halves' intervals after the choice.
    DWORD windowed, fullscreen;
};

// An interval that is not offered leaves the halves as if unrequested. With only immediate offered
// and one wanted, the windowed half is immediate and the fullscreen half default; with only one
// offered and immediate wanted, both are default.
const IntervalCase kIntervalCases[] = {
    {"VsyncOn", kImmediateAndOne, D3DPRESENT_INTERVAL_ONE, D3DPRESENT_INTERVAL_ONE,
     D3DPRESENT_INTERVAL_ONE},
    {"VsyncOff", kImmediateAndOne, D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_IMMEDIATE,
     D3DPRESENT_INTERVAL_IMMEDIATE},
    {"OffWhereOnlyOneIsOffered", D3DPRESENT_INTERVAL_ONE, D3DPRESENT_INTERVAL_IMMEDIATE,
     D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_DEFAULT},
    {"OnWhereOnlyImmediateIsOffered", D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_ONE,
     D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT},
};

// StartRequest is a plain fixture, so the parameter interface is added here to give its tests
// GetParam.
class StartRequestInterval : public StartRequest, public testing::WithParamInterface<IntervalCase>
{
};

TEST_P(StartRequestInterval, IsTakenWhereTheDeviceOffersIt)
{
    AddAdapter("Intervals", GetParam().offered);
    Enumerate();
    app.startRequest.presentIntervalWanted = true;
    app.startRequest.presentInterval = GetParam().wanted;
    ASSERT_EQ(S_OK, app.ChooseStartupSettings());
    EXPECT_EQ(GetParam().windowed, app.chosenSettings.windowedPresentInterval);
    EXPECT_EQ(GetParam().fullscreen, app.chosenSettings.fullscreenPresentInterval);
}

// The case name becomes the test's suffix, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Table, StartRequestInterval, testing::ValuesIn(kIntervalCases),
                         [](const testing::TestParamInfo<IntervalCase>& info)
                         { return std::string(info.param.name); });
} // namespace
