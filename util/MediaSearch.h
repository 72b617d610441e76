// Finding media files and copying strings with bounds.
//
// LocateMediaFile turns a bare or relative name into a path that opens for
// reading: the full path in the current directory, then the final component
// alone in the current directory, then the final component in the DirectX
// SDK's media folder (GetMediaSearchRoot), and last the final component in
// the folder of the running program (GetProgramFolder), so that a program
// started from another folder still finds the media beside it; that folder
// is not tried where it is the current directory, searched already. Found
// nowhere, the buffer gets the name as passed and the result is the
// file-not-found code, so a caller that ignores the code still holds a usable
// name; a missing or unusable SDK folder is one of the ways of finding
// nothing. Only a full path that does not fit the buffer is E_FAIL.
//
// LocateWorkingFolderFile is the same for a file the program opens by its
// name in the working folder: the name as passed where it opens as it
// stands, else its final component in the program's folder. It never fails
// for a long path: the name as passed is what the buffer gets then.
//
// Buffer sizes count the terminating NUL; a null buffer or a size below 1 is
// E_INVALIDARG.
#pragma once

#include <windows.h>

// The candidates of the search, in the order it tries them.
enum class MediaCandidate
{
    FullPath,     // the name's full path
    BareName,     // its final component in the current directory
    SdkFolder,    // that component in the SDK's media folder
    ProgramFolder // that component in the running program's folder
};

// Told of each candidate as the search tries it, so that a caller can say
// where it looked. folder is the candidate's folder with its separator, or
// null for the SDK folder when none is registered; fileName is the final
// component looked for there; opens whether that file opens for reading
// (false too where folder and name do not fit a path). Returning false ends
// the search after this candidate.
class CMediaSearchListener
{
public:
    virtual ~CMediaSearchListener() = default;
    virtual bool Tried(MediaCandidate candidate, const char* folder, const char* fileName,
                       bool opens) = 0;
};

// listener may be null. A full path that does not fit is E_FAIL before any
// candidate is tried; a search the listener ends is one that found nothing.
HRESULT LocateMediaFile(char* buffer, int size, const char* name,
                        CMediaSearchListener* listener = nullptr);

// Its candidates are FullPath (not told where the full path does not fit the
// buffer) and ProgramFolder.
HRESULT LocateWorkingFolderFile(char* buffer, int size, const char* name,
                                CMediaSearchListener* listener = nullptr);

// The SDK's samples folder from the registry followed by "\Media\".
HRESULT GetMediaSearchRoot(char* buffer, int size);

// The folder of the running program's executable with its separator.
HRESULT GetProgramFolder(char* buffer, int size);

// Whether an existing file of that path opens for reading, as the search
// tries each candidate.
bool OpensForReading(const char* path);

// Copies at most size - 1 characters and always terminates; the rest of the
// buffer is filled with NUL.
HRESULT CopyBoundedString(char* destination, const char* source, int size);
