// The one cursor through which the X-file reader and inflater read their
// input: every read knows how much is left and fails rather than run past
// the end. Offsets are counted from the start of the whole file.
#pragma once

#include "util/ByteCursor.h"

class CXFileCursor : public CByteCursor
{
public:
    CXFileCursor(const uint8_t* bytes, size_t size, size_t start) : CByteCursor(bytes, size, start)
    {
    }
};
