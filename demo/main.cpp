// Parallax Teapot: the application object and the program's entry.
//
// CParallaxApp loads the scene's media when the shell has a device, rebuilds
// the device-bound parts around every reset, and draws one frame per call:
// the ground with the fixed-function pipeline, the teapot with the effect's
// pass of shaderIndex, and the overlay text. Loading failures are traced to
// the debugger output and passed up unchanged; a missing or broken effect is
// shown in an "ERROR" box and the scene goes on without the teapot.
#include "demo/ParallaxApp.h"

#include <windows.h>
#include <windowsx.h>
#include <commctrl.h>
#include <dxerr9.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "demo/ClearColor.h"
#include "demo/CommandLineStart.h"
#include "demo/SceneView.h"
#include "demo/EffectLoading.h"
#include "demo/OcclusionPass.h"
#include "demo/Screenshot.h"
#include "demo/TraceError.h"
#include "mesh/Tangents.h"
#include "resources/resource.h"
#include "util/MediaSearch.h"
#include "util/MediaSearchReport.h"
#include "util/Ownership.h"

const D3DVERTEXELEMENT9 kTangentVertexDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};

namespace
{
const char kSourceFileName[] = "main.cpp";
const char kMeshName[] = "CD3DFile_Mesh";
const char kFontFace[] = "Arial";
constexpr UINT kFontSize = 12;

constexpr float kClearDepth = 1.0f;
constexpr float kGroundScale = 3.0f;
constexpr float kGroundTurn = 3.1415927f;
constexpr float kGroundOffsetY = -2.0f;
constexpr float kRestoreEyeDistance = 5.0f;

constexpr D3DCOLOR kOverlayColor = 0xFFFFFF00;
constexpr float kOverlayLeft = 2.0f;
constexpr float kOverlayLineStep = 20.0f;
constexpr int kTextSize = 260;
constexpr int kHelpTextSize = 512;
constexpr float kHelpTop = 2.0f;

constexpr int kPassCount = 2;
const char* const kTechniqueNames[kPassCount] = {"Parallax Mapping", "Bump Mapping"};
const char kLoadingText[] = "Loading... Please wait";
const char kEffectFileName[] = "hlsl.fx";
const char kNoEffectLine[] = "SHADER none: hlsl.fx could not be loaded";
const char kEffectDoesNotRunLine[] = "SHADER none: hlsl.fx does not run on this device";

constexpr SHORT kKeyDown = static_cast<SHORT>(0x8000);
constexpr SHORT kDownAndPressed = static_cast<SHORT>(0x8001);
constexpr int kKeyZ = 0x5A;
constexpr int kKeyX = 0x58;

// D3DX comes through a delay-load: without the DLL the first D3DX call would
// end the process with an exception, so the program looks for it first.
const char kD3dxDll[] = "d3dx9_43.dll";
const char kD3dxMissingCaption[] = "main";
const char kD3dxMissingText[] =
    "This program needs the DirectX End-User Runtime (June 2010), which brings "
    "d3dx9_43.dll; Windows does not ship that file.\n\n"
    "Install the runtime from Microsoft (the web installer dxwebsetup.exe, or "
    "directx_Jun2010_redist.exe) and start the program again.";
constexpr int kExitD3dxMissing = ERROR_MOD_NOT_FOUND;

KeyStateFunction keyStateQuery = GetAsyncKeyState;
MessageBoxFunction demoMessageBox = MessageBoxA;

int KeyIsDown(int virtualKey)
{
    return (keyStateQuery(virtualKey) & kKeyDown) ? 1 : 0;
}

// A frame's step along one axis from a pair of opposite keys; both or neither
// held leave it alone.
float Step(int increase, int decrease, float delta)
{
    if (increase && !decrease)
        return delta;
    if (decrease && !increase)
        return -delta;
    return 0.0f;
}
} // namespace

KeyStateFunction ReplaceKeyStateFunction(KeyStateFunction function)
{
    KeyStateFunction previous = keyStateQuery;
    keyStateQuery = function;
    return previous;
}

