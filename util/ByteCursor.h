// The one shape of every reader of outside bytes (meshes, effects, images): a
// cursor over one byte range that reads little-endian fields only where they
// fit, with every bound checked in 64 bits so that no sum wraps, and the
// first fault of a read written with the byte of the input it was found at.
// Plain C++ with no platform headers, so that the native builds take it too.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Counts and sizes multiplied or added in 64 bits, saturating far above any
// reader's limit, so that no product of a file's counts can wrap.
constexpr uint64_t kSaturatedCount = uint64_t(1) << 48;

inline uint64_t SaturatedProduct(uint64_t a, uint64_t b)
{
    if (a == 0 || b == 0)
        return 0;
    return a > kSaturatedCount / b ? kSaturatedCount : a * b;
}

inline uint64_t SaturatedSum(uint64_t a, uint64_t b)
{
    return a > kSaturatedCount || b > kSaturatedCount - a ? kSaturatedCount : a + b;
}

#if defined(__MINGW_PRINTF_FORMAT)
#define PARALLAX_FAULT_FORMAT(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#elif defined(__GNUC__)
#define PARALLAX_FAULT_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define PARALLAX_FAULT_FORMAT(f, a)
#endif

// A read's fault text: what was found, then " (at byte N)"; always
// terminated, and text may be null.
struct CReaderFault
{
    CReaderFault(char* text, size_t size) : text(text), size(size)
    {
        if (text && size > 0)
            text[0] = '\0';
    }

    // Always false, for `return fault.Set(...)`; keeps the first fault.
    bool Set(const char* what, uint64_t at)
    {
        if (!failed)
            Write(at, "%s", what);
        failed = true;
        return false;
    }

    // Always false; writes over what was there.
    bool Write(uint64_t at, const char* format, ...) PARALLAX_FAULT_FORMAT(3, 4)
    {
        va_list arguments;
        va_start(arguments, format);
        WriteList(at, format, arguments);
        va_end(arguments);
        return false;
    }

    void WriteList(uint64_t at, const char* format, va_list arguments)
    {
        if (!text || size == 0)
            return;
        std::vsnprintf(text, size, format, arguments);
        size_t used = 0;
        while (used < size && text[used])
            ++used;
        if (used + 1 < size)
            std::snprintf(text + used, size - used, " (at byte %llu)",
                          static_cast<unsigned long long>(at));
    }

    char* text;
    size_t size;
    bool failed = false;
};

// The bytes of one range, which are the input's bytes from inputOffset on;
// offsets are the range's own, faults name the input's byte.
class CByteCursor
{
public:
    CByteCursor(const uint8_t* bytes, size_t size, size_t start = 0, size_t inputOffset = 0)
        : bytes(bytes), size(bytes ? size : 0), offset(start <= this->size ? start : this->size),
          inputOffset(inputOffset)
    {
    }

    size_t Size() const { return size; }
    size_t Offset() const { return offset; }
    size_t Left() const { return size - offset; }
    bool AtEnd() const { return offset == size; }
    // Where byte at of this range is in the input.
    size_t InputOffset(size_t at) const { return inputOffset + at; }

    // True when length bytes from at lie inside the range.
    bool Fits(uint64_t at, uint64_t length) const { return at <= size && length <= size - at; }

    // The length bytes from at, or null when they do not all lie inside.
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

    // Each read is false, the cursor unmoved, when the field does not fit.
    bool Byte(uint8_t& value) { return Read(value, 1); }
    bool Word(uint16_t& value) { return Read(value, 2); }
    bool Dword(uint32_t& value) { return Read(value, 4); }

    // The next count bytes, or false when fewer are left.
    bool Take(uint64_t count, const uint8_t*& first)
    {
        if (count > Left())
            return false;
        first = bytes + offset;
        offset += static_cast<size_t>(count);
        return true;
    }
    bool Skip(uint64_t count)
    {
        const uint8_t* ignored = nullptr;
        return Take(count, ignored);
    }

    // The little-endian word at at, wherever the cursor stands.
    bool DwordAt(uint64_t at, uint32_t& value) const
    {
        if (!Fits(at, 4))
            return false;
        value = Assemble<uint32_t>(bytes + at, 4);
        return true;
    }

protected:
    template <typename T> static T Assemble(const uint8_t* from, size_t length)
    {
        uint64_t assembled = 0;
        for (size_t k = 0; k < length; ++k)
            assembled |= static_cast<uint64_t>(from[k]) << (8 * k);
        return static_cast<T>(assembled);
    }

    template <typename T> bool Read(T& value, size_t length)
    {
        if (!Fits(offset, length))
            return false;
        value = Assemble<T>(bytes + offset, length);
        offset += length;
        return true;
    }

    const uint8_t* bytes;
    size_t size;
    size_t offset;
    size_t inputOffset;
};
