// A whole file opened read-only, at most a given number of bytes, mapped into
// memory rather than copied, so that a reader costs only what it reads. Others
// may read the file while the view is open, none may write it, so the bytes
// checked are the bytes used. A file larger than the bound is not mapped at
// all, so that a size on disk cannot ask for more than its reader allows; the
// caller says why.
#pragma once

#include <windows.h>

#include <cstddef>

// Not copied: the view has one owner.
class CReadOnlyFileView
{
public:
    CReadOnlyFileView() = default;
    CReadOnlyFileView(const CReadOnlyFileView&) = delete;
    CReadOnlyFileView& operator=(const CReadOnlyFileView&) = delete;
    ~CReadOnlyFileView() { Close(); }

    // S_OK with the bytes mapped; the system's code when the file cannot be
    // opened, sized or mapped, and HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)
    // when it holds more than maxBytes (FileBytes then gives its size).
    HRESULT Open(const char* path, size_t maxBytes);
    void Close();

    // Never null while open, even for an empty file (which cannot be mapped).
    const BYTE* Bytes() const { return bytes; }
    size_t Size() const { return size; }
    // The size the file had when it was opened, mapped or not.
    unsigned long long FileBytes() const { return fileBytes; }
    // What failed in the last Open: the size could not be read, or the file
    // could not be mapped; neither when it could not be opened or was too large.
    enum class Step
    {
        None,
        Size,
        Map
    };
    Step FailedStep() const { return failedStep; }

private:
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    const void* view = nullptr;
    const BYTE* bytes = nullptr;
    size_t size = 0;
    unsigned long long fileBytes = 0;
    Step failedStep = Step::None;
};
