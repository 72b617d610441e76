// The loading failures' trace line on the debugger output, in the format of
// the DirectX SDK's error library:
//   "<file>(<line>): <message> (hr=<symbolic name> (0x<code>))\n"
// Used instead of dxerr9's DXTraceA, whose MinGW build formats the line number
// with a conversion wsprintfA does not know and so reads a number as a string
// (a crash under Wine). Returns the code unchanged. With popUp set the line is
// also shown in a box titled "Unexpected error encountered"; the program
// never asks for that.
#pragma once

#include <windows.h>

constexpr int kTraceLineSize = 512;

// Fills buffer (size counts the NUL) with the line; E_INVALIDARG for a null
// buffer or a size below 1. A long message is cut, the line always ends in NUL.
HRESULT FormatTraceLine(char* buffer, int size, const char* file, DWORD line, HRESULT code,
                        const char* message);

HRESULT TraceError(const char* file, DWORD line, HRESULT code, const char* message, BOOL popUp);
