// The demo's device check, its resource hooks on a real device with the run
// folder's media, missing and broken media, and the keys of a frame.
#include "tests/device/demo/DemoFixture.h"

#include "demo/ClearColor.h"

#include <cmath>
#include <cstring>

namespace
{
template <typename T> ULONG References(T* object)
{
    object->AddRef();
    return object->Release();
}

// ---- ValidateDeviceCaps ------------------------------------------------------

struct CapsCase
{
    DWORD pixelShader;
    DWORD vertexShader;
    DWORD behaviorFlags;
    // True stands for S_OK and false for E_FAIL, the two codes the test below compares against.
    bool accepted;
};

const DWORD kSoftware = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
const DWORD kMixed = D3DCREATE_MIXED_VERTEXPROCESSING;
const DWORD kHardware = D3DCREATE_HARDWARE_VERTEXPROCESSING;
// Pure device is a flag on top of hardware processing, so this value also carries the kHardware
// bit.
const DWORD kPure = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;

// Pixel shader 2.0 is required in every row: with 1.4, even vertex shader 3.0 does not help.
// Vertex shader 1.1 is required too, unless the behavior flags ask for software processing. So ps
// 2.0 with vs 1.0 passes under kSoftware and fails under kMixed and kHardware, which shows that
// mixed processing does not count as software.
const CapsCase kCapsCases[] = {
    {D3DPS_VERSION(2, 0), D3DVS_VERSION(1, 1), kSoftware, true},
    {D3DPS_VERSION(2, 0), D3DVS_VERSION(1, 1), kMixed, true},
    {D3DPS_VERSION(2, 0), D3DVS_VERSION(1, 1), kHardware, true},
    {D3DPS_VERSION(2, 0), D3DVS_VERSION(1, 1), kPure, true},
    {D3DPS_VERSION(3, 0), D3DVS_VERSION(3, 0), kPure, true},
    {D3DPS_VERSION(2, 0), D3DVS_VERSION(1, 0), kSoftware, true},
    {D3DPS_VERSION(2, 0), D3DVS_VERSION(1, 0), kMixed, false},
    {D3DPS_VERSION(2, 0), D3DVS_VERSION(1, 0), kHardware, false},
    {D3DPS_VERSION(2, 0), 0, kPure, false},
    {D3DPS_VERSION(2, 0), 0, kSoftware, true},
    {D3DPS_VERSION(1, 4), D3DVS_VERSION(3, 0), kSoftware, false},
    {D3DPS_VERSION(1, 4), D3DVS_VERSION(3, 0), kHardware, false},
    {D3DPS_VERSION(1, 1), D3DVS_VERSION(1, 1), kPure, false},
    {0, 0, kSoftware, false},
};

TEST(DemoCaps, AcceptsPixelShader2WithVertexShader11OrSoftwareVertexProcessing)
{
    // The check reads just its arguments, so one application without window or device serves all
    // the rows.
    CParallaxApp app;
    for (const CapsCase& test : kCapsCases)
    {
        D3DCAPS9 caps = {};
        caps.PixelShaderVersion = test.pixelShader;
        caps.VertexShaderVersion = test.vertexShader;
        // The expected result is the same for the three formats, D3DFMT_UNKNOWN among them: the
        // back buffer format must have no say in the decision.
        for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_UNKNOWN})
        {
            SCOPED_TRACE(testing::Message()
                         << std::hex << "ps " << test.pixelShader << " vs " << test.vertexShader
                         << " flags " << test.behaviorFlags << " format " << format);
            HRESULT hr = app.ValidateDeviceCaps(&caps, test.behaviorFlags, format);
            EXPECT_EQ(hr, test.accepted ? S_OK : E_FAIL);
        }
    }
    app.ShutdownScene();
}

