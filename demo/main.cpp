// Parallax Teapot: until the application shell exists, the program only opens
// its window and runs a message loop.
#include <windows.h>

#include "resources/resource.h"

namespace
{
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDM_EXIT)
            SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN_ICON));
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "D3D Window";
    RegisterClassA(&windowClass);

    RECT frame = {0, 0, 512, 512};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW | WS_VISIBLE, TRUE);
    HWND window = CreateWindowExA(0, "D3D Window", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr,
                                  LoadMenuA(instance, MAKEINTRESOURCEA(IDR_MAIN_MENU)), instance,
                                  nullptr);
    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_MAIN_ACCEL));

    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
    {
        if (!accelerators || !TranslateAcceleratorA(window, accelerators, &message))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return static_cast<int>(message.wParam);
}
