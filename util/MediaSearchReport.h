// Where a media file that could not be loaded was looked for, as one line for
// the debugger output: a program started outside its folder then says which
// file it missed and which folders it searched, beside its step's trace line.
//
// WorkingFolder is a file opened by its name in the current directory, found
// through LocateWorkingFolderFile (there, then the program's folder);
// MediaSearch is one found through LocateMediaFile (the current directory,
// then the DirectX SDK's media folder, then the program's folder). Either way
// the line lists what the search tells it it tried.
#pragma once

#include <windows.h>

enum class MediaLookup
{
    WorkingFolder,
    MediaSearch
};

// '"t-pot.x" was not found; searched: C:\work\, no DirectX SDK media folder
// registered, C:\run\' or '"t-pot.x" was found at C:\run\t-pot.x but could not be
// loaded from it', ending in a newline. Buffer sizes count the NUL; a null
// name or buffer or a size below 1 is E_INVALIDARG. Cut to fit, never
// unterminated.
HRESULT DescribeMediaSearch(char* buffer, int size, const char* name, MediaLookup lookup);

// Writes that line to the debugger output and returns code unchanged, so
// that a failing step can pass its code on through it.
HRESULT TraceMediaSearch(HRESULT code, const char* name, MediaLookup lookup);