TEST(DemoConstruction, SetsTheSceneDefaultsAndTheShellsWindow)
{
    CParallaxApp app;
    EXPECT_STREQ(app.caption, "main");
    EXPECT_EQ(app.initialClientWidth, 512u);
    EXPECT_EQ(app.initialClientHeight, 512u);
    EXPECT_TRUE(app.enumerator.wantsDepthBuffer);
    EXPECT_FALSE(app.fullscreenCursor);
    EXPECT_FALSE(app.preferFullscreen);
    EXPECT_EQ(app.shaderIndex, 0);
    EXPECT_EQ(app.showLoading, 1);
    // The angles are radians: -pi/10 is 18 degrees down from zero and pi/2 is a quarter turn. They
    // are compared exactly, so even a differently rounded constant in the constructor fails here.
    EXPECT_EQ(app.pitch, -0.31415927f);
    EXPECT_EQ(app.yaw, 1.5707964f);
    EXPECT_EQ(app.eyeDistance, 5.0f);
    ASSERT_NE(app.teapot, nullptr);
    ASSERT_NE(app.ground, nullptr);
    ASSERT_NE(app.overlayFont, nullptr);
    EXPECT_STREQ(app.teapot->name, "CD3DFile_Mesh");
    EXPECT_STREQ(app.ground->name, "CD3DFile_Mesh");
    EXPECT_STREQ(app.overlayFont->faceName, "Arial");
    EXPECT_EQ(app.overlayFont->pointSize, 12u);
    EXPECT_EQ(app.overlayFont->styleFlags, static_cast<UINT>(GlyphBold));
    // This is the vertex stride that ExpectTangentClone demands of the mesh; a padded or extended
    // struct would no longer match the locked vertex data.
    EXPECT_EQ(sizeof(TangentVertex), 44u);

    EXPECT_EQ(app.ShutdownScene(), S_OK);
    EXPECT_EQ(app.teapot, nullptr);
    EXPECT_EQ(app.ground, nullptr);
    EXPECT_EQ(app.overlayFont, nullptr);
    // The second call finds the three pointers already null and must still succeed, because a
    // scene can be shut down explicitly before its application is destroyed.
    EXPECT_EQ(app.ShutdownScene(), S_OK);
}

// ---- resource hooks ----------------------------------------------------------

using DemoResources = DemoTest;

// Checks that a draw mesh has the layout of TangentVertex and usable vectors in it. A failed
// ASSERT leaves just this helper, so the calling test carries on after it.
void ExpectTangentClone(ID3DXMesh* mesh)
{
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 44u);
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    ASSERT_HRESULT_SUCCEEDED(mesh->GetDeclaration(declaration));
    // D3DXGetDeclLength leaves the closing D3DDECL_END entry out of its count. The comparison
    // after it therefore covers five elements, the four real ones and the end marker.
    EXPECT_EQ(D3DXGetDeclLength(declaration), 4u);
    EXPECT_EQ(std::memcmp(declaration, kTangentVertexDeclaration, 5 * sizeof(D3DVERTEXELEMENT9)),
              0);

    // Normals and tangents are filled: unit length and perpendicular.
    TangentVertex* vertices = nullptr;
    ASSERT_HRESULT_SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&vertices));
    const DWORD count = mesh->GetNumVertices();
    // Bad vertices are counted and reported once at the end, so a mesh without tangents gives one
    // failure instead of one for each vertex.
    int bad = 0;
    for (DWORD i = 0; i < count; ++i)
    {
        const TangentVertex& v = vertices[i];
        // A zero vector, which is what an unfilled normal or tangent would be, has length 0 and
        // misses the unit length by 1, far beyond the tolerance of 0.01. The dot product of two
        // unit vectors is the cosine of their angle, so 0.01 allows about half a degree off the
        // right angle.
        if (std::fabs(D3DXVec3Length(&v.normal) - 1.0f) > 0.01f ||
            std::fabs(D3DXVec3Length(&v.tangent) - 1.0f) > 0.01f ||
            std::fabs(D3DXVec3Dot(&v.normal, &v.tangent)) > 0.01f)
            ++bad;
    }
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(bad, 0) << "of " << count << " vertices";
}

