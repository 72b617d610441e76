// The tokens of an uncompressed X file, one at a time, for both forms: the
// binary form's tokens (a list's elements one by one) and the text form's
// lexical tokens, each checked against its bound (known, inside the data, a
// list's count times its element size inside what is left, names and
// strings within kMaxTextLength, numbers within kMaxNumberLength). Offsets
// are bytes of the file. Work is linear in the file; nothing recurses.
// Plain C++ with no platform headers.
#pragma once

#include "xfile/XFileCursor.h"
#include "xfile/XFileLimits.h"

#include <cstddef>
#include <cstdint>

enum class XTokenKind : uint8_t
{
    End,
    Name,
    String,
    Integer, // a DWORD of the binary form, or a text number without a fraction
    Float,   // an element of a float list, or a text number with one
    Guid,
    Open,
    Close,
    Separator, // comma or semicolon
    Template,
    OpenBracket,
    CloseBracket,
    Other, // the other operators and the binary form's type keywords
};

struct XToken
{
    XTokenKind kind = XTokenKind::End;
    size_t at = 0;
    // Name and String: the characters, inside the file.
    const char* text = nullptr;
    size_t length = 0;
    // Integer: its value (a text integer may be negative); Float: its value.
    int64_t integer = 0;
    double number = 0.0;
    // Guid: 8-4-4-4-12 uppercase hexadecimal digits and a NUL.
    char guid[37] = {};
    // A list's element, in the binary form: lists run without separators.
    bool inList = false;
};

class CXFileTokens
{
public:
    // The uncompressed file of size bytes at bytes, of the given form
    // (XFileForm::Binary or Text) and float size (4 or 8), from its header on.
    CXFileTokens(const uint8_t* bytes, size_t size, bool binary, unsigned floatBytes,
                 XFileFault& fault);

    // The next token, or false with the fault set; kind End at the end.
    bool Next(XToken& token);

    size_t Offset() const { return binary ? cursor.Offset() : at; }
    size_t Left() const { return size - Offset(); }

private:
    bool NextBinary(XToken& token);
    bool NextText(XToken& token);
    bool ListElement(XToken& token);
    bool CountedText(const char* kind, XToken& token);
    // The fault format with its limit, at byte where.
    bool LimitFault(const char* format, size_t limit, size_t where);

    const uint8_t* bytes;
    size_t size;
    bool binary;
    unsigned floatBytes;
    XFileFault& fault;
    CXFileCursor cursor;
    size_t at; // the text form's position
    // The rest of the binary list being read.
    uint32_t listLeft = 0;
    bool listOfFloats = false;
};

// "<" then 8-4-4-4-12 hexadecimal digits then ">", at text (38 bytes).
bool IsTextGuid(const uint8_t* text);

// Whether the length characters at text are name (NUL-terminated), in
// either case: the form's keywords and template names are read so.
bool SameXName(const char* text, size_t length, const char* name);
