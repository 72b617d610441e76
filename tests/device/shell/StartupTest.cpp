// Start-up of the application shell against a scripted Direct3D object: the
// order of the hooks, the fallback to the reference device, and the failures
// that end the program with one message.
#include "tests/device/shell/ShellHarness.h"

#include "shell/ErrorMessages.h"

namespace
{
using Log = std::vector<std::string>;

// Each tail is appended to an error's own text and the sum is compared with the whole box text, so
// every line break counts. The fallback tail goes with a warning box, after which start-up goes
// on, and the exit tail with an error box.
const char kFallback[] = "\n\nSwitching to the reference rasterizer,\na software device that "
                         "implements the entire\nDirect3D feature set, but runs very slowly.";
const char kExit[] = "\n\nThis sample will now exit.";

using Startup = ShellTest;

// Passing false to MakeAndCreate keeps the start-up events in the log. Without the argument the
// log starts afresh after creation, which is why the shutdown test below sees the closing hooks
// alone.
TEST_F(Startup, OpensTheDeviceBetweenInitSceneAndUnpausing)
{
    ASSERT_EQ(MakeAndCreate(false), S_OK);
    // The comparison covers the whole list, so an extra, missing or swapped hook fails it.
    // ValidateDeviceCaps does not appear here although it is logged, because Events() leaves it
    // out.
    EXPECT_EQ(Events(), (Log{"InitScene", "PrepareWindowForModeChange", "CreateDevice(HAL)",
                             "CreateDeviceResources", "RestoreDeviceResources", "Pause(false)"}));
    EXPECT_TRUE(recordedBoxes.empty());
    EXPECT_TRUE(app->running);
    // The closing Pause(false) has to balance the pause in force during start-up. A depth above
    // zero would mean a shell that stays paused.
    EXPECT_EQ(CurrentPauseDepth(), 0);
    EXPECT_TRUE(app->resourcesMade);
    EXPECT_TRUE(app->resourcesLive);
    EXPECT_EQ(app->renderDevice, &halDevice);
    EXPECT_EQ(app->focusWindow, app->mainWindow);
}

TEST_F(Startup, AsksTheApplicationAboutEveryCandidateBeforeTheWindowExists)
{
    ASSERT_EQ(MakeAndCreate(false), S_OK);
    // An assertion rather than an expectation, because front() on an empty vector is undefined.
    ASSERT_FALSE(log.empty());
    // Reads the raw log instead of Events(), which drops this entry. Being first puts it ahead of
    // InitScene and of every window hook.
    EXPECT_EQ(log.front(), "ValidateDeviceCaps");
}

TEST_F(Startup, MakesTheWindowWithClientSizeAndMenu)
{
    // The application is made separately so that its fields can be set before creation reads them.
    // The later MakeAndCreate goes on with this same object.
    MakeApp();
    app->initialClientWidth = 320;
    app->initialClientHeight = 200;
    app->caption = "shell test";
    ASSERT_EQ(MakeAndCreate(), S_OK);

    RECT client = {};
    GetClientRect(app->mainWindow, &client);
    // The requested size is that of the client area. Frame, caption and menu bar come on top, so
    // the outer window is larger than 320 by 200.
    EXPECT_EQ(client.right - client.left, 320);
    EXPECT_EQ(client.bottom - client.top, 200);
    char title[64] = "";
    GetWindowTextA(app->mainWindow, title, sizeof(title));
    EXPECT_STREQ(title, "shell test");
    char className[64] = "";
    GetClassNameA(app->mainWindow, className, sizeof(className));
    EXPECT_STREQ(className, "D3D Window");
    EXPECT_NE(GetMenu(app->mainWindow), nullptr);
}

TEST_F(Startup, FillsWindowedPresentParametersFromTheClientArea)
{
    MakeApp();
    // Must be set before creation, since the depth format is picked while the settings are chosen.
    app->enumerator.wantsDepthBuffer = true;
    ASSERT_EQ(MakeAndCreate(), S_OK);

    // Stops the test before element 0 is read if no device was requested.
    ASSERT_EQ(direct3d->createDeviceCalls.size(), 1u);
    const FakeCreateDeviceCall& call = direct3d->createDeviceCalls[0];
    const D3DPRESENT_PARAMETERS& params = call.presentParams;
    EXPECT_EQ(call.focusWindow, app->mainWindow);
    EXPECT_EQ(call.deviceType, D3DDEVTYPE_HAL);
    // 400 by 300 is the client size in use when a test sets none. The back buffer has to match it,
    // or a windowed Present would stretch the image.
    EXPECT_EQ(params.BackBufferWidth, 400u);
    EXPECT_EQ(params.BackBufferHeight, 300u);
    EXPECT_EQ(params.BackBufferFormat, app->chosenSettings.CurrentBackBufferFormat());
    EXPECT_EQ(params.BackBufferCount, 1u);
    EXPECT_EQ(params.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(params.hDeviceWindow, app->mainWindow);
    EXPECT_TRUE(params.Windowed);
    EXPECT_TRUE(params.EnableAutoDepthStencil);
    EXPECT_EQ(params.AutoDepthStencilFormat, app->chosenSettings.CurrentDepthStencil());
    EXPECT_NE(params.AutoDepthStencilFormat, D3DFMT_UNKNOWN);
    // The discard flag goes together with the automatic depth buffer. The next test shows the
    // other case, where no depth buffer means flags of 0.
    EXPECT_EQ(params.Flags, static_cast<DWORD>(D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL));
    // Direct3D 9 requires a refresh rate of 0 for a windowed device.
    EXPECT_EQ(params.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(params.PresentationInterval, app->chosenSettings.CurrentPresentInterval());
    EXPECT_EQ(call.behaviorFlags, BehaviorFlagsFor(app->chosenSettings.CurrentVertexProcessing()));

    // The back buffer the device reports is what the shell describes.
    EXPECT_EQ(app->backBufferInfo.Width, 400u);
    EXPECT_EQ(app->backBufferInfo.Height, 300u);
    EXPECT_EQ(app->backBufferInfo.Format, params.BackBufferFormat);
}

TEST_F(Startup, WithoutDepthBufferAsksForNone)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    const D3DPRESENT_PARAMETERS& params = direct3d->createDeviceCalls.at(0).presentParams;
    EXPECT_FALSE(params.EnableAutoDepthStencil);
    EXPECT_EQ(params.Flags, 0u);
}

TEST_F(Startup, HalCreationFailureFallsBackToWindowedReferenceWithMessage)
{
    // Only the HAL type is made to fail, so the second attempt, on REF, succeeds and MakeAndCreate
    // still returns S_OK.
    createFailures[D3DDEVTYPE_HAL] = D3DERR_NOTAVAILABLE;
    ASSERT_EQ(MakeAndCreate(false), S_OK);

    // PrepareWindowForModeChange runs three times: before the HAL attempt, between its failure and
    // the message, and before the REF attempt. InitScene runs once, as the fallback repeats the
    // device steps but not the scene set-up.
    EXPECT_EQ(Events(), (Log{"InitScene", "PrepareWindowForModeChange", "CreateDevice(HAL)",
                             "PrepareWindowForModeChange", "MessageBox",
                             "PrepareWindowForModeChange", "CreateDevice(REF)",
                             "CreateDeviceResources", "RestoreDeviceResources", "Pause(false)"}));
    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, TextWith(D3DERR_NOTAVAILABLE, kFallback));
    EXPECT_EQ(recordedBoxes[0].type, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(recordedBoxes[0].owner, nullptr);
    EXPECT_EQ(recordedBoxes[0].title, app->caption);
    EXPECT_EQ(app->renderDevice, &refDevice);
    EXPECT_TRUE(app->inWindow);
    EXPECT_TRUE(app->chosenSettings.windowed);
    EXPECT_EQ(app->chosenSettings.CurrentDeviceType(), D3DDEVTYPE_REF);
    // Compares the first three characters, which leaves the rest of the label free to vary.
    EXPECT_EQ(std::string(app->deviceLabel).substr(0, 3), "REF");
    EXPECT_TRUE(app->running);
}

TEST_F(Startup, FailedRestoreOnHalUndoesItsHooksBeforeFallingBack)
{
    MakeApp();
    // The last argument limits the failure to one call. The HAL restore fails, and the same hook
    // then succeeds on REF.
    app->FailHook("RestoreDeviceResources", E_OUTOFMEMORY, 1);
    ASSERT_EQ(MakeAndCreate(false), S_OK);

    // A failed restore is undone by both hooks, Invalidate and then Destroy, before the window is
    // prepared again and the message appears. REF then starts from CreateDeviceResources with
    // nothing left over from HAL.
    EXPECT_EQ(Events(),
              (Log{"InitScene", "PrepareWindowForModeChange", "CreateDevice(HAL)",
                   "CreateDeviceResources", "RestoreDeviceResources", "InvalidateDeviceResources",
                   "DestroyDeviceResources", "PrepareWindowForModeChange", "MessageBox",
                   "PrepareWindowForModeChange", "CreateDevice(REF)", "CreateDeviceResources",
                   "RestoreDeviceResources", "Pause(false)"}));
    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, std::string("Not enough memory.") + kFallback);
    // A count of 0 shows that the shell gave up its last reference to the HAL device and did not
    // merely overwrite the pointer.
    EXPECT_EQ(halDevice.ReferenceCount(), 0u);
    EXPECT_EQ(app->renderDevice, &refDevice);
}

TEST_F(Startup, FailedCreateOnHalIsUndoneAtOnce)
{
    MakeApp();
    app->FailHook("CreateDeviceResources", E_FAIL, 1);
    ASSERT_EQ(MakeAndCreate(false), S_OK);
    // InvalidateDeviceResources is in the filter so that its absence is checked. Restore never ran
    // on HAL, so only DestroyDeviceResources undoes the failed create.
    EXPECT_EQ(
        Only({"CreateDevice(HAL)", "CreateDevice(REF)", "CreateDeviceResources",
              "RestoreDeviceResources", "InvalidateDeviceResources", "DestroyDeviceResources"}),
        (Log{"CreateDevice(HAL)", "CreateDeviceResources", "DestroyDeviceResources",
             "CreateDevice(REF)", "CreateDeviceResources", "RestoreDeviceResources"}));
    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, TextWith(E_FAIL, kFallback));
}