// Creation makes what lasts as long as the device: textures, declaration, effect, source meshes
// and the font's atlas. Restoring then makes the draw meshes and the font's vertex buffer, which
// is why these are checked after the second call.
TEST_F(DemoResources, CreateAndRestoreMakeEveryResourceOfTheScene)
{
    UseRunFolder();
    AttachApp();
    ASSERT_EQ(app->CreateDeviceResources(), S_OK);
    EXPECT_NE(app->heightTexture, nullptr);
    EXPECT_NE(app->normalTexture, nullptr);
    EXPECT_NE(app->tangentDeclaration, nullptr);
    ASSERT_NE(app->effect, nullptr);
    for (D3DXHANDLE handle :
         {app->techniqueHandle, app->wvpHandle, app->lightDirHandle, app->colorHandle,
          app->eyePosHandle, app->decalHandle, app->heightMapHandle, app->normalMapHandle})
        EXPECT_NE(handle, nullptr);
    EXPECT_NE(app->teapot->SourceMesh(), nullptr);
    EXPECT_GT(app->teapot->materialCount, 1u);
    EXPECT_NE(app->ground->SourceMesh(), nullptr);
    EXPECT_NE(app->overlayFont->atlasTexture, nullptr);
    EXPECT_TRUE(recordedBoxes.empty());

    D3DSURFACE_DESC level = {};
    app->heightTexture->GetLevelDesc(0, &level);
    // Direct3D 9 keeps managed textures across a Reset, so the height map need not be loaded again
    // when the device is reset.
    EXPECT_EQ(level.Pool, D3DPOOL_MANAGED);
    EXPECT_GT(app->heightTexture->GetLevelCount(), 1u);

    ASSERT_EQ(app->RestoreDeviceResources(), S_OK);
    ExpectTangentClone(app->teapot->drawMesh);
    EXPECT_NE(app->ground->drawMesh, nullptr);
    EXPECT_NE(app->overlayFont->vertexBuffer, nullptr);
    // 512 by 512: aspect ratio 1.
    EXPECT_FLOAT_EQ(app->projectionMatrix._11, app->projectionMatrix._22);
    // Lighting is on and addressing wraps by default in Direct3D 9, so reading FALSE and CLAMP
    // proves that the restore step set them. A Reset returns both to their defaults, so they
    // belong to that step and not to creation.
    DWORD state = 0;
    testDevice.Device()->GetRenderState(D3DRS_LIGHTING, &state);
    EXPECT_EQ(state, static_cast<DWORD>(FALSE));
    testDevice.Device()->GetSamplerState(0, D3DSAMP_ADDRESSU, &state);
    EXPECT_EQ(state, static_cast<DWORD>(D3DTADDRESS_CLAMP));
}

TEST_F(DemoResources, ResetKeepsTheMediaAndMakesTheDrawResourcesAnew)
{
    UseRunFolder();
    AttachApp();
    CreateAndRestore();
    // These pointers are kept without a reference of their own. They serve for comparison after
    // the reset, where the same address shows that nothing was loaded again.
    IDirect3DTexture9* height = app->heightTexture;
    ID3DXEffect* effect = app->effect;
    ID3DXMesh* teapotSource = app->teapot->SourceMesh();

    ASSERT_EQ(app->InvalidateDeviceResources(), S_OK);
    EXPECT_EQ(app->teapot->drawMesh, nullptr);
    EXPECT_EQ(app->ground->drawMesh, nullptr);
    EXPECT_EQ(app->overlayFont->vertexBuffer, nullptr);
    // Reset fails while any default-pool resource is alive.
    ASSERT_HRESULT_SUCCEEDED(testDevice.Reset());

    ASSERT_EQ(app->RestoreDeviceResources(), S_OK);
    EXPECT_EQ(app->heightTexture, height);
    EXPECT_EQ(app->effect, effect);
    EXPECT_EQ(app->teapot->SourceMesh(), teapotSource);
    ExpectTangentClone(app->teapot->drawMesh);
    EXPECT_NE(app->ground->drawMesh, nullptr);
    EXPECT_NE(app->overlayFont->vertexBuffer, nullptr);
    // A frame after the reset still shows the teapot over the sky.
    std::vector<unsigned> pixels = RenderOnce();
    // The pixel at column 256, row 220 lies on the teapot. The tests without a working effect read
    // the same place and expect the sky there. The mask drops the alpha byte of the clear colour.
    EXPECT_NE(Pixel(pixels, kSize / 2, 220), (kClearColor & 0x00FFFFFFu));
}