MessageBoxFunction ReplaceDemoMessageBoxFunction(MessageBoxFunction function)
{
    MessageBoxFunction previous = demoMessageBox;
    demoMessageBox = function;
    return previous;
}

int ShowDemoMessageBox(const char* text, const char* title, UINT type)
{
    // Over a fullscreen device only a box the window owns can be seen.
    const CGraphicsApp* app = CGraphicsApp::currentApp;
    return demoMessageBox(app ? app->MessageBoxOwner() : nullptr, text, title, type);
}

CParallaxApp::CParallaxApp()
{
    teapot = new (std::nothrow) CFileMesh(kMeshName);
    ground = new (std::nothrow) CFileMesh(kMeshName);
    overlayFont = new (std::nothrow) CTextureFont(kFontFace, kFontSize, GlyphBold);

    caption = "main";
    initialClientWidth = 512;
    initialClientHeight = 512;
    enumerator.wantsDepthBuffer = true;
    fullscreenCursor = false;
    preferFullscreen = false;
}

// A Create that failed before the window existed never ran the close
// sequence, which is where the scene is shut down otherwise.
CParallaxApp::~CParallaxApp()
{
    ShutdownScene();
}

HRESULT CParallaxApp::ValidateDeviceCaps(const D3DCAPS9* caps, DWORD behaviorFlags, D3DFORMAT)
{
    if (caps->PixelShaderVersion < D3DPS_VERSION(2, 0))
        return E_FAIL;
    if (caps->VertexShaderVersion < D3DVS_VERSION(1, 1) &&
        !(behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING))
        return E_FAIL;
    return S_OK;
}

HRESULT CParallaxApp::CreateDeviceResources()
{
    // Each failed load also says which file it missed and where it looked.
    // The working folder's files are taken from beside the program where the
    // working folder lacks them.
    effectDoesNotRun = false;
    char path[MAX_PATH];
    LocateWorkingFolderFile(path, MAX_PATH, "height.bmp");
    HRESULT hr = mediaCache.CreateTexture(renderDevice, path, &heightTexture);
    if (FAILED(hr))
        return TraceMediaSearch(TraceError(kSourceFileName, __LINE__, hr, "Load Texture", FALSE),
                                "height.bmp", MediaLookup::WorkingFolder);

    LocateWorkingFolderFile(path, MAX_PATH, "normal.bmp");
    hr = mediaCache.CreateTexture(renderDevice, path, &normalTexture);
    if (FAILED(hr))
        return TraceMediaSearch(TraceError(kSourceFileName, __LINE__, hr, "Load Texture", FALSE),
                                "normal.bmp", MediaLookup::WorkingFolder);

    hr = renderDevice->CreateVertexDeclaration(kTangentVertexDeclaration, &tangentDeclaration);
    if (FAILED(hr))
        return TraceError(kSourceFileName, __LINE__, hr, "CreateVertexDeclaration", FALSE);

    hr = teapot ? mediaCache.LoadMesh(renderDevice, *teapot, "t-pot.x") : E_OUTOFMEMORY;
    if (FAILED(hr))
        return TraceMediaSearch(TraceError(kSourceFileName, __LINE__, hr, "Load Object", FALSE),
                                "t-pot.x", MediaLookup::MediaSearch);

    hr = ground ? mediaCache.LoadMesh(renderDevice, *ground, "map.x") : E_OUTOFMEMORY;
    if (FAILED(hr))
        return TraceMediaSearch(TraceError(kSourceFileName, __LINE__, hr, "Load Ground", FALSE),
                                "map.x", MediaLookup::MediaSearch);

    // Read into memory and checked before D3DX sees it: the platform's effect
    // reader trusts every offset in the file, and a damaged one would crash it.
    char report[kErrorMessageSize];
    LocateWorkingFolderFile(path, MAX_PATH, kEffectFileName);
    hr = LoadEffectFile(renderDevice, path, &effect, report, kErrorMessageSize);
    if (FAILED(hr))
    {
        TraceError(kSourceFileName, __LINE__, hr, "Load Effect: the effect file cannot be used",
                   FALSE);
        OutputDebugStringA(report);
        OutputDebugStringA("\n");
        TraceMediaSearch(hr, kEffectFileName, MediaLookup::WorkingFolder);
        ShowDemoMessageBox(report, "ERROR", MB_OK);
    }
    else
    {
        techniqueHandle = effect->GetTechniqueByName("TShader");
        wvpHandle = effect->GetParameterByName(nullptr, "mWVP");
        lightDirHandle = effect->GetParameterByName(nullptr, "vLightDir");
        colorHandle = effect->GetParameterByName(nullptr, "vColor");
        eyePosHandle = effect->GetParameterByName(nullptr, "vEyePos");
        decalHandle = effect->GetParameterByName(nullptr, "DecaleTex");
        normalMapHandle = effect->GetParameterByName(nullptr, "NormalMap");
        heightMapHandle = effect->GetParameterByName(nullptr, "HeightMap");
        // Such an effect still draws what it can, but says what is missing.
        if (CheckEffectContract(effect, kEffectFileName, report, kErrorMessageSize) > 0)
        {
            OutputDebugStringA(report);
            OutputDebugStringA("\n");
            ShowDemoMessageBox(report, "ERROR", MB_OK);
        }
        // A technique whose shaders this device could not make draws the
        // teapot without them (white, unshaded, out of place): an effect that
        // cannot be used.
        hr = CheckTechniqueRuns(renderDevice, effect, techniqueHandle, kEffectFileName, report,
                                kErrorMessageSize);
        if (FAILED(hr))
        {
            TraceError(kSourceFileName, __LINE__, hr,
                       "Validate Effect: the effect does not run on this device", FALSE);
            OutputDebugStringA(report);
            OutputDebugStringA("\n");
            ReleaseAndNull(effect);
            effectDoesNotRun = true;
            ShowDemoMessageBox(report, "ERROR", MB_OK);
        }
        else
        {
            occlusionHandle = FindOcclusionTechnique(renderDevice, effect);
            heightScaleHandle = effect->GetParameterByName(nullptr, "fParallaxScale");
            searchStepsHandle = effect->GetParameterByName(nullptr, "fSearchSteps");
            ApplyReliefTuning();
        }
    }

    ApplyStartTechnique();
    if (overlayFont)
        overlayFont->BuildAtlas(renderDevice);
    return S_OK;
}

