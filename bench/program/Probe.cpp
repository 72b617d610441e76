// The demo with probes, for the benchmarks: the program's own application
// object and libraries, driven through a fixed script of what a user does,
// each step timed from its start to the next frame whose pixels are made.
//   parallax-probe [--allocations | --memory]
// Run in the folder that holds the media, as the program is. It prints
// "figure NAME VALUE" lines (bench/common/BenchProbe.h) and ends itself.
//   default        start-up phases, resize, Alt+Enter each way, dialog OK
//                  with nothing changed, frame rate, statistics line, memory
//   --allocations  1000 steady frames: heap allocations and draw calls per
//                  frame; the teapot's cache miss ratio
//   --memory       what the first frame adds to resident memory, in steps
//   --exit         start-up, 20 frames and exit: the close of a device whose
//                  media were loaded from the files and never rebuilt
//   --managed-clone (last) an experiment: the teapot drawn from the managed
//                  pool instead of system memory
#include "bench/common/BenchProbe.h"
#include "demo/ParallaxApp.h"
#include "mesh/MeshFaceOrder.h"
#include "mesh/Tangents.h"
#include "mesh/VertexCacheOrder.h"
#include "resources/resource.h"
#include "util/MediaSearch.h"
#include "util/Ownership.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
enum class Mode
{
    Script,
    Allocations,
    Memory,
    Exit
};

enum Action
{
    kGrow,
    kShrink,
    kToFullscreen,
    kToWindow,
    kDialogOk,
    kFrameRate,
    kCountFrames,
    kDone
};

struct Step
{
    Action action;
    int framesBefore; // steady frames between the previous step and this one
    const char* figure;
};

const Step kScript[] = {
    {kGrow, 20, "resize"},       {kShrink, 10, "resize"},      {kToFullscreen, 10, "fullscreen"},
    {kToWindow, 10, "windowed"}, {kDialogOk, 20, "dialog_ok"}, {kFrameRate, 10, nullptr},
    {kDone, 0, nullptr},
};
const Step kAllocationScript[] = {{kCountFrames, 50, nullptr}, {kDone, 0, nullptr}};
const Step kMemoryScript[] = {{kDone, 20, nullptr}};
const Step kExitScript[] = {{kDone, 20, nullptr}};

constexpr UINT kRunStep = WM_APP + 1;
constexpr int kGrownClientWidth = 640;
constexpr int kGrownClientHeight = 560;
constexpr int kClientSize = 512;
constexpr double kFrameRateSeconds = 2.5;
constexpr int kCountedFrames = 1000;
constexpr uint32_t kFifoSize = 16;
const char kDialogTitle[] = "Direct3D Settings";

// The loads of CreateDeviceResources, timed one by one where the program
// makes them: its own texture, mesh and effect loads below; figures
// "load_<what>_<file>" in milliseconds. A mesh's load includes the loads of
// the textures its materials name, which are counted once, in the mesh.
bool timingLoads = false;
double loadTotal = 0.0;
int loadDepth = 0;

void ReportLoad(const char* what, const char* path, double start)
{
    const double milliseconds = (BenchSeconds() - start) * 1000.0;
    if (loadDepth == 0)
        loadTotal += milliseconds;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    char figure[MAX_PATH];
    std::snprintf(figure, sizeof figure, "load_%s_%s", what, name);
    BenchFigure(figure, milliseconds);
}

template <typename Real, typename... Args>
HRESULT TimeLoad(const char* what, const char* fileName, Real real, Args... args)
{
    const double start = BenchSeconds();
    ++loadDepth;
    const HRESULT hr = real(args...);
    --loadDepth;
    if (timingLoads)
        ReportLoad(what, fileName, start);
    return hr;
}

} // namespace

