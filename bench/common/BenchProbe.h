// What the benchmark programs share: clocks, figure lines on standard output,
// memory counters, a wait for the device to finish its queued work, and the
// counters of heap allocations and draw calls that the demo's probe installs.
//
// A figure line is "figure NAME VALUE": the benchmark script reads them.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <cstdint>

// Seconds from the high-resolution counter.
double BenchSeconds();

// Wall-clock microseconds since 1970, comparable with the launching script's
// clock: the launch of a process is timed from outside it.
int64_t BenchEpochMicroseconds();

void BenchFigure(const char* name, double value);
void BenchNote(const char* format, ...);

// Resident and peak resident memory of the process, in MiB.
double BenchWorkingSetMiB();
double BenchPeakWorkingSetMiB();

// Waits until the device has done everything queued so far, so that a frame
// counts as shown only when its pixels are made (Wine runs the work on a
// thread of its own, after Present has returned).
void BenchFinishDeviceWork(IDirect3DDevice9* device);

// The slot of this executable's import table through which its own code
// calls the named function, or null.
void** BenchFindImport(const char* name);

// Points an import slot at another function; returns the one it held.
void* BenchReplaceImport(void** slot, void* function);

// Counts calls of malloc, calloc, realloc, HeapAlloc and HeapReAlloc made by
// this executable's own code (through its import table; the platform's DLLs
// have tables of their own) while counting is on.
bool BenchInstallAllocationCounter();
void BenchCountAllocations(bool on);
uint64_t BenchAllocations();

// Hooks Present and the four draw calls of the device's implementation (one
// table serves every device of it). After each Present, afterPresent runs.
using BenchPresentHook = void (*)(IDirect3DDevice9* device);
bool BenchInstallDeviceHooks(IDirect3DDevice9* device, BenchPresentHook afterPresent);
uint64_t BenchDrawCalls();

// The time spent inside the hooked draw calls while timing is on.
void BenchTimeDrawCalls(bool on);
double BenchDrawCallSeconds();