HRESULT CParallaxApp::RestoreDeviceResources()
{
    if (effect)
        effect->OnResetDevice();

    if (ground)
        ground->CreateDrawMesh(renderDevice);

    if (teapot && teapot->SourceMesh())
    {
        ID3DXMesh* source = teapot->SourceMesh();
        ID3DXMesh* clone = nullptr;
        if (SUCCEEDED(source->CloneMesh(source->GetOptions(), kTangentVertexDeclaration,
                                        renderDevice, &clone)))
        {
            if (!CopyKeptTangentVertices(clone))
            {
                D3DXComputeNormals(clone, nullptr);
                ComputeTangents(clone);
                KeepTangentVertices(clone);
            }
            ReleaseAndNull(teapot->drawMesh);
            teapot->drawMesh = clone;
        }
    }

    SetSceneStates();

    const D3DXVECTOR3 eye(0.0f, 0.0f, -kRestoreEyeDistance);
    const D3DXVECTOR3 lookAt(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&viewMatrix, &eye, &lookAt, &up);

    const float aspect =
        static_cast<float>(backBufferInfo.Width) / static_cast<float>(backBufferInfo.Height);
    D3DXMatrixPerspectiveFovLH(&projectionMatrix, kFieldOfView, aspect, kNearPlane, kFarPlane);

    if (overlayFont)
        overlayFont->CreateDrawResources();
    return S_OK;
}

