// What the fuzz harnesses ask of a reader's verdict beside surviving it: a
// refusal names a byte of the input, and what the harness checks of an
// accepted file holds. A broken property prints what broke and aborts, which
// libFuzzer reports as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

[[noreturn]] inline void BrokenVerdict(const char* what, const char* detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail);
    std::abort();
}

inline void Require(bool holds, const char* what, const char* detail = "")
{
    if (!holds)
        BrokenVerdict(what, detail);
}

// The byte N of a fault ending in " (at byte N)"; false when it has none.
inline bool FaultByte(const char* fault, unsigned long long& at)
{
    const char* place = std::strstr(fault, " (at byte ");
    if (!place)
        return false;
    const char* last = place;
    while ((place = std::strstr(last + 1, " (at byte ")) != nullptr)
        last = place;
    char* end = nullptr;
    at = std::strtoull(last + 10, &end, 10);
    return end && end[0] == ')' && end[1] == '\0';
}

// A refusal names a byte inside the input, its end included.
inline void RequireFaultInside(const char* fault, size_t size)
{
    unsigned long long at = 0;
    Require(FaultByte(fault, at), "a refusal without its byte", fault);
    Require(at <= size, "a refusal naming a byte past the input", fault);
}

// length bytes at text lie inside the size bytes at data.
inline bool Inside(const void* text, size_t length, const uint8_t* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(text);
    return p >= data && p <= data + size && length <= static_cast<size_t>(data + size - p);
}

// True for about one input in n, by a hash of the input's first bytes and
// its size: a harness runs its costlier checks on a share of the inputs
// (mutated inputs are full of zeros, so no single byte will do), and a
// finding replays alone.
inline bool OneIn(uint32_t n, const uint8_t* data, size_t size)
{
    uint32_t hash = 2166136261u ^ static_cast<uint32_t>(size);
    for (size_t at = 0; at < size && at < 64; ++at)
        hash = (hash ^ data[at]) * 16777619u;
    return (hash >> 8) % n == 0;
}