TEST_F(DemoResources, DestroyReleasesEveryReferenceAndIsSafeTwice)
{
    UseRunFolder();
    // The baseline is taken before the application is attached, so whatever it still holds at the
    // end shows up as a difference.
    const ULONG before = DeviceReferences();
    AttachApp();
    CreateAndRestore();
    RenderOnce();
    // Shows that the count does react to the scene's resources; without this the equality further
    // down could hold for no reason.
    EXPECT_GT(DeviceReferences(), before);

    EXPECT_EQ(app->InvalidateDeviceResources(), S_OK);
    EXPECT_EQ(app->DestroyDeviceResources(), S_OK);
    EXPECT_EQ(app->effect, nullptr);
    EXPECT_EQ(app->tangentDeclaration, nullptr);
    EXPECT_EQ(app->normalTexture, nullptr);
    EXPECT_EQ(app->heightTexture, nullptr);
    EXPECT_EQ(app->teapot->SourceMesh(), nullptr);
    EXPECT_EQ(app->ground->SourceMesh(), nullptr);
    EXPECT_EQ(app->overlayFont->atlasTexture, nullptr);
    EXPECT_EQ(DeviceReferences(), before);

    // A second round must find null pointers. A pointer left set after its release would be
    // released again, which could push the count below the baseline.
    EXPECT_EQ(app->InvalidateDeviceResources(), S_OK);
    EXPECT_EQ(app->DestroyDeviceResources(), S_OK);
    EXPECT_EQ(DeviceReferences(), before);
}

TEST_F(DemoResources, WithoutHeightMapCreationFailsWithTheLoadersCodeAtTheFirstStep)
{
    UseCopyOfRunFolder("height.bmp");
    // The loader is asked directly for its failure code, so the test needs no fixed value and
    // still proves that creation hands the code on unchanged.
    IDirect3DTexture9* texture = nullptr;
    const HRESULT loaderCode =
        D3DXCreateTextureFromFileA(testDevice.Device(), "height.bmp", &texture);
    ASSERT_TRUE(FAILED(loaderCode));
    // Taken after the direct loader call, so that call cannot disturb the comparison.
    const ULONG before = DeviceReferences();
    AttachApp();

    EXPECT_EQ(app->CreateDeviceResources(), loaderCode)
        << std::hex << "loader code 0x" << static_cast<unsigned>(loaderCode);
    // The height map is the first thing created, so its failure leaves everything else null and no
    // reference on the device. No box appears either: the caller learns of it from the returned
    // code.
    EXPECT_EQ(app->heightTexture, nullptr);
    EXPECT_EQ(app->normalTexture, nullptr);
    EXPECT_EQ(app->tangentDeclaration, nullptr);
    EXPECT_EQ(app->teapot->SourceMesh(), nullptr);
    EXPECT_EQ(app->ground->SourceMesh(), nullptr);
    EXPECT_EQ(app->effect, nullptr);
    EXPECT_EQ(app->overlayFont->atlasTexture, nullptr);
    EXPECT_TRUE(recordedBoxes.empty());
    EXPECT_EQ(DeviceReferences(), before);
    EXPECT_EQ(app->DestroyDeviceResources(), S_OK);
}

