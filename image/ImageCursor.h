// The one way the image readers look at a file's bytes: a cursor that knows
// how much is left, reads little-endian fields only where they fit, and
// writes the fault with the byte it was found at.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "util/ByteCursor.h"

class CImageCursor : public CByteCursor
{
public:
    CImageCursor(const void* data, size_t size, char* fault, size_t faultSize)
        : CByteCursor(static_cast<const uint8_t*>(data), size), fault(fault, faultSize)
    {
    }

    // Each read fails with the fault "what runs past the end of the file"
    // when the field does not fit.
    bool Byte(uint8_t& value, const char* what) { return Read(value, 1) || PastEnd(what); }
    bool Word(uint16_t& value, const char* what) { return Read(value, 2) || PastEnd(what); }
    bool Dword(uint32_t& value, const char* what) { return Read(value, 4) || PastEnd(what); }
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
        return CByteCursor::Skip(length) || PastEnd(what);
    }

    // Always false: the fault text, then " (at byte N)".
    bool Fail(uint64_t at, const char* format, ...) PARALLAX_FAULT_FORMAT(3, 4)
    {
        va_list arguments;
        va_start(arguments, format);
        fault.WriteList(at, format, arguments);
        va_end(arguments);
        return false;
    }

private:
    bool PastEnd(const char* what) { return Fail(offset, "%s runs past the end of the file", what); }

    CReaderFault fault;
};
