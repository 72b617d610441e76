// CDeviceEnumerator against a scripted Direct3D object: modes, device types,
// combinations and their lists, and the rules that drop records.
#include "devices/DeviceEnumerator.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fakes/FakeDirect3D9.h"
#include "tests/unit/devices/CatalogueScripts.h"

namespace
{
// D3DDISPLAYMODE is a plain C struct without operator==, so its four fields are compared here.
bool SameMode(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate &&
           a.Format == b.Format;
}

// State of the device check, a plain function.
std::vector<VertexProcessingType> refusedTypes;
// A back buffer listed here is refused for each vertex processing type, which leaves its
// combinations without a type.
std::vector<D3DFORMAT> refusedBackBuffers;
// The types in the order they were asked about, so a test can check the questions as well as the
// outcome.
std::vector<VertexProcessingType> askedTypes;
bool refuseEverything = false;

// A plain function carries no state of its own, so its answers come from the variables above and a
// test must set them before EnumerateAll. Type and back buffer are judged separately: a match in
// either list is enough to refuse.
bool ScriptedDeviceCheck(const D3DCAPS9* caps, VertexProcessingType type, D3DFORMAT backBuffer)
{
    EXPECT_NE(nullptr, caps);
    // Recorded before any refusal, so refused types are in the list too.
    askedTypes.push_back(type);
    if (refuseEverything)
        return false;
    for (VertexProcessingType refused : refusedTypes)
        if (refused == type)
            return false;
    for (D3DFORMAT refused : refusedBackBuffers)
        if (refused == backBuffer)
            return false;
    return true;
}

// Gives each test a new fake Direct3D object and an enumerator pointed at it. A test first scripts
// adapters and sets the enumerator's limits, then calls EnumerateAll, and only then reads the
// catalogue. The variables of the device check outlive a single test, so SetUp clears them;
// otherwise one test's refusals would carry over into the next.
class Enumeration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        direct3d = new CFakeDirect3D9;
        enumerator.direct3d = direct3d;
        refusedTypes.clear();
        refusedBackBuffers.clear();
        askedTypes.clear();
        refuseEverything = false;
    }
    // Gives back the reference that came from new in SetUp.
    void TearDown() override { direct3d->Release(); }

    // One adapter, 640x480 X8R8G8B8, whose HAL device accepts only the
    // windowed X8R8G8B8/X8R8G8B8 triple; tests add what they look at.
    FakeDeviceScript& SingleWindowedCombination()
    {
        direct3d->AddAdapter("Single", 640, 480, 60, D3DFMT_X8R8G8B8);
        // 640x480 in X8R8G8B8 just meets the default minimum size and has 8 colour bits against
        // the 5 required, so the mode is kept.
        direct3d->Adapter(0).AddMode(640, 480, 60, D3DFMT_X8R8G8B8);
        FakeDeviceScript& hal = direct3d->Adapter(0).hal;
        hal.SetCaps(kHardwareDevice, kImmediateAndOne);
        // The fullscreen half is not accepted, so one combination can come out. No multisample
        // type is scripted here: the caller must add at least NONE for X8R8G8B8, because a
        // combination without a type is dropped.
        hal.AcceptDeviceType(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true);
        return hal;
    }

    // Checks on the way down that each level holds one record, so a stray adapter, device or
    // combination shows up here and not as a puzzling difference in the lists the test reads.
    const FormatCombination* OnlyCombination()
    {
        EXPECT_EQ(1u, enumerator.adapters->ItemCount());
        EXPECT_EQ(1u, AdapterAt(enumerator, 0)->devices->ItemCount());
        EXPECT_EQ(1u, DeviceAt(enumerator, 0, 0)->combinations->ItemCount());
        return CombinationAt(enumerator, 0, 0, 0);
    }

    CFakeDirect3D9* direct3d = nullptr;
    CDeviceEnumerator enumerator;
};
} // namespace