// The program's own effect load, LoadEffectFile (read into memory, checked,
// created from memory), timed where CreateDeviceResources calls it: the
// probe is linked with the linker's --wrap of that function's symbol, so the
// call comes here first and RealLoadEffectFile is the program's function.
HRESULT RealLoadEffectFile(
    IDirect3DDevice9* device, const char* fileName, ID3DXEffect** effect, char* report,
    int reportSize) __asm__("__real__Z14LoadEffectFileP16IDirect3DDevice9PKcPP11ID3DXEffectPci");
extern "C" HRESULT TimedLoadEffectFile(
    IDirect3DDevice9* device, const char* fileName, ID3DXEffect** effect, char* report,
    int reportSize) __asm__("__wrap__Z14LoadEffectFileP16IDirect3DDevice9PKcPP11ID3DXEffectPci");

HRESULT TimedLoadEffectFile(IDirect3DDevice9* device, const char* fileName, ID3DXEffect** effect,
                            char* report, int reportSize)
{
    return TimeLoad("effect", fileName, RealLoadEffectFile, device, fileName, effect, report,
                    reportSize);
}

// The program's texture load, CreateCheckedTextureFromFile (read, checked,
// created from memory), and the mesh object's Load, wrapped alike.
HRESULT RealCreateCheckedTextureFromFile(
    IDirect3DDevice9* device, const char* fileName,
    IDirect3DTexture9** texture) __asm__("__real__"
                                         "Z28CreateCheckedTextureFromFileP16IDirect3DDevice9PKcPP17"
                                         "IDirect3DTexture9");
extern "C" HRESULT TimedCreateCheckedTextureFromFile(
    IDirect3DDevice9* device, const char* fileName,
    IDirect3DTexture9** texture) __asm__("__wrap__"
                                         "Z28CreateCheckedTextureFromFileP16IDirect3DDevice9PKcPP17"
                                         "IDirect3DTexture9");

HRESULT TimedCreateCheckedTextureFromFile(IDirect3DDevice9* device, const char* fileName,
                                          IDirect3DTexture9** texture)
{
    return TimeLoad("texture", fileName, RealCreateCheckedTextureFromFile, device, fileName,
                    texture);
}

HRESULT
RealLoadFileMesh(CFileMesh* mesh, IDirect3DDevice9* device,
                 const char* fileName) __asm__("__real__ZN9CFileMesh4LoadEP16IDirect3DDevice9PKc");
extern "C" HRESULT
TimedLoadFileMesh(CFileMesh* mesh, IDirect3DDevice9* device,
                  const char* fileName) __asm__("__wrap__ZN9CFileMesh4LoadEP16IDirect3DDevice9PKc");

HRESULT TimedLoadFileMesh(CFileMesh* mesh, IDirect3DDevice9* device, const char* fileName)
{
    return TimeLoad("mesh", fileName, RealLoadFileMesh, mesh, device, fileName);
}

namespace
{
class CProbedApp;
CProbedApp* probed = nullptr;
Mode mode = Mode::Script;
int64_t mainEntered = 0;

double Milliseconds(double from, double to)
{
    return (to - from) * 1000.0;
}

void ReportMissRatios(CFileMesh* teapot, IDirect3DDevice9* device)
{
    ID3DXMesh* mesh = teapot ? teapot->SourceMesh() : nullptr;
    if (!mesh)
        return;
    auto ratioOf = [](ID3DXMesh* m)
    {
        std::vector<uint32_t> indices(m->GetNumFaces() * 3);
        void* data = nullptr;
        if (FAILED(m->LockIndexBuffer(D3DLOCK_READONLY, &data)))
            return 0.0;
        const bool wide = (m->GetOptions() & D3DXMESH_32BIT) != 0;
        for (size_t k = 0; k < indices.size(); ++k)
            indices[k] =
                wide ? static_cast<const uint32_t*>(data)[k] : static_cast<const WORD*>(data)[k];
        m->UnlockIndexBuffer();
        return AverageCacheMissRatio(indices.data(), m->GetNumFaces(), kFifoSize);
    };
    BenchFigure("acmr_loaded", ratioOf(mesh));
    BenchFigure("acmr_lower_bound",
                static_cast<double>(mesh->GetNumVertices()) / mesh->GetNumFaces());

    // The order the platform's optimiser leaves without the vertex-cache step.
    ID3DXMesh* sorted = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    DWORD materials = 0;
    if (SUCCEEDED(D3DXLoadMeshFromXA("t-pot.x", D3DXMESH_SYSTEMMEM, device, &adjacency, nullptr,
                                     nullptr, &materials, &sorted)))
    {
        sorted->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT,
                                static_cast<DWORD*>(adjacency->GetBufferPointer()), nullptr,
                                nullptr, nullptr);
        BenchFigure("acmr_file_order", ratioOf(sorted));
        sorted->Release();
        adjacency->Release();
    }
}

