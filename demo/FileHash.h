// A hash of a whole file's bytes, which the media cache compares to tell a
// file rewritten with other bytes of the same size and time from the one it
// kept. Not a defence against a chosen collision, only against an accident.
#pragma once

#include <windows.h>

// False when the file cannot be opened or read to its end. bytes, if given,
// is increased by the number of bytes read.
bool HashFileBytes(const char* path, UINT64& hash, UINT64* bytes = nullptr);