// The normals and tangents of the teapot's clone follow from its source
// mesh alone, which a reset keeps: they are computed at the first restore of
// a device and the later restores copy them (the computation is nearly all of
// a restore's time). The copy is dropped with the source mesh.
bool CParallaxApp::CopyKeptTangentVertices(ID3DXMesh* clone)
{
    if (!keptTangentVertices || clone->GetNumVertices() != keptTangentVertexCount ||
        clone->GetNumBytesPerVertex() != sizeof(TangentVertex))
        return false;
    void* vertices = nullptr;
    if (FAILED(clone->LockVertexBuffer(0, &vertices)))
        return false;
    std::memcpy(vertices, keptTangentVertices, keptTangentVertexCount * sizeof(TangentVertex));
    clone->UnlockVertexBuffer();
    return true;
}

void CParallaxApp::KeepTangentVertices(ID3DXMesh* clone)
{
    DropKeptTangentVertices();
    if (clone->GetNumBytesPerVertex() != sizeof(TangentVertex))
        return;
    const DWORD count = clone->GetNumVertices();
    TangentVertex* copy = new (std::nothrow) TangentVertex[count];
    void* vertices = nullptr;
    if (!copy || FAILED(clone->LockVertexBuffer(D3DLOCK_READONLY, &vertices)))
    {
        delete[] copy;
        return;
    }
    std::memcpy(copy, vertices, count * sizeof(TangentVertex));
    clone->UnlockVertexBuffer();
    keptTangentVertices = copy;
    keptTangentVertexCount = count;
}

void CParallaxApp::DropKeptTangentVertices()
{
    delete[] keptTangentVertices;
    keptTangentVertices = nullptr;
    keptTangentVertexCount = 0;
}

// The first effect's own values are the tuning's start; every later effect
// (a rebuilt device loads it anew) gets the values as tuned.
void CParallaxApp::ApplyReliefTuning()
{
    if (!effect)
        return;
    if (!reliefTuningRead)
    {
        reliefTuningRead = true;
        float value = 0.0f;
        if (heightScaleHandle && SUCCEEDED(effect->GetFloat(heightScaleHandle, &value)))
            reliefTuning.heightScale = value;
        if (searchStepsHandle && SUCCEEDED(effect->GetFloat(searchStepsHandle, &value)))
            reliefTuning.searchSteps = static_cast<int>(value);
        return;
    }
    if (heightScaleHandle)
        effect->SetFloat(heightScaleHandle, reliefTuning.heightScale);
    if (searchStepsHandle)
        effect->SetFloat(searchStepsHandle, static_cast<float>(reliefTuning.searchSteps));
}

PassInUse CParallaxApp::CurrentPass() const
{
    if (occlusionOn && occlusionHandle)
        return PassInUse::Occlusion;
    return shaderIndex == 1 ? PassInUse::Bump : PassInUse::Parallax;
}

// The mouse, the tuning keys, F1 and F12 do nothing while the loop is paused,
// the window is minimised or a box or dialog of the program stands.
bool CParallaxApp::AcceptsViewerInput() const
{
    return running && renderDevice && mainWindow && !IsIconic(mainWindow) &&
           !DialogStandsOnThread();
}

void CParallaxApp::EndDrag()
{
    if (!dragging)
        return;
    dragging = false;
    if (mainWindow && GetCapture() == mainWindow)
        ReleaseCapture();
}

