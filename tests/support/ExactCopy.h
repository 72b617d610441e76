// A heap copy of exactly a file's bytes, for handing to a reader under test:
// no spare byte after the end (a std::string's terminator, a vector's spare
// capacity) hides a read one byte past it from AddressSanitizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class CExactCopy
{
public:
    CExactCopy(const void* data, size_t size) : bytes(new uint8_t[size]), size(size)
    {
        if (size > 0)
            std::memcpy(bytes.get(), data, size);
    }
    template <class Bytes>
    explicit CExactCopy(const Bytes& from) : CExactCopy(from.data(), from.size())
    {
    }

    const uint8_t* Data() const { return bytes.get(); }
    size_t Size() const { return size; }

private:
    std::unique_ptr<uint8_t[]> bytes;
    size_t size;
};
