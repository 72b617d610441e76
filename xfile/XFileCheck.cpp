#include "xfile/XFileCheck.h"

#include "xfile/XFileCursor.h"

#include <cstdio>
#include <cstring>

using namespace XFileLimits;

namespace
{
// Token numbers of the binary form.
constexpr uint16_t kTokenName = 1;
constexpr uint16_t kTokenString = 2;
constexpr uint16_t kTokenInteger = 3;
constexpr uint16_t kTokenGuid = 5;
constexpr uint16_t kTokenIntegerList = 6;
constexpr uint16_t kTokenFloatList = 7;
constexpr uint16_t kTokenOpenBrace = 10;
constexpr uint16_t kTokenCloseBrace = 11;
// Parentheses, brackets, angles, dot, comma: 12 to 19.
constexpr uint16_t kTokenFirstOperator = 12;
constexpr uint16_t kTokenComma = 19;
constexpr uint16_t kTokenSemicolon = 20;
constexpr uint16_t kTokenTemplate = 31;
// The primitive types and "array": WORD (40) to ARRAY (52).
constexpr uint16_t kTokenFirstKeyword = 40;
constexpr uint16_t kTokenLastKeyword = 52;

constexpr size_t kGuidLength = 38; // <8-4-4-4-12>, the angles included

void SetFault(char* fault, size_t faultSize, const char* text, size_t at)
{
    if (fault && faultSize > 0)
        std::snprintf(fault, faultSize, "%s (at byte %lu)", text, static_cast<unsigned long>(at));
}

bool SameName(const char* text, size_t length, const char* name)
{
    if (std::strlen(name) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        char d = name[i];
        if (d >= 'A' && d <= 'Z')
            d = static_cast<char>(d - 'A' + 'a');
        if (c != d)
            return false;
    }
    return true;
}

enum class ObjectKind : uint8_t
{
    Other,
    Template,
    Material,
    TextureFilename,
};

// What both forms share: the nesting of braces with the kind of each open
// object, and the visitor.
class CObjectNesting
{
public:
    CObjectNesting(char* fault, size_t faultSize, IXFileVisitor* visitor)
        : fault(fault), faultSize(faultSize), visitor(visitor)
    {
    }

    bool Fail(const char* text, size_t at)
    {
        SetFault(fault, faultSize, text, at);
        return false;
    }

    // The first name before an opening brace, if any; whether the template
    // keyword came before it.
    void NoteName(const uint8_t* text, size_t length)
    {
        if (!pendingName)
        {
            pendingName = reinterpret_cast<const char*>(text);
            pendingLength = length;
            pendingTemplate = afterTemplateKeyword;
        }
        afterTemplateKeyword = false;
    }
    void NoteTemplateKeyword()
    {
        Forget();
        afterTemplateKeyword = true;
    }
    void Forget()
    {
        pendingName = nullptr;
        pendingLength = 0;
        pendingTemplate = false;
        afterTemplateKeyword = false;
    }

    bool Open(size_t at)
    {
        if (depth >= kMaxNesting)
            return Fail("braces nested more than 64 deep", at);
        ObjectKind kind = ObjectKind::Other;
        if (pendingTemplate)
            kind = ObjectKind::Template;
        else if (pendingName && SameName(pendingName, pendingLength, "Material"))
            kind = ObjectKind::Material;
        else if (pendingName && SameName(pendingName, pendingLength, "TextureFilename"))
            kind = ObjectKind::TextureFilename;
        kinds[depth++] = kind;
        if (visitor)
            visitor->OnObjectOpened(pendingName ? pendingName : "", pendingLength, depth);
        Forget();
        return true;
    }

    bool Close(size_t at)
    {
        if (depth == 0)
            return Fail("a closing brace without its opening brace", at);
        if (visitor)
            visitor->OnObjectClosed(depth);
        --depth;
        Forget();
        return true;
    }

    void String(const uint8_t* text, size_t length)
    {
        Forget();
        if (!visitor)
            return;
        const char* chars = reinterpret_cast<const char*>(text);
        visitor->OnString(chars, length, depth);
        if (depth >= 2 && kinds[depth - 1] == ObjectKind::TextureFilename &&
            kinds[depth - 2] == ObjectKind::Material)
            visitor->OnTextureFilename(chars, length);
    }

