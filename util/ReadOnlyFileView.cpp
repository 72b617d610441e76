#include "util/ReadOnlyFileView.h"

#include <new>

HRESULT CReadOnlyFileView::Open(const char* path, size_t maxBytes)
{
    Close();
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    HRESULT hr = S_OK;
    LARGE_INTEGER length = {};
    if (!GetFileSizeEx(file, &length))
        hr = HRESULT_FROM_WIN32(GetLastError());
    else if ((fileBytes = static_cast<unsigned long long>(length.QuadPart)) > maxBytes)
        hr = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    else
    {
        const DWORD wanted = static_cast<DWORD>(length.QuadPart);
        // An empty file still has a block, so that Bytes() is never null.
        bytes.reset(new (std::nothrow) BYTE[wanted > 0 ? wanted : 1]);
        DWORD got = 0;
        if (!bytes)
            hr = E_OUTOFMEMORY;
        else if (wanted > 0 &&
                 (!ReadFile(file, bytes.get(), wanted, &got, nullptr) || got != wanted))
        {
            hr = HRESULT_FROM_WIN32(GetLastError());
            if (SUCCEEDED(hr))
                hr = E_FAIL; // the file was cut short while being read
        }
        else
            size = wanted;
    }
    CloseHandle(file);
    if (FAILED(hr))
    {
        bytes.reset();
        size = 0;
    }
    return hr;
}

void CReadOnlyFileView::Close()
{
    bytes.reset();
    size = 0;
    fileBytes = 0;
}
