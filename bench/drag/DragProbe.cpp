// The demo as a user drags its frame, for the settle-wait benchmark: the
// program's own application object, which writes the time of every size the
// window manager gives the window and of every reset the shell makes.
//   parallax-drag-probe SECONDS
// Run in the folder that holds the media. It prints "size EPOCH_US W H" for
// each WM_SIZE outside a sizing loop, "reset EPOCH_US W H" for each reset
// with the new back buffer's size, "ready EPOCH_US" after the first frame,
// and ends itself after SECONDS.
#include "bench/common/BenchProbe.h"
#include "demo/ParallaxApp.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>

namespace
{
class CDragProbe : public CParallaxApp
{
public:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SIZE && wParam == SIZE_RESTORED)
            Print("size", LOWORD(lParam), HIWORD(lParam));
        return CParallaxApp::HandleMessage(window, message, wParam, lParam);
    }

    HRESULT RestoreDeviceResources() override
    {
        if (restores++ > 0)
            Print("reset", backBufferInfo.Width, backBufferInfo.Height);
        return CParallaxApp::RestoreDeviceResources();
    }

    HRESULT RenderFrame() override
    {
        const HRESULT hr = CParallaxApp::RenderFrame();
        if (!ready)
        {
            ready = true;
            std::printf("ready %lld\n", static_cast<long long>(BenchEpochMicroseconds()));
            std::fflush(stdout);
        }
        return hr;
    }

private:
    static void Print(const char* what, unsigned width, unsigned height)
    {
        std::printf("%s %lld %u %u\n", what, static_cast<long long>(BenchEpochMicroseconds()),
                    width, height);
        std::fflush(stdout);
    }

    int restores = 0;
    bool ready = false;
};

void CALLBACK EndRun(HWND, UINT, UINT_PTR, DWORD)
{
    if (CGraphicsApp::currentApp && CGraphicsApp::currentApp->mainWindow)
        PostMessageA(CGraphicsApp::currentApp->mainWindow, WM_CLOSE, 0, 0);
}
} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    CDragProbe app;
    InitCommonControls();
    int result = 1;
    if (SUCCEEDED(app.Create(GetModuleHandleA(nullptr))))
    {
        SetTimer(nullptr, 0, static_cast<UINT>(seconds * 1000.0), EndRun);
        result = app.Run();
    }
    return result;
}