void CParallaxApp::SetSceneStates()
{
    renderDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    renderDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    renderDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    renderDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // The ground's texture has a full mip chain; without a mip filter only
    // its largest level is read and the ground shimmers as the view turns.
    renderDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    renderDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    renderDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

HRESULT CParallaxApp::InvalidateDeviceResources()
{
    if (teapot)
        teapot->ReleaseDrawMesh();
    if (ground)
        ground->ReleaseDrawMesh();
    if (overlayFont)
        overlayFont->ReleaseDrawResources();
    if (effect)
        effect->OnLostDevice();
    return S_OK;
}

HRESULT CParallaxApp::DestroyDeviceResources()
{
    // Copies only for a rebuild that will use them; exit and the fatal
    // paths copy nothing.
    if (rebuildKeepsDeviceKind)
        mediaCache.KeepLoaded();
    else
        mediaCache.DropLoaded();
    ReleaseAndNull(effect);
    occlusionHandle = nullptr;
    heightScaleHandle = nullptr;
    searchStepsHandle = nullptr;
    ReleaseAndNull(tangentDeclaration);
    ReleaseAndNull(normalTexture);
    ReleaseAndNull(heightTexture);
    DropKeptTangentVertices();
    if (teapot)
        teapot->Unload();
    if (ground)
        ground->Unload();
    if (overlayFont)
        overlayFont->ReleaseAtlas();
    return S_OK;
}

HRESULT CParallaxApp::ShutdownScene()
{
    DropKeptTangentVertices();
    DeleteAndNull(ground);
    DeleteAndNull(teapot);
    DeleteAndNull(overlayFont);
    return S_OK;
}

KeyState* CParallaxApp::ReadKeys(KeyState* state)
{
    *state = {};
    if (!running)
        return state;
    state->up = KeyIsDown(VK_UP);
    state->down = KeyIsDown(VK_DOWN);
    state->left = KeyIsDown(VK_LEFT);
    state->right = KeyIsDown(VK_RIGHT);
    state->keyZ = KeyIsDown(kKeyZ);
    state->keyX = KeyIsDown(kKeyX);
    state->space = (keyStateQuery(VK_SPACE) & kDownAndPressed) == kDownAndPressed ? 1 : 0;
    return state;
}

HRESULT CParallaxApp::UpdateFrame()
{
    ReadKeys(&keys);
    if (benchmark.Active())
        StepBenchmarkFrame();

    if (keys.space)
    {
        ++shaderIndex;
        if (shaderIndex >= kPassCount)
            shaderIndex = 0;
    }
    // O is read like Space, once per press; it switches only where the
    // device runs the occlusion pass.
    if (running && !benchmark.Active() &&
        (keyStateQuery(kOcclusionKey) & kDownAndPressed) == kDownAndPressed && occlusionHandle)
        occlusionOn = !occlusionOn;

    yaw += Step(keys.left, keys.right, frameDelta);
    pitch += Step(keys.up, keys.down, frameDelta);

    D3DXMATRIX matRotX;
    D3DXMATRIX matRotY;
    D3DXMATRIX mCamera;
    D3DXMatrixRotationX(&matRotX, pitch);
    D3DXMatrixRotationY(&matRotY, yaw);
    D3DXMatrixMultiply(&mCamera, &matRotY, &matRotX);

    eyeDistance += Step(keys.keyZ, keys.keyX, frameDelta);
    eyePosition = D3DXVECTOR4(0.0f, 0.0f, -eyeDistance, 1.0f);

    const D3DXVECTOR3 eye(eyePosition.x, eyePosition.y, eyePosition.z);
    const D3DXVECTOR3 vLookatPt(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 vUpVec(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&viewMatrix, &eye, &vLookatPt, &vUpVec);
    viewMatrix = mCamera * viewMatrix;
    return S_OK;
}

HRESULT CParallaxApp::RenderFrame()
{
    if (FAILED(renderDevice->BeginScene()))
        return S_OK;

    renderDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColor, kClearDepth,
                        0);

    D3DXMATRIX scaling;
    D3DXMATRIX turn;
    D3DXMATRIX offset;
    D3DXMatrixScaling(&scaling, kGroundScale, kGroundScale, kGroundScale);
    D3DXMatrixRotationY(&turn, kGroundTurn);
    D3DXMatrixTranslation(&offset, 0.0f, kGroundOffsetY, 0.0f);
    D3DXMATRIX mWorld = scaling * turn * offset;
    renderDevice->SetTransform(D3DTS_WORLD, &mWorld);
    renderDevice->SetTransform(D3DTS_VIEW, &viewMatrix);
    renderDevice->SetTransform(D3DTS_PROJECTION, &projectionMatrix);
    renderDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    renderDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    if (ground)
        ground->Draw(renderDevice, true, true);

    if (effect)
    {
        // Values set inside a pass reach the shaders only through
        // CommitChanges, so every subset commits its own colour and decal.
        const bool occlusion = occlusionOn && occlusionHandle;
        effect->SetTechnique(occlusion ? occlusionHandle : techniqueHandle);
        effect->Begin(nullptr, 0);
        effect->BeginPass(occlusion ? 0 : static_cast<UINT>(shaderIndex));

        renderDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        renderDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);

        D3DXMatrixRotationY(&mWorld, sceneTime);
        D3DXMATRIX mWorldView = mWorld * viewMatrix;
        D3DXMATRIX mWVP = mWorldView * projectionMatrix;
        effect->SetMatrix(wvpHandle, &mWVP);

        // The light stays fixed in the world: only the teapot's own turn is
        // taken out of it.
        D3DXMATRIX inverse;
        D3DXVECTOR4 lightDir;
        D3DXMatrixInverse(&inverse, nullptr, &mWorld);
        D3DXVec4Transform(&lightDir, &kWorldLight, &inverse);
        D3DXVec3Normalize(reinterpret_cast<D3DXVECTOR3*>(&lightDir),
                          reinterpret_cast<const D3DXVECTOR3*>(&lightDir));
        lightDir.w = kLightWeightW;
        effect->SetVector(lightDirHandle, &lightDir);

        const D3DXVECTOR4 origin(0.0f, 0.0f, 0.0f, 1.0f);
        D3DXVECTOR4 vector;
        D3DXMatrixInverse(&inverse, nullptr, &mWorldView);
        D3DXVec4Transform(&vector, &origin, &inverse);
        effect->SetVector(eyePosHandle, &vector);

        effect->SetTexture(normalMapHandle, normalTexture);
        effect->SetTexture(heightMapHandle, heightTexture);
        renderDevice->SetVertexDeclaration(tangentDeclaration);

        // Without the tangent clone there is nothing the effect can draw.
        if (teapot && teapot->drawMesh && teapot->materials && teapot->textures)
        {
            for (DWORD i = 0; i < teapot->materialCount; ++i)
            {
                const D3DCOLORVALUE& diffuse = teapot->materials[i].Diffuse;
                vector.x = diffuse.r;
                vector.y = diffuse.g;
                vector.z = diffuse.b;
                effect->SetVector(colorHandle, &vector);
                effect->SetTexture(decalHandle, teapot->textures[i]);
                effect->CommitChanges();
                teapot->drawMesh->DrawSubset(i);
            }
        }

        effect->EndPass();
        effect->End();
    }

    DrawOverlay();
    renderDevice->EndScene();
    if (benchmark.Active())
        SaveBenchmarkPicture();
    loadingOnScreen = false;
    // The frame as it will be shown, before Present may discard it.
    if (screenshotDue)
    {
        screenshotDue = false;
        SaveScreenshot(renderDevice);
    }
    return S_OK;
}

