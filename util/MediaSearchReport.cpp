#include "util/MediaSearchReport.h"

#include <cstdio>
#include <cstring>

#include "util/MediaSearch.h"

namespace
{
constexpr int kReportSize = 1024;

// Appends text to buffer, cut to fit.
void Append(char* buffer, int size, const char* text)
{
    const size_t used = std::strlen(buffer);
    if (used + 1 < static_cast<size_t>(size))
        CopyBoundedString(buffer + used, text, static_cast<int>(size - used));
}
} // namespace

HRESULT DescribeMediaSearch(char* buffer, int size, const char* name, MediaLookup lookup)
{
    if (!buffer || size < 1 || !name)
        return E_INVALIDARG;
    buffer[0] = '\0';

    // The candidates of the search: the name's full path, its final component
    // in the current directory, and that component in the SDK media folder.
    char fullPath[MAX_PATH] = "";
    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(name, MAX_PATH, fullPath, &filePart);
    if (length == 0 || length >= MAX_PATH)
    {
        std::snprintf(buffer, static_cast<size_t>(size),
                      "\"%s\" was not found: its full path is longer than %d characters\n", name,
                      MAX_PATH - 1);
        return S_OK;
    }
    char bareName[MAX_PATH] = "";
    if (filePart)
        CopyBoundedString(bareName, filePart, MAX_PATH);
    char folder[MAX_PATH] = "";
    CopyBoundedString(folder, fullPath, MAX_PATH);
    if (filePart)
        folder[filePart - fullPath] = '\0';
    char currentFolder[MAX_PATH] = "";
    const DWORD currentLength = GetCurrentDirectoryA(MAX_PATH, currentFolder);
    if (currentLength > 0 && currentLength + 1 < MAX_PATH &&
        currentFolder[currentLength - 1] != '\\')
        Append(currentFolder, MAX_PATH, "\\");

    char root[MAX_PATH] = "";
    bool haveRoot = false;
    char sdkPath[MAX_PATH] = "";
    if (lookup == MediaLookup::MediaSearch)
    {
        haveRoot = SUCCEEDED(GetMediaSearchRoot(root, MAX_PATH));
        if (haveRoot && std::strlen(root) + std::strlen(bareName) < MAX_PATH)
        {
            CopyBoundedString(sdkPath, root, MAX_PATH);
            Append(sdkPath, MAX_PATH, bareName);
        }
    }

    char bareInCurrent[MAX_PATH] = "";
    CopyBoundedString(bareInCurrent, currentFolder, MAX_PATH);
    Append(bareInCurrent, MAX_PATH, bareName);

    const char* found = nullptr;
    if (OpensForReading(fullPath))
        found = fullPath;
    else if (lookup == MediaLookup::MediaSearch && bareName[0] && OpensForReading(bareName))
        found = bareInCurrent;
    else if (sdkPath[0] && OpensForReading(sdkPath))
        found = sdkPath;
    if (found)
    {
        std::snprintf(buffer, static_cast<size_t>(size),
                      "\"%s\" was found at %s but could not be loaded from it\n", name, found);
        return S_OK;
    }

    std::snprintf(buffer, static_cast<size_t>(size), "\"%s\" was not found; searched: %s", name,
                  folder);
    if (lookup == MediaLookup::MediaSearch)
    {
        if (lstrcmpiA(folder, currentFolder) != 0)
        {
            Append(buffer, size, ", ");
            Append(buffer, size, currentFolder);
        }
        if (haveRoot)
        {
            Append(buffer, size, ", ");
            Append(buffer, size, root);
        }
        else
        {
            Append(buffer, size, ", no DirectX SDK media folder registered");
        }
    }
    Append(buffer, size, "\n");
    // A cut line still ends the debugger line.
    const size_t used = std::strlen(buffer);
    if (used > 0 && buffer[used - 1] != '\n')
        buffer[used - 1] = '\n';
    return S_OK;
}

HRESULT TraceMediaSearch(HRESULT code, const char* name, MediaLookup lookup)
{
    char line[kReportSize];
    if (SUCCEEDED(DescribeMediaSearch(line, kReportSize, name, lookup)))
        OutputDebugStringA(line);
    return code;
}