// Where CreateDeviceResources spends what is not file loading: the mesh
// optimisation, the face order, the font's atlas. Timed again on the running
// device, with the files in the cache.
void ReportCreateParts(CTextureFont* font, CFileMesh* teapot, IDirect3DDevice9* device)
{
    double start = BenchSeconds();
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    DWORD materials = 0;
    if (SUCCEEDED(D3DXLoadMeshFromXA("t-pot.x", D3DXMESH_SYSTEMMEM, device, &adjacency, nullptr,
                                     nullptr, &materials, &mesh)))
    {
        BenchFigure("part_teapot_parse", Milliseconds(start, BenchSeconds()));
        start = BenchSeconds();
        mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT,
                              static_cast<DWORD*>(adjacency->GetBufferPointer()), nullptr, nullptr,
                              nullptr);
        BenchFigure("part_teapot_compact_and_sort", Milliseconds(start, BenchSeconds()));
        start = BenchSeconds();
        ReorderMeshForVertexCache(mesh);
        BenchFigure("part_teapot_face_order", Milliseconds(start, BenchSeconds()));
        mesh->Release();
        adjacency->Release();
    }
    start = BenchSeconds();
    CFileMesh whole("CD3DFile_Mesh");
    whole.Load(device, "t-pot.x");
    BenchFigure("part_teapot_whole_load", Milliseconds(start, BenchSeconds()));
    whole.Unload();
    if (font && teapot)
    {
        font->ReleaseAtlas();
        start = BenchSeconds();
        font->BuildAtlas(device);
        BenchFigure("part_font_atlas", Milliseconds(start, BenchSeconds()));
    }
}

class CProbedApp : public CParallaxApp
{
public:
    HRESULT InitScene() override
    {
        windowMade = BenchEpochMicroseconds();
        return CParallaxApp::InitScene();
    }

    HRESULT CreateDeviceResources() override
    {
        BenchInstallDeviceHooks(renderDevice, AfterPresent);
        const int64_t start = BenchEpochMicroseconds();
        const double counterStart = BenchSeconds();
        timingLoads = !deviceMade;
        loadTotal = 0.0;
        const HRESULT hr = CParallaxApp::CreateDeviceResources();
        if (!deviceMade)
        {
            deviceMade = start;
            resourcesLoaded = BenchEpochMicroseconds();
            // The rest: vertex declaration, mesh optimisation, the font's atlas.
            BenchFigure("load_rest_of_create", (resourcesLoaded - deviceMade) / 1000.0 - loadTotal);
        }
        timingLoads = false;
        NoteHook(counterStart);
        return hr;
    }

    HRESULT RestoreDeviceResources() override
    {
        const double start = BenchSeconds();
        if (resizing)
            resetCallEnd = start;
        const HRESULT hr = CParallaxApp::RestoreDeviceResources();
        if (managedClone)
            MoveTeapotToManagedPool();
        if (!resourcesRestored)
            resourcesRestored = BenchEpochMicroseconds();
        NoteHook(start);
        restoreEnd = BenchSeconds();
        return hr;
    }

