/*
 * Measures time, process memory, heap allocations and device calls, and prints the results as
 * lines on standard output. The counting works by swapping function pointers: entries of the
 * executable's import table for the allocation functions, entries of the device's method table for
 * Present and the draw calls. Each replacement updates the shared counters or runs the present
 * callback, and forwards to the original kept in a real... pointer. The hooks therefore have to be
 * installed before the counters can move; the switches for counting and timing then decide what is
 * gathered.
 */
#include "bench/common/BenchProbe.h"

#include "bench/common/DeviceSlots.h"

#include <psapi.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// 100-ns ticks between 1601 and 1970.
constexpr int64_t kUnixEpochInFileTime = 116444736000000000LL;
constexpr double kMiB = 1024.0 * 1024.0;

// BenchCountAllocations flips this without clearing allocations, so the count of one stretch is
// the difference of two readings: 120 before and 150 after make 30.
bool counting = false;
uint64_t allocations = 0;
// Goes up with each hooked draw call, whether or not draws are being timed.
uint64_t drawCalls = 0;
bool timingDraws = false;
double drawSeconds = 0.0;

// Times a draw call while timing is on.
class CDrawTimer
{
public:
    // The clock is read only while timing is on, so an untimed draw costs little more than the
    // count.
    CDrawTimer() : start(timingDraws ? BenchSeconds() : 0.0) { ++drawCalls; }
    ~CDrawTimer()
    {
        // A hook's return value is computed before its timer is destroyed, so the span holds the
        // whole real call.
        if (timingDraws)
            drawSeconds += BenchSeconds() - start;
    }

private:
    double start;
};
BenchPresentHook presentHook = nullptr;

using MallocFunction = void*(__cdecl*)(size_t);
using CallocFunction = void*(__cdecl*)(size_t, size_t);
using ReallocFunction = void*(__cdecl*)(void*, size_t);
using HeapAllocFunction = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapReAllocFunction = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);
// Null until HookImport finds the import; the counted functions forward through these.
MallocFunction realMalloc = nullptr;
CallocFunction realCalloc = nullptr;
ReallocFunction realRealloc = nullptr;
HeapAllocFunction realHeapAlloc = nullptr;
HeapReAllocFunction realHeapReAlloc = nullptr;

// Runs before the real function, so a request that then fails is counted too. It must not allocate
// through the hooked functions, or it would call itself.
void Count()
{
    if (counting)
        ++allocations;
}

void* __cdecl CountedMalloc(size_t size)
{
    Count();
    return realMalloc(size);
}
void* __cdecl CountedCalloc(size_t count, size_t size)
{
    Count();
    return realCalloc(count, size);
}
void* __cdecl CountedRealloc(void* block, size_t size)
{
    Count();
    return realRealloc(block, size);
}
LPVOID WINAPI CountedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size)
{
    Count();
    return realHeapAlloc(heap, flags, size);
}
LPVOID WINAPI CountedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size)
{
    Count();
    return realHeapReAlloc(heap, flags, block, size);
}

// Import and method tables can lie in read-only pages, so the page is made writable for the one
// store and then gets its old protection back. The second call reuses previous because
// VirtualProtect needs somewhere to write the old value.
void WriteSlot(void** slot, void* value)
{
    DWORD previous = 0;
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &previous);
    *slot = value;
    VirtualProtect(slot, sizeof(void*), previous, &previous);
}

using PresentFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, const RECT*, const RECT*, HWND,
                                         const RGNDATA*);
using DrawPrimitiveFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT, UINT);
using DrawIndexedPrimitiveFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, INT,
                                                      UINT, UINT, UINT, UINT);
using DrawPrimitiveUPFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT,
                                                 const void*, UINT);
using DrawIndexedPrimitiveUPFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT,
                                                        UINT, UINT, const void*, D3DFORMAT,
                                                        const void*, UINT);
PresentFunction realPresent = nullptr;
DrawPrimitiveFunction realDrawPrimitive = nullptr;
DrawIndexedPrimitiveFunction realDrawIndexedPrimitive = nullptr;
DrawPrimitiveUPFunction realDrawPrimitiveUP = nullptr;
DrawIndexedPrimitiveUPFunction realDrawIndexedPrimitiveUP = nullptr;

// The callback runs after the real Present has returned, whatever its result, and the caller gets
// that result unchanged.
HRESULT WINAPI HookedPresent(IDirect3DDevice9* device, const RECT* source, const RECT* target,
                             HWND window, const RGNDATA* dirty)
{
    const HRESULT hr = realPresent(device, source, target, window, dirty);
    if (presentHook)
        presentHook(device);
    return hr;
}
// A COM method called through its table takes the object as its first argument, hence the explicit
// device here and in the other hooks.
HRESULT WINAPI HookedDrawPrimitive(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT start,
                                   UINT count)
{
    CDrawTimer timer;
    return realDrawPrimitive(device, type, start, count);
}
HRESULT WINAPI HookedDrawIndexedPrimitive(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, INT base,
                                          UINT minIndex, UINT vertices, UINT start, UINT count)
{
    CDrawTimer timer;
    return realDrawIndexedPrimitive(device, type, base, minIndex, vertices, start, count);
}
HRESULT WINAPI HookedDrawPrimitiveUP(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT count,
                                     const void* data, UINT stride)
{
    CDrawTimer timer;
    return realDrawPrimitiveUP(device, type, count, data, stride);
}
HRESULT WINAPI HookedDrawIndexedPrimitiveUP(IDirect3DDevice9* device, D3DPRIMITIVETYPE type,
                                            UINT minIndex, UINT vertices, UINT count,
                                            const void* indices, D3DFORMAT format, const void* data,
                                            UINT stride)
{
    CDrawTimer timer;
    return realDrawIndexedPrimitiveUP(device, type, minIndex, vertices, count, indices, format,
                                      data, stride);
}

