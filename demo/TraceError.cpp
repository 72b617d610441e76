/*
 * Formats a source position, a result code and a message as one line for the debugger and, on
 * request, a message box; TraceError gives the code back unchanged, so a caller can report and
 * return in one statement.
 */
#include "demo/TraceError.h"

#include <dxerr9.h>

#include <cstdio>

#include "demo/ParallaxApp.h"

HRESULT FormatTraceLine(char* buffer, int size, const char* file, DWORD line, HRESULT code,
                        const char* message)
{
    if (!buffer || size < 1)
        return E_INVALIDARG;
    char lineText[16];
    std::snprintf(lineText, sizeof(lineText), "%lu", static_cast<unsigned long>(line));
    const char* name = DXGetErrorString9A(code);
    // A line too long for the buffer is cut to size - 1 characters and a zero, still with S_OK.
    std::snprintf(buffer, static_cast<size_t>(size), "%s(%s): %s (hr=%s (0x%08x))\n",
                  file ? file : "", lineText, message ? message : "", name ? name : "",
                  static_cast<unsigned>(code));
    return S_OK;
}

HRESULT TraceError(const char* file, DWORD line, HRESULT code, const char* message, BOOL popUp)
{
    char text[kTraceLineSize];
    FormatTraceLine(text, kTraceLineSize, file, line, code, message);
    OutputDebugStringA(text);
    if (popUp)
        ShowDemoMessageBox(text, "Unexpected error encountered", MB_OK | MB_ICONERROR);
    return code;
}
