// Parallax Teapot. Until the scene arrives, the application clears the back
// buffer to the scene's colour on top of the full shell.
#include <windows.h>
#include <commctrl.h>

#include "shell/GraphicsApp.h"

namespace
{
constexpr D3DCOLOR kClearColor = 0x000060C0;
} // namespace

class CParallaxApp : public CGraphicsApp
{
public:
    CParallaxApp()
    {
        caption = "main";
        initialClientWidth = 512;
        initialClientHeight = 512;
        enumerator.wantsDepthBuffer = true;
        fullscreenCursor = false;
        preferFullscreen = false;
    }

    HRESULT RenderFrame() override
    {
        if (FAILED(renderDevice->BeginScene()))
            return S_OK;
        renderDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColor, 1.0f, 0);
        renderDevice->EndScene();
        return S_OK;
    }
};

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    CParallaxApp app;
    InitCommonControls();
    int result = 0;
    if (SUCCEEDED(app.Create(instance)))
        result = app.Run();
    return result;
}
