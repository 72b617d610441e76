// DrawString on a real device through a recording wrapper: the quads it
// writes, its batching, newline, centring and skipped codes, the states it
// leaves behind, its failures, and what it puts on the screen.
#include "font/TextureFont.h"
#include "tests/fakes/RecordingDevice.h"
#include "tests/support/TestDevice.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Draws text through a recorder around a real device, then checks the recorded quads, the device's
// states and the rendered pixels. The fixture builds the atlas and then the draw resources, both
// of which DrawString needs. Its Draw helper clears the records and wraps the call in a scene, so
// the recorded draws and locks belong to the latest call. Expected positions are computed from the
// font's own glyph table and margin, so they do not depend on exact font metrics. The state tests
// compare snapshots taken directly from the real device before and after drawing.
const D3DCOLOR kYellow = 0xFFFFFF00;
const D3DCOLOR kClearColour = 0xFF0000C0;

// A snapshot of device states as flat lists. Two snapshots can be compared because ReadStates
// queries in the same order each time.
struct DeviceStates
{
    std::vector<DWORD> render;
    std::vector<DWORD> stage;
    std::vector<DWORD> sampler;
    // Compared by address only; no reference is held, so they must not be dereferenced.
    IDirect3DBaseTexture9* textures[2];

    bool operator==(const DeviceStates& other) const
    {
        return render == other.render && stage == other.stage && sampler == other.sampler &&
               textures[0] == other.textures[0] && textures[1] == other.textures[1];
    }
};

DeviceStates ReadStates(IDirect3DDevice9* device)
{
    DeviceStates states;
    // The range includes numbers that name no render state. What they return does not matter as
    // long as it is the same in both snapshots.
    for (DWORD state = 0; state <= D3DRS_BLENDOPALPHA; ++state)
    {
        // A fixed start value, so that a query which writes nothing yields equal entries instead
        // of whatever was on the stack.
        DWORD value = 0xDEADBEEF;
        device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &value);
        states.render.push_back(value);
    }
    for (DWORD stage = 0; stage < 8; ++stage)
        for (DWORD type = D3DTSS_COLOROP; type <= D3DTSS_CONSTANT; ++type)
        {
            DWORD value = 0xDEADBEEF;
            device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type),
                                         &value);
            states.stage.push_back(value);
        }
    for (DWORD sampler = 0; sampler < 16; ++sampler)
        for (DWORD type = D3DSAMP_ADDRESSU; type <= D3DSAMP_DMAPOFFSET; ++type)
        {
            DWORD value = 0xDEADBEEF;
            device->GetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(type), &value);
            states.sampler.push_back(value);
        }
    for (DWORD stage = 0; stage < 2; ++stage)
    {
        states.textures[stage] = nullptr;
        device->GetTexture(stage, &states.textures[stage]);
        // GetTexture added a reference; it is dropped at once so that a snapshot does not keep a
        // texture alive.
        if (states.textures[stage])
            states.textures[stage]->Release();
    }
    return states;
}

std::vector<ScreenTextVertex> VerticesOf(const CRecordingDevice::DrawCall& draw)
{
    // At 28 bytes a vertex, one glyph's 168 bytes give 6 vertices. The recorded data must be a
    // whole number of vertices, because the copy below takes all its bytes.
    std::vector<ScreenTextVertex> vertices(draw.vertices.size() / sizeof(ScreenTextVertex));
    // An empty vector's data() may be null, which memcpy must not be given.
    if (!vertices.empty())
        std::memcpy(vertices.data(), draw.vertices.data(), draw.vertices.size());
    return vertices;
}

class TextDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(testDevice.Open(256, 96), S_OK);
        recorder.reset(new CRecordingDevice(testDevice.Device()));
        font.reset(new CTextureFont("Arial", 12, GlyphBold));
        ASSERT_EQ(font->BuildAtlas(recorder.get()), S_OK);
        ASSERT_EQ(font->CreateDrawResources(), S_OK);
        // Drops what the setup itself recorded, so that tests count only their own requests, locks
        // and draws.
        recorder->ClearRecords();
    }
    void TearDown() override
    {
        font.reset();
        recorder.reset();
        testDevice.Close();
    }

    HRESULT Draw(float x, float y, const char* text, DWORD flags = 0)
    {
        recorder->ClearRecords();
        recorder->BeginScene();
        // The result is kept rather than asserted, so the scene is ended even when the draw fails
        // and tests can expect a failure.
        HRESULT hr = font->DrawString(x, y, kYellow, text, flags);
        recorder->EndScene();
        return hr;
    }

    // Joins the draws in order, so glyph g starts at vertex g * 6 even when the text was split
    // into batches.
    std::vector<ScreenTextVertex> DrawnVertices() const
    {
        std::vector<ScreenTextVertex> all;
        for (const CRecordingDevice::DrawCall& draw : recorder->draws)
        {
            std::vector<ScreenTextVertex> some = VerticesOf(draw);
            all.insert(all.end(), some.begin(), some.end());
        }
        return all;
    }

    // Does no range check: c must lie between kFirstGlyphCode and kLastGlyphCode.
    const GlyphRect& Rect(char c) const { return font->glyphCoords[c - kFirstGlyphCode]; }
    float CellWidth(char c) const
    {
        // Fraction times atlas width gives texels, and dividing by the scale gives screen pixels:
        // 10 texels in an atlas at scale 0.5 cover 20 pixels.
        return (Rect(c).right - Rect(c).left) * font->atlasWidth / font->atlasScale;
    }
    // A cell has a margin on both sides that the pen does not count, so neighbouring quads
    // overlap: a cell of 14 pixels with a margin of 3 advances by 8.
    float Advance(char c) const { return CellWidth(c) - 2.0f * font->glyphMargin; }
    // Unlike CellWidth this is not divided by the scale, because the line step of DrawString is
    // not either.
    float LineHeight() const { return (Rect(' ').bottom - Rect(' ').top) * font->atlasHeight; }

    CTestDevice testDevice;
    std::unique_ptr<CRecordingDevice> recorder;
    std::unique_ptr<CTextureFont> font;
};