class StartupMissingMedia : public ShellTest, public testing::WithParamInterface<HRESULT>
{
};

TEST_P(StartupMissingMedia, DoesNotFallBackAndEndsWithOneFatalMessage)
{
    MakeApp();
    // Without a call limit the hook would fail on REF as well, so a fallback would show up as a
    // second CreateDevice call.
    app->FailHook("CreateDeviceResources", GetParam());
    const HRESULT hr = MakeAndCreate(false);
    EXPECT_EQ(hr, GetParam());

    EXPECT_EQ(direct3d->createDeviceCalls.size(), 1u);
    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, std::string(ErrorMessageText(GetParam())) + kExit);
    // With a start position of 0, rfind can match only at index 0, so this is a prefix test. It
    // pins the wording that all four codes share.
    EXPECT_EQ(recordedBoxes[0].text.rfind("Could not load required media.", 0), 0u);
    EXPECT_EQ(recordedBoxes[0].type, static_cast<UINT>(MB_ICONERROR));
    // The fatal message ran the whole close sequence.
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->renderDevice, nullptr);
    EXPECT_EQ(app->direct3d, nullptr);
    // Destroy runs although create failed, and ShutdownScene follows it. Each appears exactly
    // once, so the close sequence does not repeat the clean-up.
    EXPECT_EQ(Only({"DestroyDeviceResources", "ShutdownScene"}),
              (Log{"DestroyDeviceResources", "ShutdownScene"}));
    EXPECT_TRUE(FatalMessageShown());
}

