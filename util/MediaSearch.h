// Finding media files and copying strings with bounds.
//
// LocateMediaFile turns a bare or relative name into a path that opens for
// reading: the full path in the current directory, then the final component
// alone in the current directory, then the final component in the DirectX
// SDK's media folder (GetMediaSearchRoot). Found nowhere, the buffer gets the
// name as passed and the result is the file-not-found code, so a caller that
// ignores the code still holds a usable name; a missing or unusable SDK
// folder is one of the ways of finding nothing. Only a full path that does
// not fit the buffer is E_FAIL.
//
// Buffer sizes count the terminating NUL; a null buffer or a size below 1 is
// E_INVALIDARG.
#pragma once

#include <windows.h>

HRESULT LocateMediaFile(char* buffer, int size, const char* name);

// The SDK's samples folder from the registry followed by "\Media\".
HRESULT GetMediaSearchRoot(char* buffer, int size);

// Whether an existing file of that path opens for reading, as the search
// tries each candidate.
bool OpensForReading(const char* path);

// Copies at most size - 1 characters and always terminates; the rest of the
// buffer is filled with NUL.
HRESULT CopyBoundedString(char* destination, const char* source, int size);