TEST_F(TextDrawing, MakesADynamicWriteOnlyVertexBufferInTheDefaultPool)
{
    // The setup's request was already cleared from the records, so creating the resources again
    // leaves exactly one to inspect.
    font->ReleaseDrawResources();
    ASSERT_EQ(font->CreateDrawResources(), S_OK);
    ASSERT_EQ(recorder->vertexBufferRequests.size(), 1u);
    const CRecordingDevice::VertexBufferRequest& request = recorder->vertexBufferRequests[0];
    // A full batch of 50 glyphs needs 50 * 6 * 28 = 8400 bytes, so it fits.
    EXPECT_EQ(request.length, 9600u);
    EXPECT_EQ(request.usage, static_cast<DWORD>(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    // The buffer is made without a vertex format; DrawString sets the format on the device when it
    // draws.
    EXPECT_EQ(request.fvf, 0u);
    // Dynamic buffers cannot be managed, which is why the draw resources have to be released
    // before a device reset.
    EXPECT_EQ(request.pool, D3DPOOL_DEFAULT);
    EXPECT_NE(font->restoreStateBlock, nullptr);
    EXPECT_NE(font->textStateBlock, nullptr);
}

TEST_F(TextDrawing, WritesOneQuadPerGlyphAtThePen)
{
    const float x = 10.0f, y = 20.0f;
    ASSERT_EQ(Draw(x, y, "AB"), S_OK);
    ASSERT_EQ(recorder->draws.size(), 1u);
    EXPECT_EQ(recorder->draws[0].type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(recorder->draws[0].startVertex, 0u);
    // Two triangles for each of the two glyphs.
    EXPECT_EQ(recorder->draws[0].primitiveCount, 4u);
    // Four floats of position, a 4-byte colour and two floats of texture coordinates: 16 + 4 + 8.
    EXPECT_EQ(recorder->draws[0].stride, 28u);
    const std::vector<ScreenTextVertex> v = DrawnVertices();
    ASSERT_EQ(v.size(), 12u);

    const float m = static_cast<float>(font->glyphMargin);
    // The pen starts a margin to the left, so that the ink rather than the cell begins at x.
    const float penA = x - m;
    const float penB = penA + Advance('A');
    const struct
    {
        char c;
        float pen;
    } glyphs[] = {{'A', penA}, {'B', penB}};
    for (int g = 0; g < 2; ++g)
    {
        const GlyphRect& r = Rect(glyphs[g].c);
        // Direct3D 9 puts pixel centres at whole coordinates, so quads are moved by half a pixel
        // to map texels onto pixels one to one.
        const float x0 = glyphs[g].pen - 0.5f;
        const float x1 = glyphs[g].pen + CellWidth(glyphs[g].c) - 0.5f;
        const float y0 = y - 0.5f;
        const float y1 = y + (r.bottom - r.top) * font->atlasHeight - 0.5f;
        // Two triangles: bottom left, top left, bottom right, then top right, bottom right, top
        // left. Index 1 of a quad is therefore its top left corner, which the other tests use as
        // v[1], v[7] and v[13].
        const struct
        {
            float x, y, u, v;
        } expected[6] = {{x0, y1, r.left, r.bottom},  {x0, y0, r.left, r.top},
                         {x1, y1, r.right, r.bottom}, {x1, y0, r.right, r.top},
                         {x1, y1, r.right, r.bottom}, {x0, y0, r.left, r.top}};
        for (int k = 0; k < 6; ++k)
        {
            const ScreenTextVertex& vertex = v[g * 6 + k];
            EXPECT_FLOAT_EQ(vertex.x, expected[k].x) << glyphs[g].c << k;
            EXPECT_FLOAT_EQ(vertex.y, expected[k].y) << glyphs[g].c << k;
            // Texture coordinates are compared exactly because they are the table's values
            // unchanged, while the positions are computed.
            EXPECT_EQ(vertex.u, expected[k].u) << glyphs[g].c << k;
            EXPECT_EQ(vertex.v, expected[k].v) << glyphs[g].c << k;
            EXPECT_EQ(vertex.z, 0.9f);
            EXPECT_EQ(vertex.rhw, 1.0f);
            EXPECT_EQ(vertex.colour, kYellow);
        }
    }
    // The ink of A starts at the requested x: its cell starts a margin left.
    EXPECT_FLOAT_EQ(v[1].x + 0.5f + m, x);
}

// One text length and the triangle count expected from each draw call, in order.
struct BatchCase
{
    const char* name;
    int visibleGlyphs;
    std::vector<UINT> triangleCounts;
};

// Found by GoogleTest through the argument's namespace; it prints the name instead of the object's
// bytes.
void PrintTo(const BatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextDrawingBatches : public TextDrawing, public ::testing::WithParamInterface<BatchCase>
{
};

TEST_P(TextDrawingBatches, DrawsOncePerFiftyVisibleGlyphsAndOnceForTheRest)
{
    std::string text;
    // If spaces took room in a batch, 101 glyphs with their 50 spaces would make 151 entries and
    // need four draws instead of three.
    for (int k = 0; k < GetParam().visibleGlyphs; ++k)
        text += (k % 2) ? "x " : "x"; // spaces in between cost nothing
    ASSERT_EQ(Draw(0.0f, 0.0f, text.c_str()), S_OK);
    std::vector<UINT> counts;
    for (const CRecordingDevice::DrawCall& draw : recorder->draws)
        counts.push_back(draw.primitiveCount);
    // Comparing the whole list also catches an empty extra draw when the count is an exact
    // multiple, as with 50 and 100.
    EXPECT_EQ(counts, GetParam().triangleCounts);
    EXPECT_EQ(DrawnVertices().size(), GetParam().visibleGlyphs * 6u);
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    VisibleGlyphs, TextDrawingBatches,
    ::testing::Values(BatchCase{"None", 0, {}}, BatchCase{"One", 1, {2}},
                      BatchCase{"FortyNine", 49, {98}}, BatchCase{"Fifty", 50, {100}},
                      BatchCase{"FiftyOne", 51, {100, 2}}, BatchCase{"OneHundred", 100, {100, 100}},
                      BatchCase{"OneHundredAndOne", 101, {100, 100, 2}}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

TEST_F(TextDrawing, SpacesAdvanceThePenWithoutVertices)
{
    ASSERT_EQ(Draw(0.0f, 0.0f, "   "), S_OK);
    EXPECT_TRUE(recorder->draws.empty());
    // The buffer is locked before the text is known to have visible glyphs, so one lock happens
    // even without a draw.
    EXPECT_EQ(recorder->vertexBufferLocks, 1) << "locked and unlocked all the same";

    ASSERT_EQ(Draw(5.0f, 0.0f, "A  B"), S_OK);
    const std::vector<ScreenTextVertex> v = DrawnVertices();
    ASSERT_EQ(v.size(), 12u);
    // Distance between the top left corners of the two quads: one advance for A and one for each
    // space.
    EXPECT_FLOAT_EQ(v[7].x - v[1].x, Advance('A') + 2.0f * Advance(' '));
}

TEST_F(TextDrawing, EmptyStringDrawsNothing)
{
    ASSERT_EQ(Draw(0.0f, 0.0f, ""), S_OK);
    EXPECT_TRUE(recorder->draws.empty());
    EXPECT_EQ(recorder->vertexBufferLocks, 1);
}

TEST_F(TextDrawing, SkipsCodesWithoutAGlyphWithoutAdvancing)
{
    ASSERT_EQ(Draw(5.0f, 7.0f, "AB"), S_OK);
    const std::vector<ScreenTextVertex> plain = DrawnVertices();
    // Control codes, DEL and bytes from 0x80 up, which are negative where char is signed and must
    // not be used as an index. The literal is split because "\xffB" would be read as one longer
    // hex escape.
    ASSERT_EQ(Draw(5.0f, 7.0f,
                   "A\x01\t\r\x1f\x7f\x80\xc4\xff"
                   "B"),
              S_OK);
    const std::vector<ScreenTextVertex> skipped = DrawnVertices();
    ASSERT_EQ(skipped.size(), plain.size());
    for (size_t k = 0; k < plain.size(); ++k)
    {
        // B keeps its x only if none of the skipped codes moved the pen.
        EXPECT_EQ(skipped[k].x, plain[k].x) << k;
        EXPECT_EQ(skipped[k].y, plain[k].y) << k;
        EXPECT_EQ(skipped[k].u, plain[k].u) << k;
    }
}

TEST_F(TextDrawing, NewlineReturnsToTheLineStartOneLineLower)
{
    ASSERT_EQ(Draw(12.0f, 30.0f, "A\nB"), S_OK);
    const std::vector<ScreenTextVertex> v = DrawnVertices();
    ASSERT_EQ(v.size(), 12u);
    // B starts at the x given to the call, not after the advance of A.
    EXPECT_FLOAT_EQ(v[7].x, v[1].x);
    EXPECT_FLOAT_EQ(v[7].y, v[1].y + LineHeight());
    EXPECT_FLOAT_EQ(v[7].u, Rect('B').left);

    ASSERT_EQ(Draw(12.0f, 30.0f, "\n\nA"), S_OK);
    const std::vector<ScreenTextVertex> twoDown = DrawnVertices();
    // The newlines write no vertices, so the only quad is that of A.
    ASSERT_EQ(twoDown.size(), 6u);
    EXPECT_FLOAT_EQ(twoDown[1].y, 30.0f - 0.5f + 2.0f * LineHeight());
}

TEST_F(TextDrawing, CentresTheFirstLineAndStartsLaterLinesAtTheSameX)
{
    D3DVIEWPORT9 viewport = {};
    ASSERT_EQ(recorder->GetViewport(&viewport), S_OK);
    ASSERT_EQ(Draw(100.0f, 3.0f, "AB\nCDEF", TextCenterHorizontal), S_OK);
    const std::vector<ScreenTextVertex> v = DrawnVertices();
    ASSERT_EQ(v.size(), 36u);
    // Only the first line is measured and the x argument is ignored: with a viewport of 256 and an
    // advance of 20 for AB, the text starts at 118.
    const float start = (viewport.Width - (Advance('A') + Advance('B'))) / 2.0f;
    EXPECT_FLOAT_EQ(v[1].x, start - font->glyphMargin - 0.5f);
    // C is the third glyph, so its top left corner is at 2 * 6 + 1.
    EXPECT_FLOAT_EQ(v[13].x, v[1].x) << "C starts where A does";
    EXPECT_FLOAT_EQ(v[1].y, 3.0f - 0.5f) << "y is kept";
}

TEST_F(TextDrawing, CentresOneLineHeightVertically)
{
    D3DVIEWPORT9 viewport = {};
    ASSERT_EQ(recorder->GetViewport(&viewport), S_OK);
    ASSERT_EQ(Draw(4.0f, 50.0f, "A", TextCenterVertical), S_OK);
    const std::vector<ScreenTextVertex> v = DrawnVertices();
    ASSERT_EQ(v.size(), 6u);
    // The y argument is replaced: with a viewport 96 high and a line of 18, the text starts at 39,
    // less the half pixel.
    EXPECT_FLOAT_EQ(v[1].y, (viewport.Height - LineHeight()) / 2.0f - 0.5f);
    EXPECT_FLOAT_EQ(v[1].x, 4.0f - font->glyphMargin - 0.5f) << "x is kept";
}

TEST_F(TextDrawing, ShrunkenAtlasEnlargesQuadsButNotTheLineStep)
{
    font.reset();
    // Half of the 256 that 12 points would take, so the font is rendered at half size and its
    // quads are doubled on the screen.
    recorder->maxTextureWidth = 128;
    font.reset(new CTextureFont("Arial", 12, GlyphBold));
    ASSERT_EQ(font->BuildAtlas(recorder.get()), S_OK);
    ASSERT_EQ(font->atlasScale, 0.5f);
    ASSERT_EQ(font->CreateDrawResources(), S_OK);

    ASSERT_EQ(Draw(0.0f, 0.0f, "A\nA"), S_OK);
    const std::vector<ScreenTextVertex> v = DrawnVertices();
    ASSERT_EQ(v.size(), 12u);
    const GlyphRect& a = Rect('A');
    // Times 128 gives texels, and times 2 undoes the scale of 0.5.
    EXPECT_FLOAT_EQ(v[3].x - v[1].x, (a.right - a.left) * 128 * 2.0f);
    EXPECT_FLOAT_EQ(v[0].y - v[1].y, (a.bottom - a.top) * 128 * 2.0f);
    // LineHeight() is in atlas texels, so at this scale the step is half the height of a drawn
    // quad.
    EXPECT_FLOAT_EQ(v[7].y - v[1].y, LineHeight()) << "not divided by the scale";
}

TEST_F(TextDrawing, LeavesEveryStateAsItFoundIt)
{
    IDirect3DDevice9* device = testDevice.Device();
    IDirect3DTexture9* other = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &other, nullptr),
              S_OK);
    // States the text changes, set to values other than its own.
    device->SetTexture(0, other);
    device->SetTexture(1, other);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_ALPHAREF, 0x40);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);

    // Read from the real device, so the comparison does not depend on what the recorder keeps.
    const DeviceStates before = ReadStates(device);
    // The flags take the paths that change the filter or the start position, since each of them
    // has to restore the states as well.
    for (DWORD flags : {static_cast<DWORD>(0), static_cast<DWORD>(TextLinearFilter),
                        static_cast<DWORD>(TextCenterHorizontal | TextCenterVertical)})
    {
        ASSERT_EQ(Draw(3.0f, 4.0f, "Some text\nand more", flags), S_OK);
        EXPECT_FALSE(recorder->draws.empty());
        EXPECT_TRUE(ReadStates(device) == before) << "flags " << flags;
    }
    // The comparison does see the text's own states.
    font->textStateBlock->Apply();
    EXPECT_FALSE(ReadStates(device) == before);

    // The device holds references to bound textures, so they are unbound before the test gives up
    // its own.
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    other->Release();
}

// These settings are not restored: after drawing text, a caller has to set its own vertex format,
// pixel shader and stream 0 again.
TEST_F(TextDrawing, LeavesTheVertexFormatNoPixelShaderAndItsStreamSet)
{
    ASSERT_EQ(Draw(0.0f, 0.0f, "A"), S_OK);
    DWORD fvf = 0;
    ASSERT_EQ(testDevice.Device()->GetFVF(&fvf), S_OK);
    // D3DFVF_XYZRHW (0x004), D3DFVF_DIFFUSE (0x040) and D3DFVF_TEX1 (0x100).
    EXPECT_EQ(fvf, 0x144u);
    // Starts as a non-null dummy, so reading null afterwards shows that the device wrote it.
    IDirect3DPixelShader9* shader = reinterpret_cast<IDirect3DPixelShader9*>(1);
    ASSERT_EQ(testDevice.Device()->GetPixelShader(&shader), S_OK);
    EXPECT_EQ(shader, nullptr);
    IDirect3DVertexBuffer9* stream = nullptr;
    // Both start at values other than the expected ones, so a call that writes nothing is noticed.
    UINT offset = 1, stride = 0;
    ASSERT_EQ(testDevice.Device()->GetStreamSource(0, &stream, &offset, &stride), S_OK);
    EXPECT_NE(stream, nullptr);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(stride, 28u);
    if (stream)
        stream->Release();
}

TEST_F(TextDrawing, FailsWithoutDrawResourcesAndChangesNothing)
{
    ASSERT_EQ(font->ReleaseDrawResources(), S_OK);
    EXPECT_EQ(font->vertexBuffer, nullptr);
    EXPECT_EQ(font->restoreStateBlock, nullptr);
    EXPECT_EQ(font->textStateBlock, nullptr);
    IDirect3DDevice9* device = testDevice.Device();
    // The snapshot does not include the vertex format, so it is set to a value the text does not
    // use and checked separately below.
    device->SetFVF(D3DFVF_XYZ);
    const DeviceStates before = ReadStates(device);

    EXPECT_EQ(Draw(0.0f, 0.0f, "A"), E_FAIL);
    EXPECT_TRUE(recorder->draws.empty());
    // The missing resources are noticed before the buffer is touched.
    EXPECT_EQ(recorder->vertexBufferLocks, 0);
    EXPECT_TRUE(ReadStates(device) == before);
    DWORD fvf = 0;
    device->GetFVF(&fvf);
    EXPECT_EQ(fvf, static_cast<DWORD>(D3DFVF_XYZ));
    EXPECT_EQ(font->ReleaseDrawResources(), S_OK) << "twice is harmless";
}

TEST_F(TextDrawing, FailsAfterTheAtlasIsReleased)
{
    font->ReleaseDrawResources();
    font->ReleaseAtlas();
    EXPECT_EQ(Draw(0.0f, 0.0f, "A"), E_FAIL);
    EXPECT_TRUE(recorder->draws.empty());
}

TEST_F(TextDrawing, ReturnsAFailedLockAfterRestoringTheStates)
{
    const DeviceStates before = ReadStates(testDevice.Device());
    // The first lock fails before anything is drawn. The second comes after a full batch has gone
    // out, so one draw is already recorded.
    const struct
    {
        int failingLock;
        size_t drawsBeforeIt;
    } cases[] = {{1, 0}, {2, 1}};
    // 55 glyphs make one full batch of 50 and a rest of 5, which takes two locks.
    const std::string fiftyFive(55, 'x');
    for (const auto& c : cases)
    {
        recorder->failVertexBufferLockNumber = c.failingLock;
        recorder->vertexBufferLockFailure = D3DERR_INVALIDCALL;
        EXPECT_EQ(Draw(0.0f, 0.0f, fiftyFive.c_str()), D3DERR_INVALIDCALL) << c.failingLock;
        EXPECT_EQ(recorder->draws.size(), c.drawsBeforeIt) << c.failingLock;
        EXPECT_TRUE(ReadStates(testDevice.Device()) == before) << c.failingLock;
    }
    // Zero lets every lock through, which shows that the same font still draws after the failures.
    recorder->failVertexBufferLockNumber = 0;
    EXPECT_EQ(Draw(0.0f, 0.0f, fiftyFive.c_str()), S_OK);
    EXPECT_EQ(recorder->draws.size(), 2u);
}

TEST_F(TextDrawing, SurvivesAResetWithNewDrawResources)
{
    IDirect3DTexture9* atlas = font->atlasTexture;
    ASSERT_EQ(font->ReleaseDrawResources(), S_OK);
    // A Direct3D 9 reset fails while default-pool resources or state blocks exist, so the release
    // above must have freed them all.
    ASSERT_EQ(testDevice.Reset(), S_OK) << "a default-pool object is still alive";
    ASSERT_EQ(font->CreateDrawResources(), S_OK);
    // The atlas is in the managed pool and survives the reset, so only the draw resources are made
    // again.
    EXPECT_EQ(font->atlasTexture, atlas);
    ASSERT_EQ(Draw(0.0f, 0.0f, "AB"), S_OK);
    EXPECT_EQ(recorder->draws.size(), 1u);
}

// Declared ahead because the next test uses it before its definition.
int CountYellow(const std::vector<unsigned>& pixels);

TEST_F(TextDrawing, DepthTestHidesTextBehindNearerDepthOnlyWithTheStyleFlag)
{
    IDirect3DDevice9* device = testDevice.Device();
    const struct
    {
        UINT style;
        bool visible;
    } cases[] = {{GlyphBold, true}, {GlyphBold | GlyphDepthTest, false}};
    for (const auto& c : cases)
    {
        // The old font is destroyed first, so two fonts never hold their resources at once.
        font.reset();
        font.reset(new CTextureFont("Arial", 12, c.style));
        ASSERT_EQ(font->BuildAtlas(recorder.get()), S_OK);
        ASSERT_EQ(font->CreateDrawResources(), S_OK);
        // Everything already drawn is nearer than the text's depth of 0.9.
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        // With depth cleared to 0.5, text at 0.9 fails the depth test when the style asks for one;
        // without the flag it is drawn although the caller left ZENABLE on.
        ASSERT_EQ(
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 0.5f, 0),
            S_OK);
        ASSERT_EQ(device->BeginScene(), S_OK);
        // Expected rather than asserted, so that EndScene is reached even if the draw fails.
        EXPECT_EQ(font->DrawString(4.0f, 4.0f, kYellow, "Hidden?", 0), S_OK);
        device->EndScene();
        std::vector<unsigned> pixels;
        ASSERT_EQ(testDevice.ReadBack(pixels), S_OK);
        EXPECT_EQ(CountYellow(pixels) > 0, c.visible) << "style " << c.style;
    }
}

// Pixels that differ from the clear colour, and how many of them are yellow.
struct InkCount
{
    int inside = 0;
    int outside = 0;
    int yellowInside = 0;
};

bool IsYellow(unsigned pixel)
{
    const unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    // The limits accept nearly full coverage only: yellow mixed half and half with the clear
    // colour is about (128, 128, 96) and is not counted.
    return r > 0xC0 && g > 0xC0 && b < 0x40;
}

int CountYellow(const std::vector<unsigned>& pixels)
{
    int count = 0;
    for (unsigned pixel : pixels)
        count += IsYellow(pixel);
    return count;
}

TEST_F(TextDrawing, RendersYellowTextOnlyInsideItsBox)
{
    const char kText[] = "SHADER Parallax Mapping";
    const float x = 8.0f, y = 10.0f;
    IDirect3DDevice9* device = testDevice.Device();
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0),
              S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    EXPECT_EQ(font->DrawString(x, y, kYellow, kText, 0), S_OK);
    device->EndScene();

    std::vector<unsigned> pixels;
    ASSERT_EQ(testDevice.ReadBack(pixels), S_OK);
    testDevice.SaveBackBuffer(PARALLAX_ARTEFACTS_DIR "/TextureFont-SHADER-Parallax-Mapping.png");

    // Measures the pen's advance across the line, without the outer margins of the first and last
    // cells, which hold no ink.
    const float width = MeasureLineAdvance(kText, font->glyphCoords, font->atlasWidth,
                                           font->atlasScale, font->glyphMargin);
    // One pixel of slack for antialiasing at the edges of the box.
    const int left = static_cast<int>(x) - 1, right = static_cast<int>(x + width) + 1;
    // With y = 10 and a line of 18 pixels the rows run from 9 up to but not including 29.
    const int top = static_cast<int>(y) - 1, bottom = static_cast<int>(y + LineHeight()) + 1;
    InkCount ink;
    for (int r = 0; r < static_cast<int>(testDevice.Height()); ++r)
        for (int k = 0; k < static_cast<int>(testDevice.Width()); ++k)
        {
            // Alpha is masked off on both sides of the comparison, so only the colour decides
            // whether a pixel counts as ink.
            const unsigned pixel = pixels[r * testDevice.Width() + k] & 0x00FFFFFF;
            if (pixel == (kClearColour & 0x00FFFFFF))
                continue;
            if (k >= left && k < right && r >= top && r < bottom)
            {
                ++ink.inside;
                ink.yellowInside += IsYellow(pixel);
            }
            else
                ++ink.outside;
        }
    EXPECT_EQ(ink.outside, 0);
    // Guards against an empty picture, which would have no ink outside the box either.
    EXPECT_GT(ink.yellowInside, 150);
    // A text measured far too short would shrink the box, so its width gets a lower bound of its
    // own.
    EXPECT_GT(width, 100.0f);
}
} // namespace
