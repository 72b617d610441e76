#include "demo/FileHash.h"

#include <cstring>

namespace
{
// FNV-1a's offset and prime, eight bytes at a time, each step folding the
// high half down so that every bit of the input reaches every bit of the
// hash.
constexpr UINT64 kHashStart = 0xcbf29ce484222325ull;
constexpr UINT64 kHashPrime = 0x100000001b3ull;

UINT64 HashStep(UINT64 hash, UINT64 word)
{
    hash = (hash ^ word) * kHashPrime;
    return hash ^ (hash >> 32);
}
} // namespace

bool HashFileBytes(const char* path, UINT64& hash, UINT64* bytes)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    static BYTE chunk[1 << 16]; // a multiple of eight: only the last read has a tail
    hash = kHashStart;
    UINT64 total = 0;
    DWORD got = 0;
    bool read = true;
    while ((read = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != 0) && got > 0)
    {
        DWORD at = 0;
        for (; at + 8 <= got; at += 8)
        {
            UINT64 word = 0;
            std::memcpy(&word, chunk + at, 8);
            hash = HashStep(hash, word);
        }
        for (; at < got; ++at)
            hash = HashStep(hash, chunk[at]);
        total += got;
    }
    CloseHandle(file);
    hash = HashStep(hash, total);
    if (bytes)
        *bytes += total;
    return read;
}
