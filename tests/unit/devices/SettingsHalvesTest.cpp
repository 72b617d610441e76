// Whole halves of the settings: the choice of a missing half on demand and
// what the dialog's OK takes, on catalogues built by the enumerator over a
// scripted Direct3D object.
#include "devices/SettingsHalves.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "devices/StartupSettings.h"
#include "shell/AppResults.h"
#include "tests/fakes/FakeDirect3D9.h"
#include "tests/support/SameHalf.h"
#include "tests/unit/devices/CatalogueScripts.h"

namespace
{
const D3DFORMAT X8 = D3DFMT_X8R8G8B8;
const D3DFORMAT A8 = D3DFMT_A8R8G8B8;

// Checks the flag and then both halves with non-fatal expectations, so one call can report each
// part that differs. The last argument of SameHalf picks the half to compare, true for the
// windowed one.
void ExpectSameSettings(const DeviceSettings& expected, const DeviceSettings& actual)
{
    EXPECT_EQ(expected.windowed, actual.windowed);
    EXPECT_TRUE(SameHalf(expected, actual, true)) << "windowed half differs";
    EXPECT_TRUE(SameHalf(expected, actual, false)) << "fullscreen half differs";
}

// Which halves the catalogue can offer.
enum class Offered
{
    Both,
    WindowedOnly,
    FullscreenOnly,
};

// Each test gets a fresh fake and an enumerator of its own. Build has to run before Startup,
// StartupHalf or Combination, because these read the catalogue that Build fills.
class SettingsHalves : public testing::Test
{
protected:
    void SetUp() override { direct3d = new CFakeDirect3D9; }
    void TearDown() override { direct3d->Release(); }

    // Desktop 1024x768 at 75 Hz in X8R8G8B8; a HAL device with X8R8G8B8 and
    // A8R8G8B8 back buffers in the halves offered.
    void Build(Offered offered)
    {
        const UINT ordinal = direct3d->AddAdapter("Desktop", 1024, 768, 75, X8);
        FakeAdapterScript& adapter = direct3d->Adapter(ordinal);
        adapter.AddMode(800, 600, 75, X8);
        adapter.AddMode(1024, 768, 75, X8);
        ScriptUsableDevice(adapter.hal, X8, {A8, X8});
        // The unwanted half is cut from the script before EnumerateAll, which builds the catalogue
        // from what the fake accepts. For WindowedOnly keepWindowed is true, so the entries with
        // windowed false are removed.
        if (offered != Offered::Both)
        {
            const bool keepWindowed = offered == Offered::WindowedOnly;
            auto& accepted = adapter.hal.acceptedDeviceTypes;
            // Runs from the last entry to the first, so an erase shifts only entries already
            // visited. With four entries i takes 3, 2, 1 and 0; the comparison uses the value
            // before the decrement, so the body never sees a wrapped index.
            for (size_t i = accepted.size(); i-- > 0;)
                if (accepted[i].windowed != keepWindowed)
                    accepted.erase(accepted.begin() + static_cast<long>(i));
        }
        enumerator.direct3d = direct3d;
        enumerator.wantsDepthBuffer = true;
        ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    }

    // What the start-up choice gives for one half.
    DeviceSettings StartupHalf(bool windowedHalf)
    {
        // Callers compare only the requested half of the result. The two false arguments leave the
        // device type open: neither HAL nor the reference device is demanded.
        DeviceSettings settings;
        const bool found =
            windowedHalf ? PickWindowedSettings(enumerator, direct3d, settings, false, false)
                         : PickFullscreenSettings(enumerator, direct3d, settings, false, false);
        EXPECT_TRUE(found);
        return settings;
    }

    DeviceSettings Startup()
    {
        DeviceSettings settings;
        // Non-fatal, since gtest's ASSERT macros return without a value and cannot stand in a
        // function that returns settings.
        EXPECT_EQ(S_OK, ChooseStartupSettings(enumerator, direct3d, false, settings));
        return settings;
    }

    // Takes the first match on adapter 0, device 0, or null when there is none. The flag and the
    // back buffer are enough to name a combination because Build scripts a single adapter format,
    // X8.
    FormatCombination* Combination(bool windowed, D3DFORMAT backBuffer)
    {
        DeviceRecord* device = DeviceAt(enumerator, 0, 0);
        for (UINT i = 0; i < device->combinations->ItemCount(); ++i)
        {
            FormatCombination* c = device->combinations->PointerAt<FormatCombination>(i);
            if (c->windowed == windowed && c->backBufferFormat == backBuffer)
                return c;
        }
        return nullptr;
    }