const char* CParallaxApp::ActiveTechniqueName() const
{
    return occlusionOn && occlusionHandle ? kOcclusionPassName
                                          : kTechniqueNames[shaderIndex == 1 ? 1 : 0];
}

HRESULT CParallaxApp::DrawOverlay()
{
    if (!overlayFont)
        return S_OK;
    float y = static_cast<float>(backBufferInfo.Height);
    char szMsg[kTextSize];

    const char* technique = ActiveTechniqueName();
    if (effect)
        std::snprintf(szMsg, kTextSize, "SHADER %s", technique);
    else
        CopyBoundedString(szMsg, effectDoesNotRun ? kEffectDoesNotRunLine : kNoEffectLine,
                          kTextSize);
    y -= kOverlayLineStep;
    overlayFont->DrawString(kOverlayLeft, y, kOverlayColor, szMsg, 0);

    CopyBoundedString(szMsg, deviceLabel, kTextSize);
    y -= kOverlayLineStep;
    overlayFont->DrawString(kOverlayLeft, y, kOverlayColor, szMsg, 0);

    // A benchmark's frames are the same in every run; the measured rate is not.
    if (benchmark.Active())
        std::snprintf(szMsg, kTextSize, "benchmark frame %lu (%ux%u)", benchmark.FrameNumber(),
                      backBufferInfo.Width, backBufferInfo.Height);
    else
        CopyBoundedString(szMsg, statsLine, kTextSize);
    y -= kOverlayLineStep;
    overlayFont->DrawString(kOverlayLeft, y, kOverlayColor, szMsg, 0);

    if (helpShown)
    {
        char help[kHelpTextSize];
        FormatHelpText(CurrentPass(), reliefTuning, help, kHelpTextSize);
        overlayFont->DrawString(kOverlayLeft, kHelpTop, kOverlayColor, help, 0);
    }
    return S_OK;
}

