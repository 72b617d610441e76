/*
 * Finds a media file by trying up to three places in turn: the full path of the given name, the
 * bare file name in the current directory, and the SDK's media folder from the registry.
 * LocateMediaFile builds candidates in the caller's buffer, so that buffer changes during the
 * search and holds the answer at the end. An optional listener hears of each attempt and can end
 * the search after either of the first two.
 */
#include "util/MediaSearch.h"

#include <cstring>

namespace
{
const char kSdkKey[] = "Software\\Microsoft\\DirectX SDK";
const char kSamplesPathValue[] = "DX9SDK Samples Path";
const char kMediaSuffix[] = "\\Media\\";
constexpr int kBareNameSize = MAX_PATH;

// A value of another type (a number, binary data) is no folder name; taking
// it byte for byte would make up a path from whatever it holds.
bool IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}
} // namespace

// Tests by really opening the file, so a folder, a file without read access or one that another
// process holds open for writing counts as not found.
bool OpensForReading(const char* path)
{
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// strncpy leaves no terminator when the source fills the buffer, so the last byte is set by hand.
// Truncation still returns S_OK: "abcdef" with size 4 gives "abc".
HRESULT CopyBoundedString(char* destination, const char* source, int size)
{
    if (!destination || !source || size < 1)
        return E_INVALIDARG;
    std::strncpy(destination, source, static_cast<size_t>(size));
    destination[size - 1] = '\0';
    return S_OK;
}

HRESULT GetMediaSearchRoot(char* buffer, int size)
{
    if (!buffer || size < 1)
        return E_INVALIDARG;
    buffer[0] = '\0';

    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSdkKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return E_FAIL;

    DWORD type = REG_NONE;
    DWORD bytes = static_cast<DWORD>(size);
    LONG read = RegQueryValueExA(key, kSamplesPathValue, nullptr, &type,
                                 reinterpret_cast<BYTE*>(buffer), &bytes);
    // Registry data may lack a terminator; this keeps the strlen below inside the buffer.
    buffer[size - 1] = '\0';
    RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return E_FAIL;
    if (!IsStringType(type))
    {
        buffer[0] = '\0';
        return E_FAIL;
    }

    // Strictly less leaves room for the terminator. With size 260 and the 7-character suffix, a
    // root of 252 characters fits and one of 253 does not.
    if (std::strlen(buffer) + std::strlen(kMediaSuffix) < static_cast<size_t>(size))
    {
        std::strcat(buffer, kMediaSuffix);
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT LocateMediaFile(char* buffer, int size, const char* name, CMediaSearchListener* listener)
{
    if (!name || !buffer || size < 1)
        return E_INVALIDARG;
    buffer[0] = '\0';
    char bareName[kBareNameSize] = "";

    char* finalComponent = nullptr;
    DWORD length = GetFullPathNameA(name, static_cast<DWORD>(size), buffer, &finalComponent);
    // When the buffer is too small the call returns the size it needs, so a length of at least
    // size means the path was not written.
    if (length == 0 || length >= static_cast<DWORD>(size))
        return E_FAIL;
    // finalComponent points into buffer, which later steps overwrite, so the name is copied out
    // now. It is null when the path ends in a backslash.
    if (finalComponent)
        lstrcpynA(bareName, finalComponent, kBareNameSize);

    // The folder each candidate stands in, for the listener only.
    char folder[MAX_PATH] = "";
    const bool fullPathOpens = OpensForReading(buffer);
    if (listener)
    {
        lstrcpynA(folder, buffer, MAX_PATH);
        // Cuts just behind the last separator: "C:\work\a.x" becomes "C:\work\".
        if (finalComponent && finalComponent - buffer < MAX_PATH)
            folder[finalComponent - buffer] = '\0';
    }
    if (fullPathOpens)
    {
        if (listener)
            listener->Tried(MediaCandidate::FullPath, folder, bareName, true);
        return S_OK;
    }
    bool goOn = !listener || listener->Tried(MediaCandidate::FullPath, folder, bareName, false);

    if (goOn)
    {
        const bool bareNameOpens = OpensForReading(bareName);
        if (listener)
        {
            const DWORD current = GetCurrentDirectoryA(MAX_PATH, folder);
            if (current == 0 || current >= MAX_PATH)
                folder[0] = '\0';
            else if (current + 1 < MAX_PATH && folder[current - 1] != '\\')
                lstrcatA(folder, "\\");
            goOn = listener->Tried(MediaCandidate::BareName, folder, bareName, bareNameOpens);
        }
        // A file that opens is returned even if the listener has just asked to stop.
        if (bareNameOpens)
        {
            CopyBoundedString(buffer, bareName, size);
            return S_OK;
        }
    }

    // Without a usable SDK folder (no value, no string, a root that leaves no
    // room for the name) that candidate simply does not exist; the search
    // ends like any other that found nothing.
    if (goOn)
    {
        const bool haveRoot = SUCCEEDED(GetMediaSearchRoot(buffer, size));
        if (listener && haveRoot)
            lstrcpynA(folder, buffer, MAX_PATH);
        bool opens = false;
        if (haveRoot && std::strlen(buffer) + std::strlen(bareName) < static_cast<size_t>(size))
        {
            std::strcat(buffer, bareName);
            opens = OpensForReading(buffer);
        }
        // Reported even without a root, with a null folder. The answer is ignored, as no candidate
        // is left.
        if (listener)
            listener->Tried(MediaCandidate::SdkFolder, haveRoot ? folder : nullptr, bareName,
                            opens);
        if (opens)
            return S_OK;
    }

    // buffer may hold a failed candidate by now, so the caller gets the name as passed in, cut to
    // size if necessary.
    CopyBoundedString(buffer, name, size);
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}