// The colour count is per channel, not per pixel, and uneven formats give their smallest channel:
// R5G6B5 counts as 5 and R3G3B2 as 2. The minimums of the enumerator are compared with such
// counts, so a requirement of 8 colour bits means 8 in each channel.
TEST(FormatBits, CountsChannelBitsOfEachFormat)
{
    struct Case
    {
        D3DFORMAT format;
        UINT color, alpha, depth, stencil;
    };
    // The last four formats expect 0 in all columns. A16B16G16R16 and D16_LOCKABLE are among them
    // although they do have bits, so any minimum above 0 would turn them away.
    const Case cases[] = {
        {D3DFMT_R8G8B8, 8, 0, 0, 0},       {D3DFMT_A8R8G8B8, 8, 8, 0, 0},
        {D3DFMT_X8R8G8B8, 8, 0, 0, 0},     {D3DFMT_R5G6B5, 5, 0, 0, 0},
        {D3DFMT_X1R5G5B5, 5, 0, 0, 0},     {D3DFMT_A1R5G5B5, 5, 1, 0, 0},
        {D3DFMT_A4R4G4B4, 4, 4, 0, 0},     {D3DFMT_X4R4G4B4, 4, 0, 0, 0},
        {D3DFMT_R3G3B2, 2, 0, 0, 0},       {D3DFMT_A8R3G3B2, 2, 8, 0, 0},
        {D3DFMT_A2B10G10R10, 10, 2, 0, 0}, {D3DFMT_A2R10G10B10, 10, 2, 0, 0},
        {D3DFMT_D32, 0, 0, 32, 0},         {D3DFMT_D24S8, 0, 0, 24, 8},
        {D3DFMT_D24X8, 0, 0, 24, 0},       {D3DFMT_D24X4S4, 0, 0, 24, 4},
        {D3DFMT_D16, 0, 0, 16, 0},         {D3DFMT_D15S1, 0, 0, 15, 1},
        {D3DFMT_P8, 0, 0, 0, 0},           {D3DFMT_UNKNOWN, 0, 0, 0, 0},
        {D3DFMT_A16B16G16R16, 0, 0, 0, 0}, {D3DFMT_D16_LOCKABLE, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        EXPECT_EQ(c.color, ColorBitsOf(c.format));
        EXPECT_EQ(c.alpha, AlphaBitsOf(c.format));
        EXPECT_EQ(c.depth, DepthBitsOf(c.format));
        EXPECT_EQ(c.stencil, StencilBitsOf(c.format));
    }
}

// The result must be exactly -1, 0 or 1; a difference with the right sign would fail the
// comparison with the table.
TEST(DisplayModeOrder, ComparesWidthHeightFormatThenRefreshRate)
{
    struct Case
    {
        D3DDISPLAYMODE a, b;
        int expected;
    };
    // The first two rows are one pair in both orders, so the answer must change its sign with the
    // order. In the third row 640x480 at 85 Hz still comes before 800x600 at 60 Hz, because size
    // outranks refresh rate. In the last row 0x80000000 would be negative as a signed number and
    // give -1.
    const Case cases[] = {
        // The format (22 against 23) is compared before the refresh rate.
        {{800, 600, 60, D3DFMT_R5G6B5}, {800, 600, 85, D3DFMT_X8R8G8B8}, 1},
        {{800, 600, 85, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_R5G6B5}, -1},
        {{640, 480, 85, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, -1},
        {{1024, 600, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, 1},
        {{800, 600, 60, D3DFMT_X8R8G8B8}, {800, 768, 60, D3DFMT_X8R8G8B8}, -1},
        {{800, 600, 75, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, 1},
        {{800, 600, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, 0},
        // Width is compared unsigned.
        {{0x80000000u, 600, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a.Width << "x" << c.a.Height << " fmt " << c.a.Format
                                        << " @" << c.a.RefreshRate);
        EXPECT_EQ(c.expected, CompareDisplayModes(c.a, c.b));
    }
}

// Many tests below leave these limits alone and depend on them: 5 colour bits let R5G6B5 modes
// through, 15 depth bits let D15S1 through, and 640x480 is the smallest mode kept. Changing a
// default here therefore changes what those tests expect.
TEST(DeviceEnumerator, StartsWithItsDefaults)
{
    CDeviceEnumerator fresh;
    EXPECT_EQ(nullptr, fresh.direct3d);
    EXPECT_EQ(nullptr, fresh.adapters);
    EXPECT_EQ(nullptr, fresh.deviceCheck);
    EXPECT_EQ(640u, fresh.requiredModeWidth);
    EXPECT_EQ(480u, fresh.requiredModeHeight);
    EXPECT_EQ(5u, fresh.requiredColorBits);
    EXPECT_EQ(0u, fresh.requiredAlphaBits);
    EXPECT_EQ(15u, fresh.requiredDepthBits);
    EXPECT_EQ(0u, fresh.requiredStencilBits);
    EXPECT_FALSE(fresh.wantsDepthBuffer);
    EXPECT_FALSE(fresh.allowsMixedProcessing);
    EXPECT_FALSE(fresh.windowedOnly);
    EXPECT_FALSE(fresh.fullscreenOnly);
    EXPECT_EQ(nullptr, fresh.adapterFormats);
}

// Without a Direct3D object both lists stay null. That differs from a run that finds no adapter,
// which succeeds and leaves lists that can be read.
TEST(DeviceEnumerator, FailsWithoutDirect3DObject)
{
    CDeviceEnumerator enumerator;
    EXPECT_EQ(E_FAIL, enumerator.EnumerateAll());
    EXPECT_EQ(nullptr, enumerator.adapters);
    EXPECT_EQ(nullptr, enumerator.adapterFormats);
}

// Finding no adapter is a success with an empty list, not an error. The candidate formats are
// there all the same, and their order matters: combinations are grouped by adapter format in this
// order.
TEST_F(Enumeration, NoAdapterGivesEmptyCatalogueAndCandidateFormats)
{
    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    EXPECT_EQ(0u, enumerator.adapters->ItemCount());
    const std::vector<D3DFORMAT> expected = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5,
                                             D3DFMT_A2R10G10B10};
    EXPECT_EQ(expected, ValuesOf<D3DFORMAT>(enumerator.adapterFormats));
}

// Six of the nine modes stay. The minimums are inclusive, since 640x480 itself is kept, and a mode
// must meet both: 640x400 is wide enough but still dropped. At 800x600 the X8R8G8B8 mode at 85 Hz
// comes before the R5G6B5 mode at 60 Hz, because the format is compared before the refresh rate.
TEST_F(Enumeration, KeepsModesMeetingTheMinimumsSorted)
{
    direct3d->AddAdapter("Modes", 1024, 600, 60, D3DFMT_X8R8G8B8);
    FakeAdapterScript& adapter = direct3d->Adapter(0);
    adapter.AddMode(1024, 600, 60, D3DFMT_X8R8G8B8);
    adapter.AddMode(800, 600, 60, D3DFMT_R5G6B5);
    adapter.AddMode(800, 600, 85, D3DFMT_X8R8G8B8);
    adapter.AddMode(640, 480, 75, D3DFMT_R5G6B5);
    adapter.AddMode(320, 240, 60, D3DFMT_X8R8G8B8); // too narrow
    adapter.AddMode(640, 400, 60, D3DFMT_X8R8G8B8); // too low
    adapter.AddMode(800, 600, 60, D3DFMT_A8R8G8B8); // not a candidate adapter format
    adapter.AddMode(1280, 1024, 60, D3DFMT_A2R10G10B10);
    adapter.AddMode(640, 480, 60, D3DFMT_X8R8G8B8);
    // Modes alone do not keep an adapter. Without a device that yields a combination it would be
    // left out of the catalogue, and there would be no mode list to read.
    ScriptUsableDevice(adapter.hal, D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8});

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    ASSERT_EQ(1u, enumerator.adapters->ItemCount());
    const std::vector<D3DDISPLAYMODE> expected = {
        {640, 480, 60, D3DFMT_X8R8G8B8},  {640, 480, 75, D3DFMT_R5G6B5},
        {800, 600, 85, D3DFMT_X8R8G8B8},  {800, 600, 60, D3DFMT_R5G6B5},
        {1024, 600, 60, D3DFMT_X8R8G8B8}, {1280, 1024, 60, D3DFMT_A2R10G10B10},
    };
    const std::vector<D3DDISPLAYMODE> modes =
        ValuesOf<D3DDISPLAYMODE>(AdapterAt(enumerator, 0)->displayModes);
    // Has to stop the test on a mismatch, since the loop uses the positions of modes to index
    // expected.
    ASSERT_EQ(expected.size(), modes.size());
    for (size_t i = 0; i < modes.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SameMode(expected[i], modes[i]))
            << modes[i].Width << "x" << modes[i].Height << " fmt " << modes[i].Format << " @"
            << modes[i].RefreshRate;
    }
}

// R5G6B5 has 5 bits per channel, below the 8 required here, so its only mode is dropped. The
// adapter formats to try come from the modes that remain, so no combination uses R5G6B5 even
// though the device accepts it.
TEST_F(Enumeration, ColourBitsMinimumDropsModesAndTheirAdapterFormat)
{
    direct3d->AddAdapter("Colour", 800, 600, 60, D3DFMT_X8R8G8B8);
    FakeAdapterScript& adapter = direct3d->Adapter(0);
    adapter.AddMode(800, 600, 60, D3DFMT_R5G6B5);
    adapter.AddMode(800, 600, 60, D3DFMT_X8R8G8B8);
    ScriptUsableDevice(adapter.hal, D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8});
    ScriptUsableDevice(adapter.hal, D3DFMT_R5G6B5, {D3DFMT_R5G6B5});
    enumerator.requiredColorBits = 8;

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    EXPECT_EQ(1u, AdapterAt(enumerator, 0)->displayModes->ItemCount());
    const std::vector<Triple> expected = {Triple(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false),
                                          Triple(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true)};
    EXPECT_EQ(expected, TriplesOf(DeviceAt(enumerator, 0, 0)));
}

// The device accepts six back buffers with X8R8G8B8 and one with R5G6B5, each in both halves,
// which makes 6 * 2 + 1 * 2 = 14 combinations. The back buffers are scripted in another order than
// the expected one, so the order has to come from the enumerator's own candidate list and not from
// the device.
TEST_F(Enumeration, CombinationsNestByAdapterFormatBackBufferThenFullscreenFirst)
{
    direct3d->AddAdapter("Nesting", 800, 600, 60, D3DFMT_X8R8G8B8);
    FakeAdapterScript& adapter = direct3d->Adapter(0);
    // Listed R5G6B5 first; the adapter formats still come in candidate order.
    adapter.AddMode(800, 600, 60, D3DFMT_R5G6B5);
    adapter.AddMode(800, 600, 60, D3DFMT_X8R8G8B8);
    ScriptUsableDevice(adapter.hal, D3DFMT_R5G6B5, {D3DFMT_R5G6B5});
    ScriptUsableDevice(adapter.hal, D3DFMT_X8R8G8B8,
                       {D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10,
                        D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8});
    adapter.hal.AcceptDeviceType(D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, true); // not a candidate

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    const D3DFORMAT X8 = D3DFMT_X8R8G8B8;
    const std::vector<Triple> expected = {
        Triple(X8, D3DFMT_A8R8G8B8, false),
        Triple(X8, D3DFMT_A8R8G8B8, true),
        Triple(X8, D3DFMT_X8R8G8B8, false),
        Triple(X8, D3DFMT_X8R8G8B8, true),
        Triple(X8, D3DFMT_A2R10G10B10, false),
        Triple(X8, D3DFMT_A2R10G10B10, true),
        Triple(X8, D3DFMT_R5G6B5, false),
        Triple(X8, D3DFMT_R5G6B5, true),
        Triple(X8, D3DFMT_A1R5G5B5, false),
        Triple(X8, D3DFMT_A1R5G5B5, true),
        Triple(X8, D3DFMT_X1R5G5B5, false),
        Triple(X8, D3DFMT_X1R5G5B5, true),
        Triple(D3DFMT_R5G6B5, D3DFMT_R5G6B5, false),
        Triple(D3DFMT_R5G6B5, D3DFMT_R5G6B5, true),
    };
    EXPECT_EQ(expected, TriplesOf(DeviceAt(enumerator, 0, 0)));
    // The record repeats the ordinal and the device type of the adapter and device it hangs under,
    // and these must agree.
    const FormatCombination* first = CombinationAt(enumerator, 0, 0, 0);
    EXPECT_EQ(0u, first->adapterOrdinal);
    EXPECT_EQ(D3DDEVTYPE_HAL, first->deviceType);
}

// The alpha minimum is inclusive and applies to the back buffer: 1 keeps A8R8G8B8 and A1R5G5B5, 8
// keeps A8R8G8B8 alone. The adapter format X8R8G8B8 has no alpha and still passes. The two flags
// each remove one half of every pair and leave the order of the back buffers as it was.
TEST_F(Enumeration, ConstraintsSkipBackBuffersAndHalves)
{
    struct Case
    {
        const char* name;
        UINT requiredAlphaBits;
        bool windowedOnly;
        bool fullscreenOnly;
        std::vector<Triple> expected;
    };
    const D3DFORMAT X8 = D3DFMT_X8R8G8B8;
    const Case cases[] = {
        {"alpha 1",
         1,
         false,
         false,
         {Triple(X8, D3DFMT_A8R8G8B8, false), Triple(X8, D3DFMT_A8R8G8B8, true),
          Triple(X8, D3DFMT_A1R5G5B5, false), Triple(X8, D3DFMT_A1R5G5B5, true)}},
        {"alpha 8",
         8,
         false,
         false,
         {Triple(X8, D3DFMT_A8R8G8B8, false), Triple(X8, D3DFMT_A8R8G8B8, true)}},
        {"windowed only",
         0,
         true,
         false,
         {Triple(X8, D3DFMT_A8R8G8B8, true), Triple(X8, D3DFMT_X8R8G8B8, true),
          Triple(X8, D3DFMT_A1R5G5B5, true)}},
        {"fullscreen only",
         0,
         false,
         true,
         {Triple(X8, D3DFMT_A8R8G8B8, false), Triple(X8, D3DFMT_X8R8G8B8, false),
          Triple(X8, D3DFMT_A1R5G5B5, false)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case has its own fake and its own enumerator, so neither limits nor records pass
        // from one row to the next.
        CFakeDirect3D9* fake = new CFakeDirect3D9;
        fake->AddAdapter("Constraints", 800, 600, 60, X8);
        fake->Adapter(0).AddMode(800, 600, 60, X8);
        ScriptUsableDevice(fake->Adapter(0).hal, X8,
                           {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5});
        CDeviceEnumerator constrained;
        constrained.direct3d = fake;
        constrained.requiredAlphaBits = c.requiredAlphaBits;
        constrained.windowedOnly = c.windowedOnly;
        constrained.fullscreenOnly = c.fullscreenOnly;
        ASSERT_EQ(S_OK, constrained.EnumerateAll());
        EXPECT_EQ(c.expected, TriplesOf(DeviceAt(constrained, 0, 0)));
        fake->Release();
    }
}

// The types are scripted as REF, SW, HAL, the reverse of what is expected, so the order cannot
// come from the script. It is not the order of the enum values either, where REF is 2 and SW is 3.
TEST_F(Enumeration, DeviceTypesComeInOrderHalSwRef)
{
    direct3d->AddAdapter("Types", 800, 600, 60, D3DFMT_X8R8G8B8);
    FakeAdapterScript& adapter = direct3d->Adapter(0);
    adapter.AddMode(800, 600, 60, D3DFMT_X8R8G8B8);
    ScriptUsableDevice(adapter.ref, D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8});
    ScriptUsableDevice(adapter.sw, D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8});
    ScriptUsableDevice(adapter.hal, D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8});

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    const AdapterRecord* record = AdapterAt(enumerator, 0);
    ASSERT_EQ(3u, record->devices->ItemCount());
    const D3DDEVTYPE expected[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};
    for (UINT i = 0; i < 3; ++i)
    {
        const DeviceRecord* device = DeviceAt(enumerator, 0, i);
        EXPECT_EQ(expected[i], device->deviceType);
        // The capabilities stored in a record must be those of its own type, not those left from
        // the type before.
        EXPECT_EQ(expected[i], device->caps.DeviceType);
        EXPECT_EQ(0u, device->adapterOrdinal);
        EXPECT_EQ(expected[i], CombinationAt(enumerator, 0, i, 0)->deviceType);
    }
}

// A failed capability query costs that one device type and not the whole run, which still returns
// S_OK. The list keeps no gap for it, so REF moves up to index 0; SW was never scripted and is
// absent as well.
TEST_F(Enumeration, FailingDeviceCapsDropsThatDeviceType)
{
    direct3d->AddAdapter("No HAL caps", 800, 600, 60, D3DFMT_X8R8G8B8);
    FakeAdapterScript& adapter = direct3d->Adapter(0);
    adapter.AddMode(800, 600, 60, D3DFMT_X8R8G8B8);
    ScriptUsableDevice(adapter.hal, D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8});
    ScriptUsableDevice(adapter.ref, D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8});
    // Everything else about HAL stays scripted as usable, so the failing query alone must be what
    // drops it.
    adapter.hal.capsAvailable = false;

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    ASSERT_EQ(1u, AdapterAt(enumerator, 0)->devices->ItemCount());
    EXPECT_EQ(D3DDEVTYPE_REF, DeviceAt(enumerator, 0, 0)->deviceType);
}