    HRESULT InvalidateDeviceResources() override
    {
        double start = BenchSeconds();
        if (measuring && resetStart == 0.0)
        {
            resetStart = start;
            // A resize's reset path in its parts, as the bare program's: the
            // frames still queued (the platform's reset waits for them
            // first), our invalidation, the platform's Reset, our restore.
            resizing = script[stepIndex].action == kGrow || script[stepIndex].action == kShrink;
            if (resizing)
            {
                BenchFinishDeviceWork(renderDevice);
                start = BenchSeconds();
                queuedFinished = start;
            }
        }
        const HRESULT hr = CParallaxApp::InvalidateDeviceResources();
        NoteHook(start);
        if (resizing)
            invalidateEnd = BenchSeconds();
        return hr;
    }

    HRESULT DestroyDeviceResources() override
    {
        const double start = BenchSeconds();
        const HRESULT hr = CParallaxApp::DestroyDeviceResources();
        NoteHook(start);
        return hr;
    }

    HRESULT UpdateFrame() override
    {
        if (!loopEntered)
        {
            loopEntered = BenchEpochMicroseconds();
            memoryBeforeFrame = BenchWorkingSetMiB();
            if (mode == Mode::Memory)
                StepThroughFirstFrame();
        }
        return CParallaxApp::UpdateFrame();
    }

    // The first frame's own drawing, our code and the device calls it makes,
    // apart from Present and from the work the device queues.
    HRESULT RenderFrame() override
    {
        if (frames > 0)
            return CParallaxApp::RenderFrame();
        const double start = BenchSeconds();
        BenchTimeDrawCalls(true);
        const HRESULT hr = CParallaxApp::RenderFrame();
        BenchTimeDrawCalls(false);
        renderEnd = BenchSeconds();
        BenchFigure("first_frame_part_render_frame", Milliseconds(start, renderEnd));
        BenchFigure("first_frame_part_draw_calls", BenchDrawCallSeconds() * 1000.0);
        return hr;
    }

    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kRunStep)
        {
            RunStep();
            return 0;
        }
        return CParallaxApp::HandleMessage(window, message, wParam, lParam);
    }

    static void AfterPresent(IDirect3DDevice9* device)
    {
        if (probed)
            probed->Presented(device);
    }

