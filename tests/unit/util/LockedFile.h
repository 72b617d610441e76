// A file held open without sharing for the life of the object, so that
// nobody else can open it meanwhile.
#pragma once

#include <windows.h>

#include <string>

class CLockedFile
{
public:
    explicit CLockedFile(const std::string& path)
        : handle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr))
    {
    }
    ~CLockedFile()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    bool IsLocked() const { return handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle;
};