TEST_F(DemoResources, WithoutTeapotCreationFailsAfterTheTexturesAndDestroyReleasesThem)
{
    UseCopyOfRunFolder("t-pot.x");
    const ULONG before = DeviceReferences();
    AttachApp();

    // The order of creation shows here: both textures and the declaration exist before the teapot
    // is loaded, while the ground and the effect come after it. The failed creation keeps what it
    // had made, and the destroy call has to release it.
    EXPECT_EQ(app->CreateDeviceResources(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(app->heightTexture, nullptr);
    EXPECT_NE(app->normalTexture, nullptr);
    EXPECT_NE(app->tangentDeclaration, nullptr);
    EXPECT_EQ(app->ground->SourceMesh(), nullptr);
    EXPECT_EQ(app->effect, nullptr);
    EXPECT_EQ(app->DestroyDeviceResources(), S_OK);
    EXPECT_EQ(DeviceReferences(), before);
}

// No device can find a missing file: start-up ends with the missing-media
// message alone, without first offering the reference rasterizer.
TEST_F(DemoResources, WithoutTeapotStartUpShowsMissingMediaWithoutFallback)
{
    UseCopyOfRunFolder("t-pot.x");
    {
        // Runs the whole start-up on its own window and device instead of the fixture's. The inner
        // scope destroys the program before the recorded boxes are examined.
        CParallaxApp program;
        EXPECT_EQ(program.Create(GetModuleHandleA(nullptr)),
                  HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(program.renderDevice, nullptr);
        EXPECT_EQ(program.mainWindow, nullptr);
    }
    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text,
              "Could not load required media.\n\nThis sample will now exit.");
    EXPECT_EQ(recordedBoxes[0].type, static_cast<UINT>(MB_ICONERROR));
    // The close sequence posted the end of the loop; no later test may see it.
    MSG message;
    // With no window given, PeekMessageA also returns WM_QUIT, which belongs to no window.
    // PM_REMOVE takes it off the queue; it is dropped here while other messages are dispatched
    // normally.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message != WM_QUIT)
            DispatchMessageA(&message);
}

TEST_F(DemoResources, BrokenEffectShowsOneErrorBoxAndTheSceneGoesOnWithoutTeapot)
{
    // The second argument supplies the text for the effect file, so the file is found and it is
    // the compilation that fails.
    UseCopyOfRunFolder("hlsl.fx", "technique TShader { pass P0 { VertexShader = nonsense; } }\n");
    AttachApp();
    CreateAndRestore();
    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].title, "ERROR");
    EXPECT_EQ(recordedBoxes[0].owner, nullptr);
    EXPECT_EQ(recordedBoxes[0].type, static_cast<UINT>(MB_OK));
    // The wording comes from the effect compiler and can differ between its versions, so the test
    // asks for some text and prints it.
    EXPECT_FALSE(recordedBoxes[0].text.empty());
    std::printf("effect compiler text: %s\n", recordedBoxes[0].text.c_str());
    // A broken effect does not end creation: the font and the teapot's draw mesh are still made,
    // and just the effect stays null.
    EXPECT_EQ(app->effect, nullptr);
    EXPECT_NE(app->overlayFont->atlasTexture, nullptr);
    ExpectTangentClone(app->teapot->drawMesh);

    // Sky where the teapot's lid would stand, the ground below, the text.
    std::vector<unsigned> pixels = RenderOnce();
    EXPECT_EQ(Pixel(pixels, kSize / 2, 220), (kClearColor & 0x00FFFFFFu));
    EXPECT_NE(Pixel(pixels, kSize / 2, 400), (kClearColor & 0x00FFFFFFu));
    EXPECT_GT(YellowInRows(pixels, 492, 512), 0);
    // Still the one box from creation: drawing a frame without the effect must not report the
    // error again.
    EXPECT_EQ(recordedBoxes.size(), 1u);
}

