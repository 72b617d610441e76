// The one cursor through which the X-file reader and inflater read their
// input: every read knows how much is left and fails rather than run past
// the end. Offsets are counted from the start of the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class CXFileCursor
{
public:
    CXFileCursor(const uint8_t* bytes, size_t size, size_t start)
        : bytes(bytes), size(size), at(start <= size ? start : size)
    {
    }

    size_t Offset() const { return at; }
    size_t Left() const { return size - at; }
    bool AtEnd() const { return at == size; }

    bool Word(uint16_t& value)
    {
        if (Left() < 2)
            return false;
        value = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return true;
    }

    bool Dword(uint32_t& value)
    {
        if (Left() < 4)
            return false;
        value = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                static_cast<uint32_t>(bytes[at + 2]) << 16 |
                static_cast<uint32_t>(bytes[at + 3]) << 24;
        at += 4;
        return true;
    }

    // The next count bytes, or false when fewer are left.
    bool Take(uint64_t count, const uint8_t*& first)
    {
        if (count > Left())
            return false;
        first = bytes + at;
        at += static_cast<size_t>(count);
        return true;
    }

    bool Skip(uint64_t count)
    {
        const uint8_t* ignored = nullptr;
        return Take(count, ignored);
    }

private:
    const uint8_t* bytes;
    size_t size;
    size_t at;
};
