/*
 * Acquires a file handle, a mapping and a view, in that order, and gives them up in reverse. Open
 * starts with Close, so one object can serve file after file, and a failure after the file was
 * opened goes through Close again, leaving nothing held. A pointer from Bytes ends with the next
 * Open or Close.
 */
#include "util/ReadOnlyFileView.h"

namespace
{
// What an empty view points at.
const BYTE kNoBytes[1] = {};
} // namespace

HRESULT CReadOnlyFileView::Open(const char* path, size_t maxBytes)
{
    Close();
    file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        // HRESULT_FROM_WIN32(0) is S_OK, which would report a failed open as success.
        return FAILED(hr) ? hr : E_FAIL;
    }
    HRESULT hr = S_OK;
    LARGE_INTEGER length = {};
    if (!GetFileSizeEx(file, &length))
    {
        hr = HRESULT_FROM_WIN32(GetLastError());
        failedStep = Step::Size;
    }
    else if ((fileBytes = static_cast<unsigned long long>(length.QuadPart)) > maxBytes)
        hr = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    else if (fileBytes == 0)
        bytes = kNoBytes;
    else
    {
        mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping)
            view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        // Also true when the mapping failed, since Close left view null.
        if (!view)
        {
            hr = HRESULT_FROM_WIN32(GetLastError());
            if (SUCCEEDED(hr))
                hr = E_FAIL;
            failedStep = Step::Map;
        }
        else
        {
            bytes = static_cast<const BYTE*>(view);
            // The cast loses nothing, as fileBytes is at most maxBytes, a size_t.
            size = static_cast<size_t>(fileBytes);
        }
    }
    if (FAILED(hr))
    {
        // Close clears both, but FileBytes and FailedStep must still answer after a failure.
        const unsigned long long told = fileBytes;
        const Step step = failedStep;
        Close();
        fileBytes = told;
        failedStep = step;
    }
    return hr;
}

void CReadOnlyFileView::Close()
{
    if (view)
        UnmapViewOfFile(view);
    if (mapping)
        CloseHandle(mapping);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    mapping = nullptr;
    view = nullptr;
    bytes = nullptr;
    size = 0;
    fileBytes = 0;
    failedStep = Step::None;
}