TEST_F(DemoResources, MissingEffectNamesTheFileInTheErrorBox)
{
    UseCopyOfRunFolder("hlsl.fx");
    AttachApp();
    CreateAndRestore();
    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].title, "ERROR");
    // Only the quoted file name is looked for, since the rest of the sentence is not the point of
    // this test.
    EXPECT_NE(recordedBoxes[0].text.find("\"hlsl.fx\""), std::string::npos)
        << recordedBoxes[0].text;
    EXPECT_EQ(app->effect, nullptr);
    std::vector<unsigned> pixels = RenderOnce();
    EXPECT_EQ(Pixel(pixels, kSize / 2, 220), (kClearColor & 0x00FFFFFFu));
}

// ---- keys --------------------------------------------------------------------

using DemoKeys = DemoTest;

struct KeyCase
{
    // Virtual key codes that are down during the frame; an empty list is a frame without input.
    // The three steps are the changes expected from that one frame.
    std::vector<int> held;
    float yawStep;
    float pitchStep;
    float distanceStep;
};

TEST_F(DemoKeys, HeldKeysTurnAndMoveByTheDeltaAndOppositeKeysCancel)
{
    const float delta = 0.25f;
    const KeyCase cases[] = {
        {{VK_LEFT}, delta, 0, 0},
        {{VK_RIGHT}, -delta, 0, 0},
        {{VK_LEFT, VK_RIGHT}, 0, 0, 0},
        {{VK_UP}, 0, delta, 0},
        {{VK_DOWN}, 0, -delta, 0},
        {{VK_UP, VK_DOWN}, 0, 0, 0},
        {{'Z'}, 0, 0, delta},
        {{'X'}, 0, 0, -delta},
        {{'Z', 'X'}, 0, 0, 0},
        {{VK_LEFT, VK_UP, 'X'}, delta, delta, -delta},
        {{}, 0, 0, 0},
    };
    // No device resources are created: updating a frame needs just the keys and the time step.
    AttachApp();
    app->running = true;
    for (const KeyCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "keys held: " << test.held.size() << " first "
                                        << (test.held.empty() ? 0 : test.held[0]));
        // Keys of the previous case would otherwise stay down and add to this one.
        scriptedKeys.clear();
        // The high bit alone means the key is down now, which is all that turning and moving need.
        for (int key : test.held)
            scriptedKeys[key] = static_cast<SHORT>(0x8000);
        // The application is shared by all cases and its values add up, so each case measures from
        // where the last one ended. From the start, Left for 0.25 takes the yaw from 1.5707964 to
        // 1.8207964, and the Right case brings it back.
        const float yaw = app->yaw, pitch = app->pitch, distance = app->eyeDistance;
        app->frameDelta = delta;
        EXPECT_EQ(app->UpdateFrame(), S_OK);
        EXPECT_FLOAT_EQ(app->yaw, yaw + test.yawStep);
        EXPECT_FLOAT_EQ(app->pitch, pitch + test.pitchStep);
        EXPECT_FLOAT_EQ(app->eyeDistance, distance + test.distanceStep);
        // The eye stays on the z axis at minus its distance: 5.25 after the 'Z' case gives (0, 0,
        // -5.25, 1).
        EXPECT_EQ(app->eyePosition, D3DXVECTOR4(0, 0, -app->eyeDistance, 1));
        EXPECT_EQ(app->shaderIndex, 0);
    }
}

TEST_F(DemoKeys, SpaceSwitchesThePassOncePerPress)
{
    AttachApp();
    app->running = true;
    // As GetAsyncKeyState reports it: the high bit says the key is down, the low bit that it was
    // pressed since the last poll.
    const SHORT pressed = static_cast<SHORT>(0x8001);
    const SHORT held = static_cast<SHORT>(0x8000);
    // A flip needs both bits at once. Held frames (0x8000) leave the index alone, or it would
    // change on every frame, and so does the low bit by itself. The first row runs 1, 1, 1, 1, 1;
    // the next press gives 0, and the last one 1 again.
    const struct
    {
        SHORT state;
        int shaderIndex;
    } frames[] = {
        {pressed, 1}, {held, 1}, {held, 1},    {0, 1}, {1, 1}, // a tap between polls
        {pressed, 0}, {held, 0}, {pressed, 1},
    };
    for (const auto& frame : frames)
    {
        scriptedKeys[VK_SPACE] = frame.state;
        app->UpdateFrame();
        EXPECT_EQ(app->shaderIndex, frame.shaderIndex) << std::hex << frame.state;
    }
}