private:
    // Moves every texture the scene draws with into the renderer.
    void PreLoadTextures()
    {
        for (IDirect3DTexture9* texture : {heightTexture, normalTexture})
            if (texture)
                texture->PreLoad();
        for (CFileMesh* mesh : {teapot, ground})
            for (DWORD i = 0; mesh && mesh->textures && i < mesh->materialCount; ++i)
                if (mesh->textures[i])
                    mesh->textures[i]->PreLoad();
    }

    // What the first frame's pixels add, one part after the other: the
    // textures moved to the renderer, the fixed-function ground, the rest.
    void StepThroughFirstFrame()
    {
        const double before = BenchWorkingSetMiB();
        PreLoadTextures();
        BenchFinishDeviceWork(renderDevice);
        const double textures = BenchWorkingSetMiB();
        if (SUCCEEDED(renderDevice->BeginScene()))
        {
            D3DXMATRIX identity;
            D3DXMatrixIdentity(&identity);
            renderDevice->SetTransform(D3DTS_WORLD, &identity);
            renderDevice->SetTransform(D3DTS_VIEW, &viewMatrix);
            renderDevice->SetTransform(D3DTS_PROJECTION, &projectionMatrix);
            renderDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            renderDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            if (ground)
                ground->Draw(renderDevice, true, true);
            renderDevice->EndScene();
        }
        BenchFinishDeviceWork(renderDevice);
        const double groundDrawn = BenchWorkingSetMiB();
        BenchFigure("memory_textures_to_renderer", textures - before);
        BenchFigure("memory_first_fixed_function_draw", groundDrawn - textures);
        memoryBeforeFrame = groundDrawn;
    }

    // An experiment, not the program: the tangent clone in the managed pool
    // instead of system memory, which the platform must copy at every draw.
    void MoveTeapotToManagedPool()
    {
        ID3DXMesh* clone = teapot ? teapot->drawMesh : nullptr;
        ID3DXMesh* managed = nullptr;
        if (clone && SUCCEEDED(clone->CloneMesh(D3DXMESH_MANAGED, kTangentVertexDeclaration,
                                                renderDevice, &managed)))
        {
            clone->Release();
            teapot->drawMesh = managed;
        }
    }

    void Presented(IDirect3DDevice9* device)
    {
        ++frames;
        if (frames == 1)
        {
            const int64_t presented = BenchEpochMicroseconds();
            const double presentReturned = BenchSeconds();
            BenchFigure("first_frame_part_until_present_returned",
                        Milliseconds(renderEnd, presentReturned));
            BenchFinishDeviceWork(device);
            const int64_t shown = BenchEpochMicroseconds();
            BenchFigure("first_frame_part_queued_work",
                        Milliseconds(presentReturned, BenchSeconds()));
            const double memoryAfterFrame = BenchWorkingSetMiB();
            std::printf("clock main %lld\nclock window %lld\nclock device %lld\n"
                        "clock loaded %lld\nclock restored %lld\nclock loop %lld\n"
                        "clock presented %lld\nclock shown %lld\n",
                        static_cast<long long>(mainEntered), static_cast<long long>(windowMade),
                        static_cast<long long>(deviceMade), static_cast<long long>(resourcesLoaded),
                        static_cast<long long>(resourcesRestored),
                        static_cast<long long>(loopEntered), static_cast<long long>(presented),
                        static_cast<long long>(shown));
            std::printf("settings %u %u %lu\n",
                        static_cast<unsigned>(presentParams.AutoDepthStencilFormat),
                        presentParams.PresentationInterval, behaviorFlags);
            BenchFigure(mode == Mode::Memory ? "memory_first_frame_rest" : "memory_first_frame",
                        memoryAfterFrame - memoryBeforeFrame);
            BenchFigure("memory_before_first_frame", memoryBeforeFrame);
            std::fflush(stdout);
            ScheduleNext();
            return;
        }
        if (!running)
            return;
        // A step ends with the first frame after its restore: the shell may
        // present frames of the old size while it waits for a size change
        // to settle.
        if (measuring && restoreEnd > stepStart)
        {
            BenchFinishDeviceWork(device);
            const double end = BenchSeconds();
            // The whole step, as on the bare program's side: from the size
            // request to the first frame at the new size. The shell's wait
            // for the window manager to stop sizing the window is in it, as a
            // user waits for it too (the bare program resets at once); it is
            // also shown on its own, and left out of the parts below.
            double settled = resetStart > 0.0 ? resetStart - stepStart - callSeconds : 0.0;
            if (script[stepIndex].action != kGrow && script[stepIndex].action != kShrink)
                settled = 0.0;
            if (settled > 0.0)
                BenchFigure("resize_settle_wait", settled * 1000.0);
            BenchFigure(script[stepIndex].figure, Milliseconds(stepStart, end));
            if (resizing)
            {
                BenchFigure("resize_reset_path", Milliseconds(resetStart, restoreEnd));
                BenchFigure("resize_path_finish_queued", Milliseconds(resetStart, queuedFinished));
                BenchFigure("resize_path_invalidate", Milliseconds(queuedFinished, invalidateEnd));
                BenchFigure("resize_path_reset_call", Milliseconds(invalidateEnd, resetCallEnd));
                BenchFigure("resize_path_restore", Milliseconds(resetCallEnd, restoreEnd));
                resizing = false;
            }
            // Where the step went: our hooks, the platform's reset or
            // rebuild between them, and the first frame after the restore.
            const double partsStart = stepStart + (settled > 0.0 ? settled : 0.0);
            char figure[64];
            std::snprintf(figure, sizeof figure, "%s_part_our_hooks", script[stepIndex].figure);
            BenchFigure(figure, hookSeconds * 1000.0);
            std::snprintf(figure, sizeof figure, "%s_part_platform", script[stepIndex].figure);
            BenchFigure(figure, Milliseconds(partsStart, restoreEnd) - hookSeconds * 1000.0);
            std::snprintf(figure, sizeof figure, "%s_part_first_frame", script[stepIndex].figure);
            BenchFigure(figure, Milliseconds(restoreEnd, end));
            measuring = false;
            ++stepIndex;
            ScheduleNext();
            return;
        }
        if (countingFrames)
        {
            CountFrame();
            return;
        }
        if (rateStart > 0.0)
        {
            MeasureRate();
            return;
        }
        if (waitFrames > 0 && --waitFrames == 0)
            PostMessageA(mainWindow, kRunStep, 0, 0);
    }

    void ScheduleNext()
    {
        waitFrames = script[stepIndex].framesBefore;
        if (waitFrames == 0)
            PostMessageA(mainWindow, kRunStep, 0, 0);
    }

    void RunStep()
    {
        const Step& step = script[stepIndex];
        switch (step.action)
        {
        case kGrow:
        case kShrink:
        {
            const int width = step.action == kGrow ? kGrownClientWidth : kClientSize;
            const int height = step.action == kGrow ? kGrownClientHeight : kClientSize;
            RECT frame = {0, 0, width, height};
            AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_STYLE)),
                             GetMenu(mainWindow) != nullptr);
            Measure();
            SetWindowPos(mainWindow, nullptr, 0, 0, frame.right - frame.left,
                         frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
            callSeconds = BenchSeconds() - stepStart;
            break;
        }
        case kToFullscreen:
        case kToWindow:
            Measure();
            SendMessageA(mainWindow, WM_COMMAND, IDM_TOGGLEFULLSCREEN, 0);
            break;
        case kDialogOk:
            // The press is timed where it happens, inside the dialog's loop.
            measuring = true;
            SetTimer(nullptr, 0, 20, PressOk);
            SendMessageA(mainWindow, WM_COMMAND, IDM_CHANGEDEVICE, 0);
            break;
        case kFrameRate:
            rateStart = BenchSeconds();
            rateFrames = 0;
            // The line as it stands is no update; only the next change is.
            CopyBoundedString(lastStats, statsLine, kStatsLineSize);
            statsChanges = 0;
            break;
        case kCountFrames:
            BenchCountAllocations(true);
            drawCallsBefore = BenchDrawCalls();
            countingFrames = true;
            rateFrames = 0;
            break;
        case kDone:
            BenchFigure("peak_memory", BenchPeakWorkingSetMiB());
            // Exit is timed from the close to Run's return (main reports
            // it), with our hooks' share as for the other steps.
            Measure();
            PostMessageA(mainWindow, WM_CLOSE, 0, 0);
            break;
        }
    }

    void Measure()
    {
        measuring = true;
        stepStart = BenchSeconds();
        hookSeconds = 0.0;
        resetStart = 0.0;
        callSeconds = 0.0;
    }

    void NoteHook(double start)
    {
        if (measuring)
            hookSeconds += BenchSeconds() - start;
    }

    static void CALLBACK PressOk(HWND, UINT, UINT_PTR timer, DWORD)
    {
        HWND dialog = FindWindowA(nullptr, kDialogTitle);
        if (!dialog || !probed)
            return;
        KillTimer(nullptr, timer);
        probed->stepStart = BenchSeconds();
        probed->hookSeconds = 0.0;
        probed->resetStart = 0.0;
        probed->callSeconds = 0.0;
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    }

    void MeasureRate()
    {
        ++rateFrames;
        const double now = BenchSeconds();
        if (std::strcmp(lastStats, statsLine) != 0)
        {
            ++statsChanges;
            // The shell has just counted the frames since its last update;
            // the rate between two updates is what its line should show.
            if (statsChanges > 1)
            {
                const double measured = (rateFrames - statsFrame) / (now - statsTime);
                const double shown = std::atof(statsLine);
                BenchFigure("stats_line_deviation_percent", (shown - measured) / measured * 100.0);
            }
            CopyBoundedString(lastStats, statsLine, kStatsLineSize);
            statsTime = now;
            statsFrame = rateFrames;
        }
        if (now - rateStart >= kFrameRateSeconds)
        {
            BenchFigure("frames_per_second", rateFrames / (now - rateStart));
            rateStart = 0.0;
            ++stepIndex;
            ScheduleNext();
        }
    }

    void CountFrame()
    {
        if (++rateFrames < kCountedFrames)
            return;
        BenchCountAllocations(false);
        BenchFigure("allocations_per_frame",
                    static_cast<double>(BenchAllocations()) / kCountedFrames);
        BenchFigure("draw_calls_per_frame",
                    static_cast<double>(BenchDrawCalls() - drawCallsBefore) / kCountedFrames);
        countingFrames = false;
        ReportMissRatios(teapot, renderDevice);
        ReportCreateParts(overlayFont, teapot, renderDevice);
        ReportResetParts();
        ++stepIndex;
        ScheduleNext();
    }

    // The restore's parts one by one, on the invalidated device: figures
    // "restore_part_<what>", each the median of three.
    void ReportRestoreParts()
    {
        auto timed = [this](const char* name, auto make, auto drop)
        {
            double times[3];
            for (double& t : times)
            {
                const double start = BenchSeconds();
                make();
                t = Milliseconds(start, BenchSeconds());
                drop();
            }
            std::sort(times, times + 3);
            char figure[64];
            std::snprintf(figure, sizeof figure, "restore_part_%s", name);
            BenchFigure(figure, times[1]);
        };
        timed(
            "effect", [this] { effect->OnResetDevice(); }, [this] { effect->OnLostDevice(); });
        timed(
            "ground_clone", [this] { ground->CreateDrawMesh(renderDevice); },
            [this] { ground->ReleaseDrawMesh(); });
        ID3DXMesh* source = teapot->SourceMesh();
        ID3DXMesh* clone = nullptr;
        timed(
            "teapot_clone",
            [&] {
                source->CloneMesh(source->GetOptions(), kTangentVertexDeclaration, renderDevice,
                                  &clone);
            },
            [&] { ReleaseAndNull(clone); });
        source->CloneMesh(source->GetOptions(), kTangentVertexDeclaration, renderDevice, &clone);
        timed(
            "teapot_normals", [&] { D3DXComputeNormals(clone, nullptr); }, [] {});
        timed(
            "teapot_tangents", [&] { ComputeTangents(clone); }, [] {});
        ReleaseAndNull(clone);
        timed(
            "font", [this] { overlayFont->CreateDrawResources(); },
            [this] { overlayFont->ReleaseDrawResources(); });
    }

    // What the platform's Reset costs with each part of what the program
    // holds, at the end of the run: the device with everything and the
    // programs of a frame just drawn, without the programs, then without the
    // effect, the meshes and the textures, one after the other. Each reset
    // runs on a device with nothing queued; figures "reset_alone_<case>".
    void ReportResetParts()
    {
        constexpr int kRepeats = 3;
        auto timedReset = [this](bool frameBefore)
        {
            if (frameBefore && SUCCEEDED(RestoreDeviceResources()))
            {
                CParallaxApp::RenderFrame();
                renderDevice->Present(nullptr, nullptr, nullptr, nullptr);
                InvalidateDeviceResources();
            }
            BenchFinishDeviceWork(renderDevice);
            const double start = BenchSeconds();
            renderDevice->Reset(&presentParams);
            return Milliseconds(start, BenchSeconds());
        };
        auto report = [&](const char* name, bool frameBefore)
        {
            double times[kRepeats];
            for (double& t : times)
                t = timedReset(frameBefore);
            std::sort(times, times + kRepeats);
            char figure[64];
            std::snprintf(figure, sizeof figure, "reset_alone_%s", name);
            BenchFigure(figure, times[kRepeats / 2]);
        };
        resourcesLive = false;
        InvalidateDeviceResources();
        ReportRestoreParts();
        report("after_a_frame", true);
        report("nothing_drawn", false);
        // The textures in the renderer, as a frame leaves them, but no program.
        auto preloaded = [this](bool)
        {
            PreLoadTextures();
            BenchFinishDeviceWork(renderDevice);
            const double start = BenchSeconds();
            renderDevice->Reset(&presentParams);
            return Milliseconds(start, BenchSeconds());
        };
        {
            double times[kRepeats];
            for (double& t : times)
                t = preloaded(false);
            std::sort(times, times + kRepeats);
            BenchFigure("reset_alone_textures_in_renderer", times[kRepeats / 2]);
        }
        ReleaseAndNull(effect);
        report("without_effect", false);
        teapot->Unload();
        ground->Unload();
        report("without_meshes", false);
        ReleaseAndNull(heightTexture);
        ReleaseAndNull(normalTexture);
        overlayFont->ReleaseAtlas();
        report("without_textures", false);
        ReleaseAndNull(tangentDeclaration);
        report("without_declaration", false);
        if (SUCCEEDED(RestoreDeviceResources()))
            resourcesLive = true;
    }