INSTANTIATE_TEST_SUITE_P(Codes, StartupMissingMedia,
                         testing::Values(APP_E_MEDIA_MISSING, static_cast<HRESULT>(0x80070002),
                                         APP_E_MESH_MALFORMED, APP_E_MESH_DAMAGED),
                         [](const testing::TestParamInfo<HRESULT>& info)
                         {
                             // GoogleTest needs a unique name for each parameter. The last return
                             // names every code not tested before it "FileNotFound", so a code
                             // added to the list needs its own branch here.
                             if (info.param == APP_E_MEDIA_MISSING)
                                 return "MediaMissing";
                             if (info.param == APP_E_MESH_MALFORMED)
                                 return "MeshMalformed";
                             return info.param == APP_E_MESH_DAMAGED ? "MeshDamaged"
                                                                     : "FileNotFound";
                         });

TEST_F(Startup, ReferenceFailureAfterFallbackIsFatal)
{
    createFailures[D3DDEVTYPE_HAL] = D3DERR_NOTAVAILABLE;
    createFailures[D3DDEVTYPE_REF] = E_OUTOFMEMORY;
    EXPECT_EQ(MakeAndCreate(false), E_OUTOFMEMORY);

    // The first box is the fallback warning for the HAL error, the second the fatal message for
    // the REF error. MakeAndCreate returns the second error, not the first.
    ASSERT_EQ(recordedBoxes.size(), 2u);
    EXPECT_EQ(recordedBoxes[0].text, TextWith(D3DERR_NOTAVAILABLE, kFallback));
    EXPECT_EQ(recordedBoxes[1].text, std::string("Not enough memory.") + kExit);
    EXPECT_EQ(direct3d->createDeviceCalls.size(), 2u);
    EXPECT_EQ(app->mainWindow, nullptr);
    // ShutdownScene still runs once, even though no device was ever created.
    EXPECT_EQ(Only({"ShutdownScene"}).size(), 1u);
}

