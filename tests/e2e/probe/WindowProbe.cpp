// What the end-to-end scripts cannot see from X: the windows of another
// program by title, with their controls' classes, places and texts, the
// version resource of a file, and the display's DPI. Run under Wine in the
// same prefix as the program it looks at; one line per fact on stdout.
//   window_probe windows TITLE   top-level windows titled TITLE and their controls
//   window_probe version PATH    the version resource's fields
//   window_probe dpi             the DPI the system reports
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace
{
struct Search
{
    const char* title;
    int found;
};

// A text on one line: its line breaks as spaces.
void Flatten(char* text)
{
    for (char* c = text; *c; ++c)
        if (*c == '\r' || *c == '\n')
            *c = ' ';
}

BOOL CALLBACK PrintChild(HWND child, LPARAM lParam)
{
    HWND top = reinterpret_cast<HWND>(lParam);
    char className[64] = "";
    char text[256] = "";
    GetClassNameA(child, className, sizeof(className));
    GetWindowTextA(child, text, sizeof(text));
    Flatten(text);
    RECT rect = {};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&rect), 2);
    std::printf("child class=%s id=%d visible=%d rect=%ld,%ld,%ld,%ld text=%s\n", className,
                GetDlgCtrlID(child), IsWindowVisible(child) ? 1 : 0, rect.left, rect.top,
                rect.right, rect.bottom, text);
    return TRUE;
}

BOOL CALLBACK PrintTopLevel(HWND window, LPARAM lParam)
{
    Search* search = reinterpret_cast<Search*>(lParam);
    char text[256] = "";
    GetWindowTextA(window, text, sizeof(text));
    if (!IsWindowVisible(window) || std::strcmp(text, search->title) != 0)
        return TRUE;
    ++search->found;
    char className[64] = "";
    GetClassNameA(window, className, sizeof(className));
    RECT client = {};
    GetClientRect(window, &client);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    std::printf("window class=%s client=%ldx%ld process=%lu\n", className, client.right,
                client.bottom, process);
    EnumChildWindows(window, PrintChild, reinterpret_cast<LPARAM>(window));
    return TRUE;
}

int PrintWindows(const char* title)
{
    Search search = {title, 0};
    EnumWindows(PrintTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found > 0 ? 0 : 1;
}

int PrintVersion(const char* path)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
    {
        std::printf("no version resource (error %lu)\n", GetLastError());
        return 1;
    }
    static BYTE data[65536];
    if (size > sizeof(data) || !GetFileVersionInfoA(path, 0, size, data))
        return 1;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueA(data, "\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
        std::printf("Fixed=%u.%u.%u.%u Product=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS),
                    LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                    LOWORD(fixed->dwFileVersionLS), HIWORD(fixed->dwProductVersionMS),
                    LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                    LOWORD(fixed->dwProductVersionLS));
    for (const char* field :
         {"ProductName", "ProductVersion", "FileVersion", "FileDescription", "OriginalFilename"})
    {
        char query[96];
        std::snprintf(query, sizeof(query), "\\StringFileInfo\\040904B0\\%s", field);
        char* value = nullptr;
        if (VerQueryValueA(data, query, reinterpret_cast<void**>(&value), &length) && value)
            std::printf("%s=%s\n", field, value);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Places and sizes in the display's own pixels, as the program's are.
    SetProcessDPIAware();
    if (argc == 3 && !std::strcmp(argv[1], "windows"))
        return PrintWindows(argv[2]);
    if (argc == 3 && !std::strcmp(argv[1], "version"))
        return PrintVersion(argv[2]);
    if (argc == 2 && !std::strcmp(argv[1], "dpi"))
    {
        HDC screen = GetDC(nullptr);
        std::printf("dpi=%d\n", GetDeviceCaps(screen, LOGPIXELSY));
        ReleaseDC(nullptr, screen);
        return 0;
    }
    std::fprintf(stderr, "usage: window_probe windows TITLE | version PATH | dpi\n");
    return 2;
}