    bool End(size_t at)
    {
        if (depth != 0)
            return Fail("an object still open at the end of the file", at);
        return true;
    }

private:
    char* fault;
    size_t faultSize;
    IXFileVisitor* visitor;
    int depth = 0;
    ObjectKind kinds[kMaxNesting] = {};
    const char* pendingName = nullptr;
    size_t pendingLength = 0;
    bool pendingTemplate = false;
    bool afterTemplateKeyword = false;
};

// A name's or a string's count and characters.
bool ReadCountedText(CXFileCursor& cursor, CObjectNesting& nesting, const char* kind,
                     const uint8_t*& text, uint32_t& count)
{
    const size_t at = cursor.Offset();
    char what[96];
    if (!cursor.Dword(count))
    {
        std::snprintf(what, sizeof(what), "a %s's length cut off by the end of the file", kind);
        return nesting.Fail(what, at);
    }
    if (count > kMaxTextLength)
    {
        std::snprintf(what, sizeof(what), "a %s of %lu bytes, longer than %lu", kind,
                      static_cast<unsigned long>(count),
                      static_cast<unsigned long>(kMaxTextLength));
        return nesting.Fail(what, at);
    }
    if (!cursor.Take(count, text))
    {
        std::snprintf(what, sizeof(what), "a %s running past the end of the file", kind);
        return nesting.Fail(what, at);
    }
    return true;
}

bool CheckBinary(const uint8_t* bytes, size_t size, unsigned floatBytes, CObjectNesting& nesting)
{
    CXFileCursor cursor(bytes, size, kXFileHeaderSize);
    while (!cursor.AtEnd())
    {
        const size_t at = cursor.Offset();
        uint16_t token = 0;
        if (!cursor.Word(token))
            return nesting.Fail("a token cut off by the end of the file", at);
        switch (token)
        {
        case kTokenName:
        {
            const uint8_t* text = nullptr;
            uint32_t count = 0;
            if (!ReadCountedText(cursor, nesting, "name", text, count))
                return false;
            nesting.NoteName(text, count);
            break;
        }
        case kTokenString:
        {
            const uint8_t* text = nullptr;
            uint32_t count = 0;
            if (!ReadCountedText(cursor, nesting, "string", text, count))
                return false;
            const size_t separatorAt = cursor.Offset();
            uint16_t separator = 0;
            if (!cursor.Word(separator) ||
                (separator != kTokenComma && separator != kTokenSemicolon))
                return nesting.Fail("a string not ended by a comma or a semicolon", separatorAt);
            nesting.String(text, count);
            break;
        }
        case kTokenInteger:
            if (!cursor.Skip(4))
                return nesting.Fail("an integer cut off by the end of the file", at);
            nesting.Forget();
            break;
        case kTokenGuid:
            if (!cursor.Skip(16))
                return nesting.Fail("a GUID cut off by the end of the file", at);
            nesting.Forget();
            break;
        case kTokenIntegerList:
        case kTokenFloatList:
        {
            uint32_t count = 0;
            if (!cursor.Dword(count))
                return nesting.Fail("a list's count cut off by the end of the file", at);
            const uint64_t elementBytes = token == kTokenIntegerList ? 4 : floatBytes;
            // In 64 bits: a count of 2^30 or more would wrap 32.
            if (!cursor.Skip(static_cast<uint64_t>(count) * elementBytes))
                return nesting.Fail("a list whose count runs past the end of the file", at);
            nesting.Forget();
            break;
        }
        case kTokenOpenBrace:
            if (!nesting.Open(at))
                return false;
            break;
        case kTokenCloseBrace:
            if (!nesting.Close(at))
                return false;
            break;
        case kTokenTemplate:
            nesting.NoteTemplateKeyword();
            break;
        default:
            if ((token >= kTokenFirstOperator && token <= kTokenSemicolon) ||
                (token >= kTokenFirstKeyword && token <= kTokenLastKeyword))
            {
                nesting.Forget();
                break;
            }
            return nesting.Fail("a token the binary form does not know", at);
        }
    }
    return nesting.End(size);
}

bool IsSpace(uint8_t c)
{
    return c == 0 || c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

bool IsWordCharacter(uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '+' || c == '.' || c >= 0x80;
}

bool IsHexDigit(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "<" then 8-4-4-4-12 hexadecimal digits then ">".
bool IsGuid(const uint8_t* text)
{
    if (text[0] != '<' || text[kGuidLength - 1] != '>')
        return false;
    for (size_t i = 1; i + 1 < kGuidLength; ++i)
    {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != '-' : !IsHexDigit(text[i]))
            return false;
    }
    return true;
}

bool CheckText(const uint8_t* bytes, size_t size, CObjectNesting& nesting)
{
    size_t at = kXFileHeaderSize;
    while (at < size)
    {
        const uint8_t c = bytes[at];
        if (IsSpace(c))
        {
            ++at;
            continue;
        }
        if (c == '#' || c == '/')
        {
            if (c == '/' && (at + 1 >= size || bytes[at + 1] != '/'))
                return nesting.Fail("a '/' that does not begin a comment", at);
            while (at < size && bytes[at] != '\n')
                ++at;
            continue;
        }
        switch (c)
        {
        case '{':
            if (!nesting.Open(at))
                return false;
            ++at;
            continue;
        case '}':
            if (!nesting.Close(at))
                return false;
            ++at;
            continue;
        case '[':
        case ']':
        case '(':
        case ')':
        case '>':
        case ',':
        case ';':
        case '.':
            nesting.Forget();
            ++at;
            continue;
        case '<':
            if (size - at < kGuidLength || !IsGuid(bytes + at))
                return nesting.Fail("a '<' that does not begin a GUID", at);
            nesting.Forget();
            at += kGuidLength;
            continue;
        case '"':
        {
            // The closing quote within the bound, or the fault.
            const size_t first = at + 1;
            const size_t limit =
                size - first < kMaxTextLength + 1 ? size : first + kMaxTextLength + 1;
            size_t end = first;
            while (end < limit && bytes[end] != '"')
                ++end;
            if (end == limit)
                return nesting.Fail(limit == size ? "a string without its closing quote"
                                                  : "a string longer than 259 bytes",
                                    at);
            nesting.String(bytes + first, end - first);
            at = end + 1;
            continue;
        }
        default:
            break;
        }
        if (!IsWordCharacter(c))
            return nesting.Fail("a character that begins no token of the text form", at);
        size_t end = at;
        while (end < size && IsWordCharacter(bytes[end]))
            ++end;
        const size_t length = end - at;
        const bool number = (c >= '0' && c <= '9') || c == '-' || c == '+';
        if (number && length > kMaxNumberLength)
            return nesting.Fail("a number longer than 64 characters", at);
        if (!number && length > kMaxTextLength)
            return nesting.Fail("a name longer than 259 bytes", at);
        if (number)
            nesting.Forget();
        else if (SameName(reinterpret_cast<const char*>(bytes + at), length, "template"))
            nesting.NoteTemplateKeyword();
        else
            nesting.NoteName(bytes + at, length);
        at = end;
    }
    return nesting.End(size);
}
} // namespace

bool ReadXFileHeader(const void* data, size_t size, XFileHeader& header, char* fault,
                     size_t faultSize)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size < kXFileHeaderSize)
        return SetFault(fault, faultSize, "a file shorter than the 16-byte X file header", 0),
               false;
    if (std::memcmp(bytes, "xof ", 4) != 0)
        return SetFault(fault, faultSize, "not an X file: no \"xof \" at its start", 0), false;
    if (std::memcmp(bytes + 4, "0302", 4) != 0 && std::memcmp(bytes + 4, "0303", 4) != 0)
        return SetFault(fault, faultSize, "an X file version other than 0302 and 0303", 4), false;
    const uint8_t* form = bytes + 8;
    if (std::memcmp(form, "txt ", 4) == 0)
        header.form = XFileForm::Text;
    else if (std::memcmp(form, "bin ", 4) == 0)
        header.form = XFileForm::Binary;
    else if (std::memcmp(form, "tzip", 4) == 0)
        header.form = XFileForm::CompressedText;
    else if (std::memcmp(form, "bzip", 4) == 0)
        header.form = XFileForm::CompressedBinary;
    else
        return SetFault(fault, faultSize, "an X file form other than txt, bin, tzip and bzip", 8),
               false;
    if (std::memcmp(bytes + 12, "0032", 4) == 0)
        header.floatBytes = 4;
    else if (std::memcmp(bytes + 12, "0064", 4) == 0)
        header.floatBytes = 8;
    else
        return SetFault(fault, faultSize, "a float size other than 0032 and 0064", 12), false;
    return true;
}

bool CheckXFile(const void* data, size_t size, char* fault, size_t faultSize,
                IXFileVisitor* visitor)
{
    if (fault && faultSize > 0)
        fault[0] = '\0';
    XFileHeader header;
    if (!ReadXFileHeader(data, size, header, fault, faultSize))
        return false;
    if (size > kMaxFileBytes)
        return SetFault(fault, faultSize, "a file larger than 16 MiB", kMaxFileBytes), false;
    if (IsCompressed(header.form))
        return SetFault(fault, faultSize, "a compressed file that was not inflated", 8), false;
    CObjectNesting nesting(fault, faultSize, visitor);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (header.form == XFileForm::Binary)
        return CheckBinary(bytes, size, header.floatBytes, nesting);
    return CheckText(bytes, size, nesting);
}