TEST_F(Startup, NoUsableDeviceEndsWithOneFatalMessage)
{
    // With no adapters there is no candidate to choose. Start-up stops before InitScene, so
    // neither the scene nor a device is begun.
    direct3d->adapters.clear();
    EXPECT_EQ(MakeAndCreate(false), APP_E_NO_USABLE_DEVICE);

    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text,
              std::string("Could not find any compatible Direct3D\ndevices.") + kExit);
    EXPECT_EQ(recordedBoxes[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(direct3d->createDeviceCalls.empty());
    EXPECT_EQ(Only({"InitScene"}).size(), 0u);
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->direct3d, nullptr);
}

TEST_F(Startup, MissingDirect3DEndsWithOneFatalMessageAndNoWindow)
{
    createReturnsNull = true;
    EXPECT_EQ(MakeAndCreate(false), APP_E_DIRECT3D_UNAVAILABLE);

    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, TextWith(APP_E_DIRECT3D_UNAVAILABLE, kExit));
    EXPECT_EQ(recordedBoxes[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(app->mainWindow, nullptr);
    // The message is the only event: no hook of the application runs when the Direct3D object
    // cannot be had.
    EXPECT_EQ(Events(), (Log{"MessageBox"}));
}

TEST_F(Startup, NullReferenceDeviceIsOnlyANotice)
{
    // The bit is set on the HAL caps because HAL is the device that start-up picks by default.
    direct3d->Adapter(0).hal.caps.PrimitiveMiscCaps |= D3DPMISCCAPS_NULLREFERENCE;
    ASSERT_EQ(MakeAndCreate(false), S_OK);

    ASSERT_EQ(recordedBoxes.size(), 1u);
    // The text carries neither tail, since the shell neither switches device nor exits.
    EXPECT_EQ(recordedBoxes[0].text, ErrorMessageText(APP_E_REFERENCE_RENDERS_NOTHING));
    EXPECT_EQ(recordedBoxes[0].type, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_NE(app->mainWindow, nullptr);
    EXPECT_TRUE(app->running);
    EXPECT_FALSE(FatalMessageShown());
}

TEST_F(Startup, FailedInitSceneEndsWithItsMessage)
{
    MakeApp();
    app->FailHook("InitScene", APP_E_ACCELERATOR_LACKS_FEATURES);
    EXPECT_EQ(MakeAndCreate(false), APP_E_ACCELERATOR_LACKS_FEATURES);
    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, TextWith(APP_E_ACCELERATOR_LACKS_FEATURES, kExit));
    // InitScene comes before device creation, so its failure leaves no CreateDevice call and no
    // fallback.
    EXPECT_TRUE(direct3d->createDeviceCalls.empty());
    EXPECT_EQ(app->mainWindow, nullptr);
}

TEST_F(Startup, ShutdownReleasesEverythingInOrder)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // SendMessage returns only after the window procedure has handled the message, so the results
    // can be checked at once.
    SendMessageA(app->mainWindow, WM_CLOSE, 0, 0);
    // Release mirrors creation: Invalidate undoes Restore, Destroy undoes Create, and the scene
    // goes last.
    EXPECT_EQ(Events(),
              (Log{"InvalidateDeviceResources", "DestroyDeviceResources", "ShutdownScene"}));
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->renderDevice, nullptr);
    EXPECT_EQ(app->direct3d, nullptr);
    EXPECT_EQ(halDevice.ReferenceCount(), 0u);
    // The one reference left is the test's own; the shell has returned its share.
    EXPECT_EQ(direct3d->ReferenceCount(), 1u);
    EXPECT_TRUE(recordedBoxes.empty());
    MSG quit = {};
    // Closing must post WM_QUIT so that a message loop ends, here with exit code 0. Removing it
    // keeps it out of the queue for later tests on this thread.
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}
} // namespace
