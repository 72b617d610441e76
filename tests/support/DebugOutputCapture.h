// The lines that code under test writes with OutputDebugStringA, caught in
// process: the platform raises DBG_PRINTEXCEPTION_C for each line, and a
// vectored handler sees it first, keeps the text and lets the platform go on
// as if it were not there. One capture at a time; single thread.
#pragma once

#include <windows.h>

#include <string>

class CDebugOutputCapture
{
public:
    CDebugOutputCapture()
    {
        Text().clear();
        handler = AddVectoredExceptionHandler(1, Keep);
    }
    ~CDebugOutputCapture()
    {
        if (handler)
            RemoveVectoredExceptionHandler(handler);
    }
    CDebugOutputCapture(const CDebugOutputCapture&) = delete;
    CDebugOutputCapture& operator=(const CDebugOutputCapture&) = delete;

    // Everything written since the capture began, line after line.
    const std::string& Lines() const { return Text(); }

private:
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static LONG CALLBACK Keep(EXCEPTION_POINTERS* exception)
    {
        const EXCEPTION_RECORD* record = exception->ExceptionRecord;
        if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2 &&
            record->ExceptionInformation[1])
        {
            const char* line = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
            Text().append(line,
                          strnlen(line, static_cast<size_t>(record->ExceptionInformation[0])));
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }
    void* handler = nullptr;
};