// The place in the list and the Direct3D ordinal part here: adapters 1 and 2 lose all their modes,
// so ordinal 3 ends up at index 1. Direct3D calls take the ordinal, so the device and combination
// records below that adapter must say 3 too, not 1.
TEST_F(Enumeration, EmptyAdaptersAreLeftOutKeepingOrdinalGaps)
{
    for (UINT i = 0; i < 4; ++i)
    {
        char name[32];
        snprintf(name, sizeof(name), "Adapter %u", i);
        direct3d->AddAdapter(name, 800, 600, 60, D3DFMT_X8R8G8B8);
        // All four adapters get the same usable device, so the modes alone decide which of them
        // stay.
        ScriptUsableDevice(direct3d->Adapter(i).hal, D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8});
    }
    direct3d->Adapter(0).AddMode(800, 600, 60, D3DFMT_X8R8G8B8);
    direct3d->Adapter(1).AddMode(600, 400, 60, D3DFMT_X8R8G8B8); // all modes too small
    direct3d->Adapter(2).AddMode(800, 600, 60, D3DFMT_A8R8G8B8); // no candidate format
    direct3d->Adapter(3).AddMode(800, 600, 60, D3DFMT_X8R8G8B8);

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    ASSERT_EQ(2u, enumerator.adapters->ItemCount());
    EXPECT_EQ(0u, AdapterAt(enumerator, 0)->ordinal);
    EXPECT_STREQ("Adapter 0", AdapterAt(enumerator, 0)->identifier.Description);
    EXPECT_EQ(3u, AdapterAt(enumerator, 1)->ordinal);
    EXPECT_STREQ("Adapter 3", AdapterAt(enumerator, 1)->identifier.Description);
    EXPECT_EQ(3u, DeviceAt(enumerator, 1, 0)->adapterOrdinal);
    EXPECT_EQ(3u, CombinationAt(enumerator, 1, 0, 0)->adapterOrdinal);
}

