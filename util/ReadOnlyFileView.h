// A whole file opened read-only, at most a given number of bytes: its bytes
// in one block of exactly the file's size, released with the view. A file
// larger than the bound is not read at all, so that a size on disk cannot
// ask for more memory than its reader allows; the caller says why.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

// Not copied: the block has one owner.
class CReadOnlyFileView
{
public:
    // S_OK with the bytes read; the system's code when the file cannot be
    // opened or read, E_OUTOFMEMORY without a block, and
    // HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) when it holds more than
    // maxBytes (FileBytes then gives its size).
    HRESULT Open(const char* path, size_t maxBytes);
    void Close();

    const BYTE* Bytes() const { return bytes.get(); }
    size_t Size() const { return size; }
    // The size the file had when it was opened, read or not.
    unsigned long long FileBytes() const { return fileBytes; }

private:
    std::unique_ptr<BYTE[]> bytes;
    size_t size = 0;
    unsigned long long fileBytes = 0;
};
