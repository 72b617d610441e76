/*
 * Finds out where each stream's text can go and writes it there, with a message box as the last
 * resort. Target looks once per stream and keeps the answer in targets, a failed search included,
 * so later calls repeat neither the lookup nor the attach. Both streams share the one parent
 * console handle.
 */
#include "demo/ConsoleOutput.h"

#include <windows.h>

#include <cstring>

namespace
{
const char kBoxCaption[] = "main";

struct ConsoleTarget
{
    bool looked = false;
    HANDLE handle = INVALID_HANDLE_VALUE;
};

ConsoleTarget targets[2];
HANDLE parentConsole = INVALID_HANDLE_VALUE;
bool parentConsoleTried = false;

bool Usable(HANDLE handle)
{
    // GetStdHandle may give null or a stale handle; the file type query weeds out the latter.
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The console of the process that started this one, opened once for both
// streams.
HANDLE ParentConsole()
{
    if (!parentConsoleTried)
    {
        // Set before the attempt, so a failed attach is not tried again for the other stream.
        parentConsoleTried = true;
        if (AttachConsole(ATTACH_PARENT_PROCESS))
            parentConsole =
                CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    return parentConsole;
}

HANDLE Target(ConsoleStream stream)
{
    ConsoleTarget& target = targets[stream == ConsoleStream::Error ? 1 : 0];
    if (!target.looked)
    {
        target.looked = true;
        HANDLE given =
            GetStdHandle(stream == ConsoleStream::Error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
        // The stream's own handle comes first, so redirected text reaches its file even when a
        // parent console exists.
        target.handle = Usable(given) ? given : ParentConsole();
        if (!Usable(target.handle))
            target.handle = INVALID_HANDLE_VALUE;
    }
    return target.handle;
}
} // namespace

bool ConsoleAvailable(ConsoleStream stream)
{
    return Target(stream) != INVALID_HANDLE_VALUE;
}

void WriteConsoleText(ConsoleStream stream, const char* text)
{
    HANDLE handle = Target(stream);
    if (handle == INVALID_HANDLE_VALUE || !text)
        return;
    const DWORD length = static_cast<DWORD>(std::strlen(text));
    DWORD written = 0;
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console; files and pipes need WriteFile, since
    // WriteConsoleA rejects them.
    if (GetConsoleMode(handle, &mode))
        WriteConsoleA(handle, text, length, &written, nullptr);
    else
        WriteFile(handle, text, length, &written, nullptr);
}

void ShowConsoleOrBox(ConsoleStream stream, const char* text)
{
    if (ConsoleAvailable(stream))
    {
        WriteConsoleText(stream, text);
        return;
    }
    MessageBoxA(nullptr, text, kBoxCaption,
                MB_OK | (stream == ConsoleStream::Error ? MB_ICONERROR : MB_ICONINFORMATION));
}