HRESULT CParallaxApp::InitScene()
{
    SendMessageA(mainWindow, WM_PAINT, 0, 0);
    // What was painted is valid now, and no background paint wipes it (the
    // first one is still due from the window's creation, others come while
    // the device is made) until the first frame covers it.
    ValidateRect(mainWindow, nullptr);
    loadingOnScreen = true;
    showLoading = 0;
    return S_OK;
}

LRESULT CParallaxApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT && showLoading)
    {
        HDC context = GetDC(window);
        char strMsg[kTextSize];
        wsprintfA(strMsg, kLoadingText);
        RECT client = {};
        GetClientRect(window, &client);
        DrawTextA(context, strMsg, -1, &client, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        ReleaseDC(window, context);
    }
    if (message == WM_ERASEBKGND && loadingOnScreen)
        return 1;

    switch (message)
    {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDM_TOGGLEHELP || LOWORD(wParam) == IDM_SCREENSHOT)
        {
            if (AcceptsViewerInput())
            {
                if (LOWORD(wParam) == IDM_TOGGLEHELP)
                    helpShown = !helpShown;
                else
                    screenshotDue = true;
            }
            return 0;
        }
        break;
    case WM_CHAR:
        if (AcceptsViewerInput() &&
            ApplyTuningKey(static_cast<char>(wParam), CurrentPass(), &reliefTuning))
            ApplyReliefTuning();
        break;
    case WM_LBUTTONDOWN:
        if (AcceptsViewerInput())
        {
            dragging = true;
            dragFrom = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            SetCapture(window);
        }
        break;
    case WM_MOUSEMOVE:
        // A pause or a box that came up during the drag ends it; so does a
        // button let go where no up message reached the window.
        if (dragging)
        {
            if (!AcceptsViewerInput() || !(wParam & MK_LBUTTON))
            {
                EndDrag();
            }
            else
            {
                const POINT to = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                TurnByDrag(to.x - dragFrom.x, to.y - dragFrom.y, &yaw, &pitch);
                dragFrom = to;
            }
        }
        break;
    case WM_LBUTTONUP:
        EndDrag();
        break;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the drag is over without us.
        dragging = false;
        break;
    case WM_MOUSEWHEEL:
        if (AcceptsViewerInput())
        {
            eyeDistance += ZoomByWheel(GET_WHEEL_DELTA_WPARAM(wParam));
            return 0;
        }
        break;
    default:
        break;
    }
    return CGraphicsApp::HandleMessage(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // A bad command line ends here, before any window or device.
    StartOptions options;
    int result = 0;
    if (!ReadProgramCommandLine(&options, &result))
        return result;
    if (!LoadLibraryA(kD3dxDll))
    {
        char line[kTextSize];
        std::snprintf(line, kTextSize, "%s could not be loaded (error %lu)\n", kD3dxDll,
                      GetLastError());
        OutputDebugStringA(line);
        MessageBoxA(nullptr, kD3dxMissingText, kD3dxMissingCaption, MB_OK | MB_ICONERROR);
        return kExitD3dxMissing;
    }
    CParallaxApp app;
    app.ApplyStartOptions(options);
    InitCommonControls();
    const HRESULT hr = app.Create(instance);
    if (SUCCEEDED(hr))
        result = app.Run();
    else
        result = ExitCodeForFailedStart(hr, options);
    if (app.exitCode)
        return app.exitCode;
    // A benchmark that ended before its results (a fatal error, a closed
    // window) did not run.
    if (options.benchmark && SUCCEEDED(hr) && !app.benchmark.Finished())
        return kExitBenchmarkFailed;
    return result;
}
