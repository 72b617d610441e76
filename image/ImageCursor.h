// The one way the image readers look at a file's bytes: a cursor that knows
// how much is left, reads little-endian fields only where they fit, and
// writes the first fault with the byte it was found at.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

class CImageCursor
{
public:
    CImageCursor(const void* data, size_t size, char* fault, size_t faultSize)
        : bytes(static_cast<const uint8_t*>(data)), size(data ? size : 0), fault(fault),
          faultSize(faultSize)
    {
        if (fault && faultSize > 0)
            fault[0] = '\0';
    }

    size_t Size() const { return size; }
    size_t Offset() const { return offset; }

    // True when length bytes from at lie inside the file; in 64 bits, so no
    // sum wraps.
    bool Fits(uint64_t at, uint64_t length) const { return at <= size && length <= size - at; }

    // The length bytes from at, or null when they do not all lie inside the
    // file: for readers that walk many bytes of a span already bounded.
    const uint8_t* Span(uint64_t at, uint64_t length) const
    {
        return Fits(at, length) ? bytes + at : nullptr;
    }

    bool Seek(uint64_t at)
    {
        if (at > size)
            return false;
        offset = static_cast<size_t>(at);
        return true;
    }

    // Each read fails with the fault "what runs past the end of the file"
    // when the field does not fit.
    bool Byte(uint8_t& value, const char* what) { return Read(value, 1, what); }
    bool Word(uint16_t& value, const char* what) { return Read(value, 2, what); }
    bool Dword(uint32_t& value, const char* what) { return Read(value, 4, what); }
    bool Long(int32_t& value, const char* what)
    {
        uint32_t raw = 0;
        if (!Dword(raw, what))
            return false;
        value = static_cast<int32_t>(raw);
        return true;
    }
    bool Skip(uint64_t length, const char* what)
    {
        if (!Fits(offset, length))
            return Fail(offset, "%s runs past the end of the file", what);
        offset += static_cast<size_t>(length);
        return true;
    }

    // Always false: the fault text, then " (at byte N)".
    bool Fail(uint64_t at, const char* format, ...)
#if defined(__MINGW_PRINTF_FORMAT)
        __attribute__((format(__MINGW_PRINTF_FORMAT, 3, 4)))
#elif defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
    {
        if (!fault || faultSize == 0)
            return false;
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(fault, faultSize, format, arguments);
        va_end(arguments);
        size_t used = 0;
        while (used < faultSize && fault[used])
            ++used;
        if (used + 1 < faultSize)
            std::snprintf(fault + used, faultSize - used, " (at byte %llu)",
                          static_cast<unsigned long long>(at));
        return false;
    }

private:
    template <typename T> bool Read(T& value, size_t length, const char* what)
    {
        if (!Fits(offset, length))
            return Fail(offset, "%s runs past the end of the file", what);
        uint64_t assembled = 0;
        for (size_t k = 0; k < length; ++k)
            assembled |= static_cast<uint64_t>(bytes[offset + k]) << (8 * k);
        value = static_cast<T>(assembled);
        offset += length;
        return true;
    }

    const uint8_t* bytes;
    size_t size;
    size_t offset = 0;
    char* fault;
    size_t faultSize;
};