public:
    void ReportExit()
    {
        if (!measuring || script[stepIndex].action != kDone)
            return;
        BenchFigure("exit", Milliseconds(stepStart, BenchSeconds()));
        BenchFigure("exit_part_our_hooks", hookSeconds * 1000.0);
    }

    const Step* script = kScript;
    bool managedClone = false;

private:
    int64_t windowMade = 0;
    int64_t deviceMade = 0;
    int64_t resourcesLoaded = 0;
    int64_t resourcesRestored = 0;
    int64_t loopEntered = 0;
    double memoryBeforeFrame = 0.0;
    int frames = 0;
    int stepIndex = 0;
    int waitFrames = 0;
    bool measuring = false;
    double stepStart = 0.0;
    double hookSeconds = 0.0;
    double restoreEnd = 0.0;
    double renderEnd = 0.0;
    double resetStart = 0.0; // the step's first InvalidateDeviceResources
    bool resizing = false;   // the step is a resize whose reset has begun
    double queuedFinished = 0.0;
    double invalidateEnd = 0.0;
    double resetCallEnd = 0.0;
    double callSeconds = 0.0; // how long the call that started the step took
    double rateStart = 0.0;
    int rateFrames = 0;
    char lastStats[kStatsLineSize] = "";
    double statsTime = 0.0;
    int statsFrame = 0;
    int statsChanges = 0;
    bool countingFrames = false;
    uint64_t drawCallsBefore = 0;
};
} // namespace

int main(int argc, char** argv)
{
    mainEntered = BenchEpochMicroseconds();
    if (argc > 1 && !std::strcmp(argv[1], "--allocations"))
        mode = Mode::Allocations;
    else if (argc > 1 && !std::strcmp(argv[1], "--memory"))
        mode = Mode::Memory;
    else if (argc > 1 && !std::strcmp(argv[1], "--exit"))
        mode = Mode::Exit;
    if (mode == Mode::Allocations && !BenchInstallAllocationCounter())
    {
        std::fprintf(stderr, "parallax-probe: cannot count allocations\n");
        return 1;
    }

    CProbedApp app;
    probed = &app;
    app.managedClone = argc > 1 && !std::strcmp(argv[argc - 1], "--managed-clone");
    app.script = mode == Mode::Script        ? kScript
                 : mode == Mode::Allocations ? kAllocationScript
                 : mode == Mode::Memory      ? kMemoryScript
                                             : kExitScript;
    InitCommonControls();
    int result = 1;
    if (SUCCEEDED(app.Create(GetModuleHandleA(nullptr))))
    {
        result = app.Run();
        app.ReportExit();
    }
    probed = nullptr;
    return result;
}
