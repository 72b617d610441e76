// The program's start from its command line: the arguments read with the
// platform's quoting rules, faults and the usage shown on the console the
// program was started from or in a box, the output files tried before
// anything starts, and the options handed to the application object before
// Create.
#pragma once

#include <windows.h>

#include "options/CommandLine.h"

// True when the program is to start with options. Otherwise the user has been
// told why not and *exitCode is the code to end with: 0 after the usage was
// asked for, kExitBadCommandLine, kExitOutputNotWritable.
bool ReadProgramCommandLine(StartOptions* options, int* exitCode);

// The same for a given argument vector, the program's name first.
bool ReadProgramArguments(int count, const wchar_t* const* arguments, StartOptions* options,
                          int* exitCode);

// The exit code of a start whose Create failed with hr: a named adapter
// missing from the catalogue is a fault of the command line (told here);
// a benchmark that could not run says so by its code; otherwise 0.
int ExitCodeForFailedStart(HRESULT hr, const StartOptions& options);