// When no depth buffer is wanted, an empty list of depth formats is normal and the combination
// stays; when one is wanted, the same empty list would drop it. With no depth format there is also
// no pair that could conflict.
TEST_F(Enumeration, WithoutDepthBufferCombinationsHaveNoDepthFormatsOrConflicts)
{
    FakeDeviceScript& hal = SingleWindowedCombination();
    hal.AcceptMultisample(D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 1);
    enumerator.wantsDepthBuffer = false;

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    const FormatCombination* combination = OnlyCombination();
    EXPECT_EQ(0u, combination->depthStencilFormats->ItemCount());
    EXPECT_EQ(0u, combination->conflicts->ItemCount());
}

// A depth format must meet both bit minimums, be accepted as a format and match the adapter format
// and back buffer. The minimums are inclusive: 15 depth bits keep D15S1, and 1 stencil bit keeps
// D15S1, D24S8 and D24X4S4, while 8 leaves D24S8 alone.
TEST_F(Enumeration, DepthStencilFormatsPassBitMinimumsAndBothChecks)
{
    struct Case
    {
        const char* name;
        UINT requiredDepthBits;
        UINT requiredStencilBits;
        std::vector<D3DFORMAT> accepted;
        bool refuseD16Match;
        std::vector<D3DFORMAT> expected;
    };
    // Listed in the reverse of the expected order, so the result shows the enumerator's order and
    // not that of the script.
    const std::vector<D3DFORMAT> all = {D3DFMT_D32,   D3DFMT_D24X4S4, D3DFMT_D24S8,
                                        D3DFMT_D24X8, D3DFMT_D15S1,   D3DFMT_D16};
    const Case cases[] = {
        {"defaults",
         15,
         0,
         all,
         false,
         {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}},
        {"24 depth bits",
         24,
         0,
         all,
         false,
         {D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}},
        {"1 stencil bit", 15, 1, all, false, {D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X4S4}},
        {"8 stencil bits", 15, 8, all, false, {D3DFMT_D24S8}},
        {"format check", 15, 0, {D3DFMT_D32, D3DFMT_D24S8}, false, {D3DFMT_D24S8, D3DFMT_D32}},
        {"match check", 15, 0, {D3DFMT_D16, D3DFMT_D24S8}, true, {D3DFMT_D24S8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeDirect3D9* fake = new CFakeDirect3D9;
        fake->AddAdapter("Depth", 800, 600, 60, D3DFMT_X8R8G8B8);
        fake->Adapter(0).AddMode(800, 600, 60, D3DFMT_X8R8G8B8);
        FakeDeviceScript& hal = fake->Adapter(0).hal;
        hal.SetCaps(kHardwareDevice, kImmediateAndOne);
        hal.AcceptDeviceType(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true);
        hal.AcceptMultisample(D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 1);
        for (D3DFORMAT format : c.accepted)
        {
            hal.AcceptDepthStencil(format);
            // The depth format takes NONE just as the back buffer does, so multisampling plays no
            // part in these cases.
            hal.AcceptMultisample(format, D3DMULTISAMPLE_NONE, 1);
        }
        // D16 is still accepted as a format and has enough bits, so the match check alone can turn
        // it away.
        if (c.refuseD16Match)
            hal.RefuseDepthMatch(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D16);
        CDeviceEnumerator depth;
        depth.direct3d = fake;
        depth.wantsDepthBuffer = true;
        depth.requiredDepthBits = c.requiredDepthBits;
        depth.requiredStencilBits = c.requiredStencilBits;
        ASSERT_EQ(S_OK, depth.EnumerateAll());
        ASSERT_EQ(1u, depth.adapters->ItemCount());
        EXPECT_EQ(c.expected,
                  ValuesOf<D3DFORMAT>(CombinationAt(depth, 0, 0, 0)->depthStencilFormats));
        fake->Release();
    }
}

// The combinations run A8R8G8B8 fullscreen, A8R8G8B8 windowed, X8R8G8B8 fullscreen, X8R8G8B8
// windowed, so indexes 0 and 2 are the fullscreen halves of the two back buffers. D16 is refused
// with A8R8G8B8 only and must still be offered at index 2; an answer reused from the first back
// buffer would lose it there.
TEST_F(Enumeration, DepthMatchIsCheckedPerBackBuffer)
{
    direct3d->AddAdapter("Match", 800, 600, 60, D3DFMT_X8R8G8B8);
    direct3d->Adapter(0).AddMode(800, 600, 60, D3DFMT_X8R8G8B8);
    FakeDeviceScript& hal = direct3d->Adapter(0).hal;
    ScriptUsableDevice(hal, D3DFMT_X8R8G8B8, {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8});
    hal.AcceptDepthStencil(D3DFMT_D24S8);
    hal.AcceptMultisample(D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 1);
    hal.RefuseDepthMatch(D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D16);
    enumerator.wantsDepthBuffer = true;

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    ASSERT_EQ(4u, DeviceAt(enumerator, 0, 0)->combinations->ItemCount());
    const std::vector<D3DFORMAT> withoutD16 = {D3DFMT_D24S8};
    const std::vector<D3DFORMAT> both = {D3DFMT_D16, D3DFMT_D24S8};
    EXPECT_EQ(withoutD16,
              ValuesOf<D3DFORMAT>(CombinationAt(enumerator, 0, 0, 0)->depthStencilFormats));
    EXPECT_EQ(both, ValuesOf<D3DFORMAT>(CombinationAt(enumerator, 0, 0, 2)->depthStencilFormats));
}

// D16 has no stencil bits and one is required, so the only combination has no depth format and is
// dropped. That empties its device, which is dropped too, and then the adapter. The run still
// succeeds: an empty catalogue is a result the caller has to look for, not an error code.
TEST_F(Enumeration, CombinationWithoutUsableDepthFormatIsDroppedUpToTheAdapter)
{
    FakeDeviceScript& hal = SingleWindowedCombination();
    hal.AcceptMultisample(D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 1);
    hal.AcceptDepthStencil(D3DFMT_D16);
    enumerator.wantsDepthBuffer = true;
    enumerator.requiredStencilBits = 1;

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    EXPECT_EQ(0u, enumerator.adapters->ItemCount());
}

// The types come out by ascending enum value, although 8 samples are scripted first and NONE last.
// The quality counts are a second list that runs parallel to the types: 8 samples stand at index
// 2, and so does their count of 2. Sorting or filtering one list without the other would break
// that pairing.
TEST_F(Enumeration, MultisampleTypesAscendWithTheirQualityCounts)
{
    FakeDeviceScript& hal = SingleWindowedCombination();
    hal.AcceptMultisample(D3DFMT_X8R8G8B8, D3DMULTISAMPLE_8_SAMPLES, 2);
    hal.AcceptMultisample(D3DFMT_X8R8G8B8, D3DMULTISAMPLE_16_SAMPLES, 1);
    hal.AcceptMultisample(D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, 4);
    hal.AcceptMultisample(D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 1);
    hal.AcceptMultisample(D3DFMT_R5G6B5, D3DMULTISAMPLE_2_SAMPLES, 1); // other format

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    const FormatCombination* combination = OnlyCombination();
    const std::vector<D3DMULTISAMPLE_TYPE> types = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONMASKABLE,
                                                    D3DMULTISAMPLE_8_SAMPLES,
                                                    D3DMULTISAMPLE_16_SAMPLES};
    const std::vector<DWORD> qualities = {1, 4, 2, 1};
    EXPECT_EQ(types, ValuesOf<D3DMULTISAMPLE_TYPE>(combination->multisampleTypes));
    EXPECT_EQ(qualities, ValuesOf<DWORD>(combination->multisampleQualityCounts));
}

// Direct3D is asked about multisampling separately for windowed and fullscreen, so an answer for
// one half must not be used for the other.
TEST_F(Enumeration, MultisampleIsCheckedPerWindowedFlag)
{
    direct3d->AddAdapter("Fullscreen AA", 800, 600, 60, D3DFMT_X8R8G8B8);
    direct3d->Adapter(0).AddMode(800, 600, 60, D3DFMT_X8R8G8B8);
    FakeDeviceScript& hal = direct3d->Adapter(0).hal;
    hal.SetCaps(kHardwareDevice, kImmediateAndOne);
    hal.AcceptDeviceTypeBoth(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8);
    // Added directly so that the windowed flag can be false. The device accepts both halves, but
    // the windowed one finds no multisample type, not even NONE, and is dropped.
    hal.multisampleTypes.push_back({D3DFMT_X8R8G8B8, false, D3DMULTISAMPLE_NONE, 1});

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    const std::vector<Triple> expected = {Triple(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false)};
    EXPECT_EQ(expected, TriplesOf(DeviceAt(enumerator, 0, 0)));
}

// Two depth formats times two multisample types make four pairs. D16 takes both types and D24S8
// takes only NONE, so the pair of D24S8 and 4 samples is the one conflict.
TEST_F(Enumeration, ConflictsListDepthFormatsThatCannotMultisample)
{
    FakeDeviceScript& hal = SingleWindowedCombination();
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_D16})
    {
        hal.AcceptMultisample(format, D3DMULTISAMPLE_NONE, 1);
        hal.AcceptMultisample(format, D3DMULTISAMPLE_4_SAMPLES, 3);
    }
    hal.AcceptDepthStencil(D3DFMT_D16);
    hal.AcceptDepthStencil(D3DFMT_D24S8);
    hal.AcceptMultisample(D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 1);
    enumerator.wantsDepthBuffer = true;

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    const FormatCombination* combination = OnlyCombination();
    // Stops the test if the list is empty, because its first entry is read next.
    ASSERT_EQ(1u, combination->conflicts->ItemCount());
    const DepthMultisampleConflict& conflict =
        combination->conflicts->ValueAt<DepthMultisampleConflict>(0);
    EXPECT_EQ(D3DFMT_D24S8, conflict.depthStencilFormat);
    EXPECT_EQ(D3DMULTISAMPLE_4_SAMPLES, conflict.multisampleType);
    // 17 types, then one call per depth format and type pair.
    EXPECT_EQ(17u + 2u * 2u, direct3d->checkMultisampleCalls);
}

