// Prints the figures of a running program found by the name of its
// executable, as Windows keeps them: open handles, GDI and USER objects,
// threads, working set and private bytes, on one line of name=value pairs.
//   process_figures.exe parallax.exe
// Handles are counted in the system's handle table, which Wine keeps too;
// a count the platform does not keep (Wine's GetGuiResources is a stub) is
// printed as -1. Exit code 0, or 1 when no such process runs.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <vector>

namespace
{
// The layout of SystemHandleInformation (class 16) of NtQuerySystemInformation.
struct HandleEntry
{
    ULONG ownerProcessId;
    UCHAR objectType;
    UCHAR flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};
struct HandleTable
{
    ULONG count;
    HandleEntry entries[1];
};
using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

long CountHandles(DWORD processId)
{
    // Through a generic function pointer: GetProcAddress knows no signature.
    FARPROC found = GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation");
    auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void (*)()>(found));
    if (!query)
        return -1;
    std::vector<unsigned char> buffer(1 << 16);
    LONG status;
    ULONG needed = 0;
    while ((status = query(kSystemHandleInformation, buffer.data(),
                           static_cast<ULONG>(buffer.size()), &needed)) == kInfoLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status != 0)
        return -1;
    const HandleTable* table = reinterpret_cast<const HandleTable*>(buffer.data());
    long count = 0;
    for (ULONG i = 0; i < table->count; ++i)
        count += table->entries[i].ownerProcessId == processId;
    return count;
}

long GuiObjects(HANDLE process, DWORD kind)
{
    SetLastError(0);
    const DWORD count = GetGuiResources(process, kind);
    return count == 0 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED ? -1
                                                                      : static_cast<long>(count);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: process_figures.exe NAME.exe\n");
        return 2;
    }
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 1;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    {
        if (lstrcmpiA(entry.szExeFile, argv[1]) == 0)
        {
            found = true;
            break;
        }
    }
    CloseHandle(snapshot);
    if (!found)
        return 1;

    HANDLE process =
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID);
    if (!process)
        return 1;
    const long handles = CountHandles(entry.th32ProcessID);
    const long gdi = GuiObjects(process, GR_GDIOBJECTS);
    const long user = GuiObjects(process, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                         sizeof(memory));
    CloseHandle(process);
    std::printf("handles=%ld gdi=%ld user=%ld threads=%lu workingset=%llu private=%llu\n", handles,
                gdi, user, static_cast<unsigned long>(entry.cntThreads),
                static_cast<unsigned long long>(memory.WorkingSetSize),
                static_cast<unsigned long long>(memory.PrivateUsage));
    return 0;
}
