/*
 * Tries one path after another by opening it for reading, until one opens or the listener stops
 * the search. The caller's buffer is both workspace and result: full paths are built in it, so a
 * search that finds nothing must end by copying the passed name over whatever is left there. Both
 * Locate functions split the name with GetFullPathNameA and share TryProgramFolder as their last
 * step. A listener hears of a candidate only after the attempt, so its answer cannot undo a file
 * that opened.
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

// Whether the program's folder, which folder gets, is another folder than
// the current directory.
bool ProgramFolderIsElsewhere(char* folder)
{
    if (FAILED(GetProgramFolder(folder, MAX_PATH)))
        return false;
    char current[MAX_PATH] = "";
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, current);
    // A result past the buffer is the size needed, not a length, and 259 characters would leave no
    // room for the separator. An unknown directory counts as elsewhere, which at worst tries one
    // folder twice.
    if (length == 0 || length + 1 >= MAX_PATH)
        return true;
    if (current[length - 1] != '\\')
        lstrcatA(current, "\\");
    return lstrcmpiA(folder, current) != 0;
}

// The last candidate of both searches: bareName in the program's folder,
// whose path buffer gets. Returns whether it opens.
bool TryProgramFolder(char* buffer, int size, const char* bareName, CMediaSearchListener* listener)
{
    char folder[MAX_PATH] = "";
    // The final component is empty for a name ending in a separator, or where the full path did
    // not fit; there is no file to look for then.
    if (!bareName[0] || !ProgramFolderIsElsewhere(folder))
        return false;
    bool opens = false;
    // Strictly less keeps a byte for the NUL: with a size of 260, folder and name may hold 259
    // characters together. A longer pair is still told to the listener, as not opening.
    if (std::strlen(folder) + std::strlen(bareName) < static_cast<size_t>(size))
    {
        CopyBoundedString(buffer, folder, size);
        std::strcat(buffer, bareName);
        opens = OpensForReading(buffer);
    }
    if (listener)
        listener->Tried(MediaCandidate::ProgramFolder, folder, bareName, opens);
    return opens;
}
} // namespace

bool OpensForReading(const char* path)
{
    // OPEN_EXISTING creates nothing, and without FILE_FLAG_BACKUP_SEMANTICS a directory does not
    // open. The sharing mode makes a file that another handle holds open for writing count as not
    // opening.
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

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
    // A registry string may be stored without its NUL; this keeps the strlen below inside the
    // buffer when the value fills it.
    buffer[size - 1] = '\0';
    RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return E_FAIL;
    if (!IsStringType(type))
    {
        buffer[0] = '\0';
        return E_FAIL;
    }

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
    // name must not point into buffer, which is emptied here before name is read.
    buffer[0] = '\0';
    char bareName[kBareNameSize] = "";

    char* finalComponent = nullptr;
    // Works on the text alone, whether or not the file exists. On success the length excludes the
    // NUL; for a buffer too small it is the size needed, so one comparison with size catches that.
    DWORD length = GetFullPathNameA(name, static_cast<DWORD>(size), buffer, &finalComponent);
    if (length == 0 || length >= static_cast<DWORD>(size))
        return E_FAIL;
    // finalComponent points into buffer, which later candidates overwrite, so it is copied now.
    if (finalComponent)
        lstrcpynA(bareName, finalComponent, kBareNameSize);

    // The folder each candidate stands in, for the listener only.
    char folder[MAX_PATH] = "";
    const bool fullPathOpens = OpensForReading(buffer);
    if (listener)
    {
        lstrcpynA(folder, buffer, MAX_PATH);
        // Cutting at the final component leaves the folder: C:\work\t-pot.x has it at index 8,
        // which gives C:\work\.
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
        if (bareNameOpens)
        {
            // The result is a relative name here, so it holds only while the current directory
            // stays the same.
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
        if (listener)
            goOn = listener->Tried(MediaCandidate::SdkFolder, haveRoot ? folder : nullptr, bareName,
                                   opens);
        if (opens)
            return S_OK;
    }

    if (goOn && TryProgramFolder(buffer, size, bareName, listener))
        return S_OK;

    CopyBoundedString(buffer, name, size);
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

HRESULT LocateWorkingFolderFile(char* buffer, int size, const char* name,
                                CMediaSearchListener* listener)
{
    if (!name || !buffer || size < 1)
        return E_INVALIDARG;
    buffer[0] = '\0';

    // Opened as it stands, by the working folder, as the program always has.
    const bool opens = OpensForReading(name);
    char bareName[kBareNameSize] = "";
    char* finalComponent = nullptr;
    const DWORD length = GetFullPathNameA(name, static_cast<DWORD>(size), buffer, &finalComponent);
    // A full path that does not fit leaves bareName empty, which rules out the program's folder,
    // but the name itself may still have opened.
    const bool fits = length > 0 && length < static_cast<DWORD>(size);
    if (fits && finalComponent)
        lstrcpynA(bareName, finalComponent, kBareNameSize);
    bool goOn = true;
    if (listener && fits)
    {
        char folder[MAX_PATH] = "";
        lstrcpynA(folder, buffer, MAX_PATH);
        if (finalComponent && finalComponent - buffer < MAX_PATH)
            folder[finalComponent - buffer] = '\0';
        goOn = listener->Tried(MediaCandidate::FullPath, folder, bareName, opens);
    }
    if (!opens && goOn && TryProgramFolder(buffer, size, bareName, listener))
        return S_OK;

    // Reached also when name opened, to put the passed spelling back over the full path.
    CopyBoundedString(buffer, name, size);
    return opens ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

HRESULT GetProgramFolder(char* buffer, int size)
{
    if (!buffer || size < 1)
        return E_INVALIDARG;
    buffer[0] = '\0';
    char path[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path cut to the buffer names no folder.
    if (length == 0 || length >= MAX_PATH)
        return E_FAIL;
    char* separator = std::strrchr(path, '\\');
    if (!separator)
        return E_FAIL;
    separator[1] = '\0';
    // Checked first because CopyBoundedString would cut the path silently, naming some other
    // folder.
    if (std::strlen(path) >= static_cast<size_t>(size))
        return E_FAIL;
    return CopyBoundedString(buffer, path, size);
}
