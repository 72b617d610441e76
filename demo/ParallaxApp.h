// The program's application object: a teapot lit per pixel by the effect in
// "hlsl.fx" (parallax or bump mapping, switched by Space; parallax occlusion
// mapping, switched by O where the device runs it) above a textured
// ground, a camera turned by the arrow keys or a drag and moved by Z and X or
// the wheel, and three lines of yellow text, with a help overlay on F1 and a
// screenshot on F12. The shell decides when each hook runs; this class owns
// the textures, the vertex declaration, both meshes, the effect and the font.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include "demo/BenchmarkRun.h"
#include "demo/MediaCache.h"
#include "demo/SceneView.h"
#include "demo/ViewerControls.h"
#include "font/TextureFont.h"
#include "mesh/FileMesh.h"
#include "shell/ErrorMessages.h"
#include "shell/GraphicsApp.h"

// The teapot's vertex as the effect receives it: 44 bytes, no binormal.
struct TangentVertex
{
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    D3DXVECTOR3 tangent;
    float u;
    float v;
};

extern const D3DVERTEXELEMENT9 kTangentVertexDeclaration[];

// Key states of one frame, each 0 or 1.
struct KeyState
{
    int up;
    int down;
    int left;
    int right;
    int keyZ;
    int keyX;
    int space;
};

// The key-state query; GetAsyncKeyState by default. Tests replace it so that
// a frame reads scripted keys. Returns the function it replaces.
using KeyStateFunction = SHORT(WINAPI*)(int virtualKey);
KeyStateFunction ReplaceKeyStateFunction(KeyStateFunction function);

// The demo's own message boxes (the effect compiler's messages), without an
// owner window; MessageBoxA by default. Tests replace it so that a box is
// recorded instead of waiting for a click. Returns the function it replaces.
MessageBoxFunction ReplaceDemoMessageBoxFunction(MessageBoxFunction function);
int ShowDemoMessageBox(const char* text, const char* title, UINT type);

class CParallaxApp : public CGraphicsApp
{
public:
    CParallaxApp();
    ~CParallaxApp() override;

    HRESULT ValidateDeviceCaps(const D3DCAPS9* caps, DWORD behaviorFlags,
                               D3DFORMAT backBufferFormat) override;
    HRESULT InitScene() override;
    HRESULT CreateDeviceResources() override;
    HRESULT RestoreDeviceResources() override;
    HRESULT UpdateFrame() override;
    HRESULT RenderFrame() override;
    HRESULT InvalidateDeviceResources() override;
    HRESULT DestroyDeviceResources() override;
    HRESULT ShutdownScene() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    KeyState* ReadKeys(KeyState* state);
    HRESULT DrawOverlay();

    int shaderIndex = 0;
    IDirect3DTexture9* heightTexture = nullptr;
    IDirect3DTexture9* normalTexture = nullptr;
    IDirect3DVertexDeclaration9* tangentDeclaration = nullptr;
    CFileMesh* teapot = nullptr;
    CFileMesh* ground = nullptr;
    ID3DXEffect* effect = nullptr;
    D3DXHANDLE techniqueHandle = nullptr;
    D3DXHANDLE wvpHandle = nullptr;
    D3DXHANDLE lightDirHandle = nullptr;
    D3DXHANDLE colorHandle = nullptr;
    D3DXHANDLE eyePosHandle = nullptr;
    D3DXHANDLE decalHandle = nullptr;
    D3DXHANDLE heightMapHandle = nullptr;
    D3DXHANDLE normalMapHandle = nullptr;
    D3DXVECTOR4 eyePosition;
    D3DXMATRIX viewMatrix;
    D3DXMATRIX projectionMatrix;
    int showLoading = 1;
    // The loading text is on the window and no frame has covered it yet.
    bool loadingOnScreen = false;
    CTextureFont* overlayFont = nullptr;
    KeyState keys = {};
    float pitch = kStartPitch;
    float yaw = kStartYaw;
    float eyeDistance = kStartEyeDistance;
    // The media as loaded, for a rebuild of the device that finds them unchanged.
    CMediaCache mediaCache;

    // The teapot's clone as the first restore of the device made it, for
    // the later restores (demo/main.cpp).
    bool CopyKeptTangentVertices(ID3DXMesh* clone);
    void KeepTangentVertices(ID3DXMesh* clone);
    void DropKeptTangentVertices();
    TangentVertex* keptTangentVertices = nullptr;
    DWORD keptTangentVertexCount = 0;

    // The render and sampler states the scene draws with, set by the restore.
    void SetSceneStates();

    // The occlusion pass (demo/OcclusionPass.h): its technique on a device
    // that runs it, else null; and whether O has switched it on.
    D3DXHANDLE occlusionHandle = nullptr;
    int occlusionOn = 0;
    // The effect loaded but its technique does not run on this device; it
    // was released and the bottom line says why there is no teapot.
    bool effectDoesNotRun = false;

    // The viewer's controls (demo/ViewerControls.h): the mouse, the tuning
    // keys, F1 and F12 count only while this holds.
    bool AcceptsViewerInput() const;
    // A drag with the left button is under way; where its pointer was last.
    bool dragging = false;
    POINT dragFrom = {};
    void EndDrag();
    bool helpShown = false;
    // F12 was pressed: the end of the next frame saves it.
    bool screenshotDue = false;
    PassInUse CurrentPass() const;
    // The relief's parameters as tuned, set on every effect the device
    // loads; the first effect's own values are read into them once.
    ReliefTuning reliefTuning = kDefaultReliefTuning;
    bool reliefTuningRead = false;
    D3DXHANDLE heightScaleHandle = nullptr;
    D3DXHANDLE searchStepsHandle = nullptr;
    void ApplyReliefTuning();

    // The overlay's name of the pass in use.
    const char* ActiveTechniqueName() const;

    // What the command line asked for (demo/CommandLineStart.cpp), handed
    // over before Create; the technique is taken at the first device, where
    // the occlusion pass is known to run or not.
    void ApplyStartOptions(const StartOptions& options);
    void ApplyStartTechnique();
    TechniqueChoice startTechnique = TechniqueChoice::Default;
    bool startTechniqueApplied = false;

    // The benchmark run (demo/BenchmarkRun.cpp): at the start of every frame,
    // after its drawing, and at its end, which closes the program with
    // exitCode.
    void StepBenchmarkFrame();
    void SaveBenchmarkPicture();
    void FinishBenchmark();
    void EndBenchmark(int code);
    CBenchmarkRun benchmark;
    // The program's exit code when not 0 (a benchmark that failed).
    int exitCode = 0;
};