TEST_F(DemoKeys, NoKeyIsPolledWhileTheApplicationIsPaused)
{
    AttachApp();
    app->running = false;
    for (int key : {VK_LEFT, VK_UP, int('Z')})
        scriptedKeys[key] = static_cast<SHORT>(0x8000);
    scriptedKeys[VK_SPACE] = static_cast<SHORT>(0x8001);
    // A whole unit of time, so a single key that was read after all would change the yaw visibly.
    app->frameDelta = 1.0f;
    const float yaw = app->yaw;
    app->UpdateFrame();
    EXPECT_TRUE(polledKeys.empty());
    EXPECT_EQ(app->yaw, yaw);
    EXPECT_EQ(app->shaderIndex, 0);

    app->running = true;
    KeyState state = {};
    EXPECT_EQ(app->ReadKeys(&state), &state);
    // The comparison fixes the order of the polls as well as the set of keys, so a key added to
    // ReadKeys has to be added here.
    EXPECT_EQ(polledKeys,
              (std::vector<int>{VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, 'Z', 'X', VK_SPACE}));
    EXPECT_EQ(state.up, 1);
    EXPECT_EQ(state.left, 1);
    EXPECT_EQ(state.keyZ, 1);
    EXPECT_EQ(state.space, 1);
    EXPECT_EQ(state.down + state.right + state.keyX, 0);
}

TEST_F(DemoKeys, TheEyeGoesThroughTheOriginWithoutClamping)
{
    AttachApp();
    app->running = true;
    scriptedKeys['X'] = static_cast<SHORT>(0x8000);
    // Six units of time with 'X' held take the distance from 5 to -1. The eye's z is the negated
    // distance, so it ends at +1, on the other side of the origin.
    app->frameDelta = 6.0f;
    app->UpdateFrame();
    EXPECT_FLOAT_EQ(app->eyeDistance, -1.0f);
    EXPECT_FLOAT_EQ(app->eyePosition.z, 1.0f);
}
} // namespace

#include "demo/TraceError.h"

namespace
{
TEST(DemoTrace, LineNamesFileLineMessageAndCode)
{
    char line[kTraceLineSize];
    ASSERT_EQ(FormatTraceLine(line, kTraceLineSize, "main.cpp", 141, E_OUTOFMEMORY, "Load Texture"),
              S_OK);
    EXPECT_STREQ(line, "main.cpp(141): Load Texture (hr=E_OUTOFMEMORY (0x8007000e))\n");

    // TraceError gives back the code it was passed, so a caller can report and return in one
    // statement.
    EXPECT_EQ(TraceError("main.cpp", 7, D3DERR_INVALIDCALL, "Load Object", FALSE),
              D3DERR_INVALIDCALL);
}

TEST(DemoTrace, LongMessageIsCutAndBadBuffersAreRefused)
{
    char small[24];
    // Cutting the message counts as success. The prefix "main.cpp(1): " takes 13 of the 23 usable
    // characters, which leaves ten for the message and the last byte for the terminator.
    ASSERT_EQ(FormatTraceLine(small, sizeof(small), "main.cpp", 1, E_FAIL,
                              "a message far longer than the buffer"),
              S_OK);
    EXPECT_EQ(std::strlen(small), sizeof(small) - 1);
    // A null buffer and a size of zero are refused alike, since neither has room even for the
    // terminator.
    EXPECT_EQ(FormatTraceLine(nullptr, 10, "f", 1, E_FAIL, "m"), E_INVALIDARG);
    EXPECT_EQ(FormatTraceLine(small, 0, "f", 1, E_FAIL, "m"), E_INVALIDARG);
}
} // namespace
