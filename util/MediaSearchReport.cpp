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

// What the search was told to try: the folders it looked in, as the line
// lists them, and the path of the first file that opened.
class CSearchRecord : public CMediaSearchListener
{
public:
    bool Tried(MediaCandidate candidate, const char* folder, const char* fileName,
               bool opens) override
    {
        tried = true;
        if (opens)
        {
            CopyBoundedString(found, folder, MAX_PATH);
            Append(found, MAX_PATH, fileName);
        }
        if (candidate == MediaCandidate::FullPath)
        {
            CopyBoundedString(firstFolder, folder, MAX_PATH);
            Append(searched, kReportSize, folder);
        }
        else if (!folder)
        {
            Append(searched, kReportSize, ", no DirectX SDK media folder registered");
        }
        else if (candidate != MediaCandidate::BareName || lstrcmpiA(folder, firstFolder) != 0)
        {
            // The current folder is named once where the name was bare.
            if (searched[0])
                Append(searched, kReportSize, ", ");
            Append(searched, kReportSize, folder);
        }
        return true;
    }

    bool tried = false;
    char found[MAX_PATH] = "";
    char firstFolder[MAX_PATH] = "";
    char searched[kReportSize] = "";
};
} // namespace

HRESULT DescribeMediaSearch(char* buffer, int size, const char* name, MediaLookup lookup)
{
    if (!buffer || size < 1 || !name)
        return E_INVALIDARG;
    buffer[0] = '\0';

    // The search itself says where it looked.
    CSearchRecord record;
    char path[MAX_PATH] = "";
    if (lookup == MediaLookup::WorkingFolder)
        LocateWorkingFolderFile(path, MAX_PATH, name, &record);
    else
        LocateMediaFile(path, MAX_PATH, name, &record);
    if (!record.tried)
    {
        std::snprintf(buffer, static_cast<size_t>(size),
                      "\"%s\" was not found: its full path is longer than %d characters\n", name,
                      MAX_PATH - 1);
        return S_OK;
    }
    if (record.found[0])
    {
        std::snprintf(buffer, static_cast<size_t>(size),
                      "\"%s\" was found at %s but could not be loaded from it\n", name,
                      record.found);
        return S_OK;
    }

    std::snprintf(buffer, static_cast<size_t>(size), "\"%s\" was not found; searched: %s", name,
                  record.searched);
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