// The capabilities decide which types come into question, and the device check then refuses among
// those. Without hardware transform only software remains, even with the pure bit set and mixed
// processing allowed. Pure processing needs its own bit as well, and mixed needs both the hardware
// and the enumerator's permission. The asked column shows that the check is not called for types
// already ruled out, and that one refusal does not end the questions.
TEST_F(Enumeration, VertexProcessingFollowsCapsAndDeviceCheck)
{
    struct Case
    {
        const char* name;
        DWORD devCaps;
        bool allowsMixed;
        std::vector<VertexProcessingType> refused;
        std::vector<VertexProcessingType> expected;
        std::vector<VertexProcessingType> asked;
    };
    const DWORD tnl = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    const DWORD pure = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    const Case cases[] = {
        {"no hardware T&L", D3DDEVCAPS_PUREDEVICE, true, {}, {SOFTWARE_VP}, {SOFTWARE_VP}},
        {"T&L, not pure", tnl, false, {}, {HARDWARE_VP, SOFTWARE_VP}, {HARDWARE_VP, SOFTWARE_VP}},
        {"pure",
         pure,
         false,
         {},
         {PURE_HARDWARE_VP, HARDWARE_VP, SOFTWARE_VP},
         {PURE_HARDWARE_VP, HARDWARE_VP, SOFTWARE_VP}},
        {"pure, mixed allowed",
         pure,
         true,
         {},
         {PURE_HARDWARE_VP, HARDWARE_VP, MIXED_VP, SOFTWARE_VP},
         {PURE_HARDWARE_VP, HARDWARE_VP, MIXED_VP, SOFTWARE_VP}},
        {"check refuses pure and software",
         pure,
         true,
         {PURE_HARDWARE_VP, SOFTWARE_VP},
         {HARDWARE_VP, MIXED_VP},
         {PURE_HARDWARE_VP, HARDWARE_VP, MIXED_VP, SOFTWARE_VP}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeDirect3D9* fake = new CFakeDirect3D9;
        fake->AddAdapter("Vertex processing", 800, 600, 60, D3DFMT_X8R8G8B8);
        fake->Adapter(0).AddMode(800, 600, 60, D3DFMT_X8R8G8B8);
        FakeDeviceScript& hal = fake->Adapter(0).hal;
        hal.SetCaps(c.devCaps, kImmediateAndOne);
        hal.AcceptDeviceType(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true);
        hal.AcceptMultisample(D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 1);
        // SetUp clears these once per test, but this test runs several cases, so each case sets
        // them again; otherwise the questions of earlier rows would pile up in askedTypes.
        refusedTypes = c.refused;
        askedTypes.clear();
        CDeviceEnumerator checked;
        checked.direct3d = fake;
        checked.deviceCheck = ScriptedDeviceCheck;
        checked.allowsMixedProcessing = c.allowsMixed;
        ASSERT_EQ(S_OK, checked.EnumerateAll());
        EXPECT_EQ(c.expected, ValuesOf<VertexProcessingType>(
                                  CombinationAt(checked, 0, 0, 0)->vertexProcessingTypes));
        // Compared as a sequence, so a repeated question or another order fails as well.
        EXPECT_EQ(c.asked, askedTypes);
        fake->Release();
    }
}

// A null deviceCheck counts as consent. The scripted device has both the hardware and the pure
// bit, and mixed processing is allowed, so all four types are offered in the order pure, hardware,
// mixed, software.
TEST_F(Enumeration, WithoutDeviceCheckEveryTypeIsOffered)
{
    FakeDeviceScript& hal = SingleWindowedCombination();
    hal.AcceptMultisample(D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 1);
    enumerator.allowsMixedProcessing = true;

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    const std::vector<VertexProcessingType> expected = {PURE_HARDWARE_VP, HARDWARE_VP, MIXED_VP,
                                                        SOFTWARE_VP};
    EXPECT_EQ(expected, ValuesOf<VertexProcessingType>(OnlyCombination()->vertexProcessingTypes));
}

// The refusal holds for A8R8G8B8 with any vertex processing type, so both its halves are left
// without one and are dropped. Of the four combinations the two with X8R8G8B8 remain, which shows
// that the check is given the back buffer format and not just the adapter's.
TEST_F(Enumeration, DeviceCheckRefusingABackBufferRemovesItsCombinations)
{
    direct3d->AddAdapter("Refused", 800, 600, 60, D3DFMT_X8R8G8B8);
    direct3d->Adapter(0).AddMode(800, 600, 60, D3DFMT_X8R8G8B8);
    ScriptUsableDevice(direct3d->Adapter(0).hal, D3DFMT_X8R8G8B8,
                       {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8});
    refusedBackBuffers = {D3DFMT_A8R8G8B8};
    enumerator.deviceCheck = ScriptedDeviceCheck;

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    const std::vector<Triple> expected = {Triple(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false),
                                          Triple(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true)};
    EXPECT_EQ(expected, TriplesOf(DeviceAt(enumerator, 0, 0)));
}

// The adapter is the one that yields a full catalogue in the last test with the same depth
// setting, so the device check alone can have emptied it here.
TEST_F(Enumeration, DeviceCheckRefusingEverythingLeavesEmptyCatalogue)
{
    direct3d->AddWineLikeAdapter();
    refuseEverything = true;
    enumerator.deviceCheck = ScriptedDeviceCheck;
    enumerator.wantsDepthBuffer = true;

    EXPECT_EQ(S_OK, enumerator.EnumerateAll());
    EXPECT_EQ(0u, enumerator.adapters->ItemCount());
    // Without this the test would also pass if the records had been dropped for another reason
    // before the check was ever called.
    EXPECT_FALSE(askedTypes.empty());
}

// An interval is offered when its capability bit is set, and a windowed combination gets none
// beyond ONE. DEFAULT has the value 0 and thus no bit to test, so it is offered even when the
// capabilities are 0. With TWO and FOUR alone, fullscreen gets three entries and windowed only
// DEFAULT.
TEST_F(Enumeration, PresentIntervalsFollowCapsAndWindowedRule)
{
    struct Case
    {
        const char* name;
        DWORD intervals;
        std::vector<DWORD> fullscreen;
        std::vector<DWORD> windowed;
    };
    const DWORD all = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE |
                      D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_THREE |
                      D3DPRESENT_INTERVAL_FOUR;
    const Case cases[] = {
        {"all",
         all,
         {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE,
          D3DPRESENT_INTERVAL_TWO, D3DPRESENT_INTERVAL_THREE, D3DPRESENT_INTERVAL_FOUR},
         {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE}},
        {"none", 0, {D3DPRESENT_INTERVAL_DEFAULT}, {D3DPRESENT_INTERVAL_DEFAULT}},
        {"two and four",
         D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_FOUR,
         {D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_TWO, D3DPRESENT_INTERVAL_FOUR},
         {D3DPRESENT_INTERVAL_DEFAULT}},
        {"immediate and one",
         kImmediateAndOne,
         {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE},
         {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeDirect3D9* fake = new CFakeDirect3D9;
        fake->AddAdapter("Intervals", 800, 600, 60, D3DFMT_X8R8G8B8);
        fake->Adapter(0).AddMode(800, 600, 60, D3DFMT_X8R8G8B8);
        ScriptUsableDevice(fake->Adapter(0).hal, D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8}, c.intervals);
        CDeviceEnumerator intervals;
        intervals.direct3d = fake;
        ASSERT_EQ(S_OK, intervals.EnumerateAll());
        // One adapter format with one back buffer gives two combinations, fullscreen at index 0
        // and windowed at 1. The assertions below confirm this before the lists are compared, so
        // swapped halves are not mistaken for wrong intervals.
        const FormatCombination* fullscreen = CombinationAt(intervals, 0, 0, 0);
        const FormatCombination* windowed = CombinationAt(intervals, 0, 0, 1);
        ASSERT_FALSE(fullscreen->windowed);
        ASSERT_TRUE(windowed->windowed);
        EXPECT_EQ(c.fullscreen, ValuesOf<DWORD>(fullscreen->presentIntervals));
        EXPECT_EQ(c.windowed, ValuesOf<DWORD>(windowed->presentIntervals));
        fake->Release();
    }
}

// Runs the rules together on one adapter with a depth buffer wanted. Each of the two adapter
// formats has five windowed back buffers, which gives 10 combinations. Fullscreen adds three more:
// A8R8G8B8 and X8R8G8B8 on an X8R8G8B8 display, and R5G6B5 on its own format.
TEST_F(Enumeration, CatalogueOfWineLikeAdapter)
{
    direct3d->AddWineLikeAdapter();
    enumerator.wantsDepthBuffer = true;

    ASSERT_EQ(S_OK, enumerator.EnumerateAll());
    ASSERT_EQ(1u, enumerator.adapters->ItemCount());
    const AdapterRecord* adapter = AdapterAt(enumerator, 0);
    EXPECT_STREQ("Fake Wine adapter", adapter->identifier.Description);
    EXPECT_EQ(2u, adapter->displayModes->ItemCount());
    ASSERT_EQ(3u, adapter->devices->ItemCount());
    const D3DFORMAT X8 = D3DFMT_X8R8G8B8;
    const D3DFORMAT A8 = D3DFMT_A8R8G8B8;
    const D3DFORMAT A2 = D3DFMT_A2R10G10B10;
    const D3DFORMAT R5 = D3DFMT_R5G6B5;
    const D3DFORMAT X1 = D3DFMT_X1R5G5B5;
    // The same 13 combinations the real one yields.
    const std::vector<Triple> expected = {
        Triple(X8, A8, false), Triple(X8, A8, true), Triple(X8, X8, false), Triple(X8, X8, true),
        Triple(X8, A2, true),  Triple(X8, R5, true), Triple(X8, X1, true),  Triple(R5, A8, true),
        Triple(R5, X8, true),  Triple(R5, A2, true), Triple(R5, R5, false), Triple(R5, R5, true),
        Triple(R5, X1, true),
    };
    // HAL, SW and REF must all yield the same list, in the same order.
    for (UINT i = 0; i < 3; ++i)
        EXPECT_EQ(expected, TriplesOf(DeviceAt(enumerator, 0, i)));
    // Three of the six candidate depth formats remain, in the candidate order with D16 first,
    // although D24S8 would offer stencil bits too.
    const std::vector<D3DFORMAT> depth = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8};
    EXPECT_EQ(depth, ValuesOf<D3DFORMAT>(CombinationAt(enumerator, 0, 0, 0)->depthStencilFormats));
}