    CFakeDirect3D9* direct3d = nullptr;
    CDeviceEnumerator enumerator;
};

} // namespace

struct MissingHalfCase
{
    const char* name;
    Offered offered;
    bool windowedHalf;
    HRESULT result;
};

// gtest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// MissingHalfCase. Failure messages then show the case name instead of raw bytes.
void PrintTo(const MissingHalfCase& missingCase, std::ostream* out)
{
    *out << missingCase.name;
}

class SettingsHalvesMissing : public SettingsHalves,
                              public testing::WithParamInterface<MissingHalfCase>
{
};

TEST_P(SettingsHalvesMissing, IsChosenAsAtStartUpWhereTheCatalogueAllows)
{
    const MissingHalfCase& c = GetParam();
    Build(c.offered);

    // The half in use is the other one, whatever the catalogue holds.
    DeviceSettings settings;
    // Nothing has been chosen for either half, so the half marked as in use is not filled either.
    // The call must neither repair that half nor switch the flag to the one it completes.
    settings.windowed = !c.windowedHalf;
    const DeviceSettings before = settings;

    EXPECT_EQ(CompleteHalfOnDemand(enumerator, direct3d, settings, c.windowedHalf), c.result);
    EXPECT_EQ(settings.windowed, before.windowed);
    EXPECT_TRUE(SameHalf(settings, before, !c.windowedHalf));
    if (SUCCEEDED(c.result))
    {
        EXPECT_TRUE(HalfIsComplete(enumerator, settings, c.windowedHalf));
        // Being complete is not enough: the half must equal what the start-up pick gives, which
        // ties the two ways of choosing together.
        EXPECT_TRUE(SameHalf(settings, StartupHalf(c.windowedHalf), c.windowedHalf));
    }
    else
    {
        // A refused request leaves even the requested half as it was.
        EXPECT_TRUE(SameHalf(settings, before, c.windowedHalf));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, SettingsHalvesMissing,
    testing::Values(MissingHalfCase{"WindowedFromFullCatalogue", Offered::Both, true, S_OK},
                    MissingHalfCase{"FullscreenFromFullCatalogue", Offered::Both, false, S_OK},
                    MissingHalfCase{"FullscreenFromWindowedOnly", Offered::WindowedOnly, false,
                                    APP_E_NO_FULLSCREEN_SETTINGS},
                    MissingHalfCase{"WindowedFromFullscreenOnly", Offered::FullscreenOnly, true,
                                    APP_E_NO_WINDOWED_SETTINGS}),
    [](const testing::TestParamInfo<MissingHalfCase>& info) { return info.param.name; });

TEST_F(SettingsHalves, CompleteHalfIsKeptAndABrokenOneIsChosenAgain)
{
    Build(Offered::Both);
    const DeviceSettings startup = Startup();
    struct Case
    {
        const char* what;
        std::function<void(DeviceSettings&)> change;
        bool kept;
    };
    // Each change touches the fullscreen half only. With RefreshRate 70 the mode becomes 1024x768
    // at 70 Hz, while Build lists modes at 75 Hz alone, so the half counts as broken and goes back
    // to the start-up choice.
    const Case cases[] = {
        {"as chosen at start-up", [](DeviceSettings&) {}, true},
        {"another complete choice",
         [this](DeviceSettings& s) { s.fullscreenCombination = Combination(false, A8); }, true},
        {"a mode the adapter does not list",
         [](DeviceSettings& s) { s.fullscreenMode.RefreshRate = 70; }, false},
        {"a windowed combination",
         [this](DeviceSettings& s) { s.fullscreenCombination = Combination(true, X8); }, false},
        {"no device", [](DeviceSettings& s) { s.fullscreenDevice = nullptr; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeviceSettings settings = startup;
        c.change(settings);
        const DeviceSettings before = settings;

        // S_OK comes back whether the half was kept or replaced, so only the comparison of the
        // records tells the two apart. A replacement covers the whole half, even where a single
        // field was broken.
        EXPECT_EQ(CompleteHalfOnDemand(enumerator, direct3d, settings, false), S_OK);
        ExpectSameSettings(c.kept ? before : startup, settings);
    }
}

TEST_F(SettingsHalves, DialogOkTakesOnlyCompleteHalves)
{
    Build(Offered::Both);
    const DeviceSettings received = Startup();
    // The cases that leave the flag alone rely on this: a missing windowed combination is an error
    // only because that half is in use.
    ASSERT_TRUE(received.windowed);
    DeviceSettings otherWindowed = received;
    otherWindowed.windowedCombination = Combination(true, A8);
    DeviceSettings otherFullscreen = received;
    otherFullscreen.fullscreenCombination = Combination(false, A8);

    struct Case
    {
        const char* what;
        std::function<void(DeviceSettings&)> edit;
        HRESULT result;
        // The settings taken, from the edited copy with the other half put
        // back as received where it was broken.
        std::function<DeviceSettings(const DeviceSettings&)> expected;
    };
    const auto asEdited = [](const DeviceSettings& edited) { return edited; };
    const Case cases[] = {
        {"unchanged", [](DeviceSettings&) {}, S_OK, asEdited},
        {"another windowed combination", [&](DeviceSettings& s) { s = otherWindowed; }, S_OK,
         asEdited},
        {"fullscreen chosen with another combination",
         [&](DeviceSettings& s)
         {
             s = otherFullscreen;
             s.windowed = false;
         },
         S_OK, asEdited},
        {"windowed half in use without combination",
         [](DeviceSettings& s) { s.windowedCombination = nullptr; }, APP_E_SETTINGS_INCOMPLETE,
         nullptr},
        {"fullscreen in use on a device of another combination",
         [this](DeviceSettings& s)
         {
             s.windowed = false;
             // A windowed combination makes the fullscreen half incomplete. As the flag also puts
             // that half in use, the settings are refused, not repaired from the received ones.
             s.fullscreenCombination = Combination(true, X8);
         },
         APP_E_SETTINGS_INCOMPLETE, nullptr},
        {"fullscreen left without combination",
         [](DeviceSettings& s) { s.fullscreenCombination = nullptr; }, S_OK,
         [&](const DeviceSettings& edited)
         {
             DeviceSettings taken = edited;
             CopyHalf(received, false, taken);
             return taken;
         }},
        {"windowed left holding another device's record",
         [&](DeviceSettings& s)
         {
             // Two things must hold at once: the new A8 fullscreen choice survives, and the
             // windowed half, broken in its device and mode format, comes back whole from the
             // received settings.
             s = otherFullscreen;
             s.windowed = false;
             s.windowedDevice = nullptr;
             s.windowedMode.Format = D3DFMT_R5G6B5;
         },
         S_OK,
         [&](const DeviceSettings& edited)
         {
             DeviceSettings taken = edited;
             CopyHalf(received, true, taken);
             return taken;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeviceSettings edited = received;
        c.edit(edited);

        DeviceSettings accepted;
        // The pattern makes a stray write visible: after a refusal the output must still hold
        // these bytes.
        std::memset(static_cast<void*>(&accepted), 0x5A, sizeof accepted);
        const DeviceSettings untouched = accepted;
        EXPECT_EQ(AcceptDialogSettings(enumerator, received, edited, accepted), c.result);
        if (SUCCEEDED(c.result))
        {
            // The refused cases carry an empty std::function, which throws when called, so
            // expected is used only after success.
            ExpectSameSettings(c.expected(edited), accepted);
            EXPECT_TRUE(HalfIsComplete(enumerator, accepted, true));
            EXPECT_TRUE(HalfIsComplete(enumerator, accepted, false));
        }
        else
        {
            EXPECT_EQ(0, std::memcmp(&accepted, &untouched, sizeof accepted));
        }

        // The shell takes the settings into the very record they came from.
        DeviceSettings chosen = received;
        // Source and destination are one object here, so a broken half must still be available
        // from the received values when the result is written. After a refusal the record keeps
        // those values.
        EXPECT_EQ(AcceptDialogSettings(enumerator, chosen, edited, chosen), c.result);
        ExpectSameSettings(SUCCEEDED(c.result) ? c.expected(edited) : received, chosen);
    }
}

TEST_F(SettingsHalves, HalfCompletenessLooksOnlyAtTheNamedHalf)
{
    Build(Offered::Both);
    DeviceSettings settings = Startup();
    // Only the fullscreen half is broken. Both passes of the loop must give the same two answers,
    // which shows that the flag has no say in completeness.
    settings.fullscreenCombination = nullptr;
    for (bool windowed : {true, false})
    {
        settings.windowed = windowed;
        EXPECT_TRUE(HalfIsComplete(enumerator, settings, true));
        EXPECT_FALSE(HalfIsComplete(enumerator, settings, false));
    }
}