template <typename F> void Hook(void** table, size_t slot, F& real, F hook)
{
    // Devices of one implementation share a table, so a second device may find the hook already
    // there. Saving it as real would make the hook call itself without end.
    if (table[slot] == reinterpret_cast<void*>(hook))
        return;
    // Saved before the slot changes, so that a call through the new entry finds its target.
    real = reinterpret_cast<F>(table[slot]);
    WriteSlot(&table[slot], reinterpret_cast<void*>(hook));
}

// Points the program's import of name at counted, keeping the function it
// imported in real; false when the program does not import it.
template <typename F> bool HookImport(const char* name, F& real, F counted)
{
    void** slot = BenchFindImport(name);
    if (!slot)
        return false;
    real = reinterpret_cast<F>(BenchReplaceImport(slot, reinterpret_cast<void*>(counted)));
    return true;
}
} // namespace

double BenchSeconds()
{
    // The frequency is fixed while the system runs, so one reading is enough. The zero point is
    // arbitrary and only differences count: at 10,000,000 ticks a second, 25,000,000 ticks are 2.5
    // s.
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int64_t BenchEpochMicroseconds()
{
    FILETIME now = {};
    GetSystemTimePreciseAsFileTime(&now);
    const int64_t ticks =
        (static_cast<int64_t>(now.dwHighDateTime) << 32) | static_cast<int64_t>(now.dwLowDateTime);
    // Ten 100-ns ticks make a microsecond: a time 10,000,000 ticks past the 1970 epoch gives
    // 1,000,000.
    return (ticks - kUnixEpochInFileTime) / 10;
}

void BenchFigure(const char* name, double value)
{
    std::printf("figure %s %.6f\n", name, value);
    // Flushed line by line, so that a script reading through a pipe gets each figure at once.
    std::fflush(stdout);
}

void BenchNote(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("note ", stdout);
    std::vprintf(format, arguments);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    va_end(arguments);
}

double BenchWorkingSetMiB()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.WorkingSetSize) / kMiB;
}

double BenchPeakWorkingSetMiB()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.PeakWorkingSetSize) / kMiB;
}

// The event query is a marker at the end of the queued commands, and GetData returns S_FALSE until
// the device has passed it. The flush flag sends the commands on their way, so the wait does not
// hang on work still held back. An error, such as a lost device, ends the loop as well, and
// without a query there is no wait at all.
void BenchFinishDeviceWork(IDirect3DDevice9* device)
{
    IDirect3DQuery9* query = nullptr;
    if (FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query)))
        return;
    query->Issue(D3DISSUE_END);
    BOOL done = FALSE;
    while (query->GetData(&done, sizeof(done), D3DGETDATA_FLUSH) == S_FALSE)
        Sleep(0);
    query->Release();
}

void** BenchFindImport(const char* wanted)
{
    // The header's offsets count from the load address of the executable, so each one is added to
    // base.
    BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress)
        return nullptr;
    for (const IMAGE_IMPORT_DESCRIPTOR* module =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         module->Name; ++module)
    {
        // Two parallel arrays describe a module's imports: the first keeps the names, while the
        // loader has filled the second with addresses. They advance together, so the name at index
        // 3 belongs to the slot at index 3.
        const IMAGE_THUNK_DATA* names =
            reinterpret_cast<const IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots)
        {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const char* name =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
            // The first match wins, whichever module it is imported from.
            if (!std::strcmp(name, wanted))
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

void* BenchReplaceImport(void** slot, void* function)
{
    void* previous = *slot;
    WriteSlot(slot, function);
    return previous;
}

bool BenchInstallAllocationCounter()
{
    int hooked = 0;
    // Each bool adds 0 or 1, so a single import found is enough for true.
    hooked += HookImport("malloc", realMalloc, CountedMalloc);
    hooked += HookImport("calloc", realCalloc, CountedCalloc);
    hooked += HookImport("realloc", realRealloc, CountedRealloc);
    hooked += HookImport("HeapAlloc", realHeapAlloc, CountedHeapAlloc);
    hooked += HookImport("HeapReAlloc", realHeapReAlloc, CountedHeapReAlloc);
    return hooked > 0;
}

void BenchCountAllocations(bool on)
{
    counting = on;
}

uint64_t BenchAllocations()
{
    return allocations;
}

bool BenchInstallDeviceHooks(IDirect3DDevice9* device, BenchPresentHook afterPresent)
{
    if (!device)
        return false;
    // One callback serves all hooked devices: a later install replaces it even where the table is
    // already hooked.
    presentHook = afterPresent;
    // A COM object begins with the pointer to its method table.
    void** table = *reinterpret_cast<void***>(device);
    Hook(table, kSlotPresent, realPresent, HookedPresent);
    Hook(table, kSlotDrawPrimitive, realDrawPrimitive, HookedDrawPrimitive);
    Hook(table, kSlotDrawIndexedPrimitive, realDrawIndexedPrimitive, HookedDrawIndexedPrimitive);
    Hook(table, kSlotDrawPrimitiveUP, realDrawPrimitiveUP, HookedDrawPrimitiveUP);
    Hook(table, kSlotDrawIndexedPrimitiveUP, realDrawIndexedPrimitiveUP,
         HookedDrawIndexedPrimitiveUP);
    return true;
}

uint64_t BenchDrawCalls()
{
    return drawCalls;
}

// Switching on starts a new sum; switching off keeps it for BenchDrawCallSeconds to read.
void BenchTimeDrawCalls(bool on)
{
    timingDraws = on;
    if (on)
        drawSeconds = 0.0;
}

double BenchDrawCallSeconds()
{
    return drawSeconds;
}
