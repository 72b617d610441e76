/*
 * Cuts the bytes after an X file's header into tokens, using one set of kinds for both forms of
 * file. Next clears part of the token, then hands over to NextBinary, which reads numbered records
 * through the cursor, or to NextText, which scans characters from its own index. Only the position
 * and, in the binary form, what is left of a begun list carry over between calls. Names and
 * strings are pointers into the file's bytes, so those bytes must outlive the tokens. After a
 * false return the position may lie inside the token that failed, so reading must stop there.
 */
#include "xfile/XFileTokens.h"

#include "xfile/XFileCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace XFileLimits;

namespace
{
// Token numbers of the binary form: names and strings carry their length,
// a number, a GUID and the lists their values, the operators (braces, then
// parentheses, brackets, angles, dot, comma and semicolon: 12 to 20) and the
// keywords ("template", the primitive types and "array" from WORD, 40, to
// ARRAY, 52) nothing.
constexpr uint16_t kTokenName = 1, kTokenString = 2, kTokenInteger = 3, kTokenGuid = 5;
constexpr uint16_t kTokenIntegerList = 6, kTokenFloatList = 7;
constexpr uint16_t kTokenOpenBrace = 10, kTokenCloseBrace = 11, kTokenFirstOperator = 12;
constexpr uint16_t kTokenOpenBracket = 14, kTokenCloseBracket = 15;
constexpr uint16_t kTokenComma = 19, kTokenSemicolon = 20, kTokenTemplate = 31;
constexpr uint16_t kTokenFirstKeyword = 40, kTokenLastKeyword = 52;

// 32 digits, 4 dashes and 2 angles make 38.
constexpr size_t kGuidLength = 38; // <8-4-4-4-12>, the angles included
constexpr size_t kGuidBytes = 16;

bool IsSpace(uint8_t c)
{
    // NUL counts as space, so zero bytes between or after the tokens of a text file are skipped
    // like blanks.
    return c == 0 || c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

bool IsWordCharacter(uint8_t c)
{
    // Signs and the dot belong here so that "-1.5e+3" is taken as one word, and a name such as
    // "Box-01.a" too. Bytes from 0x80 up are accepted without regard to their encoding.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '+' || c == '.' || c >= 0x80;
}

bool IsHexDigit(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The kind of an operator or keyword of the binary form, or End.
XTokenKind BinaryOperator(uint16_t code)
{
    if (code == kTokenOpenBrace || code == kTokenCloseBrace)
        return code == kTokenOpenBrace ? XTokenKind::Open : XTokenKind::Close;
    if (code == kTokenComma || code == kTokenSemicolon)
        return XTokenKind::Separator;
    if (code == kTokenOpenBracket || code == kTokenCloseBracket)
        return code == kTokenOpenBracket ? XTokenKind::OpenBracket : XTokenKind::CloseBracket;
    if (code == kTokenTemplate)
        return XTokenKind::Template;
    // The range 12 to 20 also covers the brackets, comma and semicolon, so those must be tested
    // before this; what remains of it, such as 12 or 18, becomes Other.
    if ((code >= kTokenFirstOperator && code <= kTokenSemicolon) ||
        (code >= kTokenFirstKeyword && code <= kTokenLastKeyword))
        return XTokenKind::Other;
    // End here means "no such token": NextBinary turns it into a fault, since the real end of the
    // file is found before any code is read.
    return XTokenKind::End;
}

// The kind of a one-character token of the text form, or End.
XTokenKind TextPunctuation(uint8_t c)
{
    static const char kCharacters[] = "{},;[]()>.";
    // Parallel to kCharacters: the kind at an index belongs to the character at that index, so
    // both must change together. '<' is left out because NextText reads it as the start of a GUID.
    static const XTokenKind kKinds[] = {
        XTokenKind::Open,      XTokenKind::Close,       XTokenKind::Separator,
        XTokenKind::Separator, XTokenKind::OpenBracket, XTokenKind::CloseBracket,
        XTokenKind::Other,     XTokenKind::Other,       XTokenKind::Other,
        XTokenKind::Other,
    };
    // strchr also finds the terminating NUL, which would give index 10, one past the last kind;
    // hence the test of c first.
    const char* found = c ? std::strchr(kCharacters, c) : nullptr;
    return found ? kKinds[found - kCharacters] : XTokenKind::End;
}

void SetText(XToken& token, XTokenKind kind, const uint8_t* text, size_t length)
{
    token.kind = kind;
    token.text = reinterpret_cast<const char*>(text);
    token.length = length;
}

// A binary GUID (DWORD, two WORDs, eight bytes) as its text form's digits.
void FormatGuid(const uint8_t* b, char* out)
{
    // The first three fields are little-endian numbers, so their bytes are printed in reverse: 01
    // 02 03 04 gives "04030201". The last eight bytes keep their order. out needs 37 bytes, 36
    // characters and the NUL.
    std::snprintf(out, 37, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12],
                  b[13], b[14], b[15]);
}
} // namespace

bool SameXName(const char* text, size_t length, const char* name)
{
    // Comparing lengths first keeps the loop inside both texts, as text has no terminator of its
    // own. It also stops a mere prefix from matching.
    if (std::strlen(name) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i], d = name[i];
        const char lowerC = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        const char lowerD = d >= 'A' && d <= 'Z' ? static_cast<char>(d - 'A' + 'a') : d;
        if (lowerC != lowerD)
            return false;
    }
    return true;
}

bool IsTextGuid(const uint8_t* text)
{
    if (text[0] != '<' || text[kGuidLength - 1] != '>')
        return false;
    for (size_t i = 1; i + 1 < kGuidLength; ++i)
    {
        // Index 0 is the '<', so the first eight digits fill 1 to 8 and the dashes fall at 9, 14,
        // 19 and 24.
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != '-' : !IsHexDigit(text[i]))
            return false;
    }
    return true;
}

CXFileTokens::CXFileTokens(const uint8_t* bytes, size_t size, bool binary, unsigned floatBytes,
                           XFileFault& fault)
    : bytes(bytes), size(size), binary(binary), floatBytes(floatBytes), fault(fault),
      cursor(bytes, size, kXFileHeaderSize), at(kXFileHeaderSize < size ? kXFileHeaderSize : size)
{
}

bool CXFileTokens::LimitFault(const char* format, size_t limit, size_t where)
{
    // format must hold exactly one %lu, which takes the limit.
    char text[96];
    std::snprintf(text, sizeof(text), format, static_cast<unsigned long>(limit));
    return fault.Set(text, where);
}

bool CXFileTokens::Next(XToken& token)
{
    // Kind, integer, number and guid are not cleared, so a reused token may still hold values of
    // an earlier one; only the fields that belong to the new kind may be read.
    token.inList = false;
    token.text = nullptr;
    token.length = 0;
    return binary ? NextBinary(token) : NextText(token);
}

bool CXFileTokens::ListElement(XToken& token)
{
    // Must be entered with listLeft above zero. Each element gets its own byte offset, so a fault
    // found later can point at the element and not at the list.
    token.at = cursor.Offset();
    token.inList = true;
    --listLeft;
    if (!listOfFloats)
    {
        uint32_t value = 0;
        cursor.Dword(value); // the list's size was checked when it began
        token.kind = XTokenKind::Integer;
        // The DWORD is widened unsigned: 0xFFFFFFFF becomes 4294967295, not -1.
        token.integer = value;
        return true;
    }
    const uint8_t* raw = nullptr;
    cursor.Take(floatBytes, raw);
    token.kind = XTokenKind::Float;
    if (floatBytes == 8)
    {
        double value;
        // Copied because an element can begin at any byte of the file, with no alignment for a
        // double.
        std::memcpy(&value, raw, 8);
        token.number = value;
    }
    else
    {
        float value;
        std::memcpy(&value, raw, 4);
        token.number = value;
    }
    return true;
}

// A name's or a string's count and characters.
bool CXFileTokens::CountedText(const char* kind, XToken& token)
{
    const size_t countAt = cursor.Offset();
    char what[96];
    uint32_t count = 0;
    if (!cursor.Dword(count))
    {
        std::snprintf(what, sizeof(what), "a %s's length cut off by the end of the file", kind);
        return fault.Set(what, countAt);
    }
    // Tested before the characters are taken, so an absurd length is reported as too long even
    // where it would also run past the end.
    if (count > kMaxTextLength)
    {
        std::snprintf(what, sizeof(what), "a %s of %lu bytes, longer than %lu", kind,
                      static_cast<unsigned long>(count),
                      static_cast<unsigned long>(kMaxTextLength));
        return fault.Set(what, countAt);
    }
    const uint8_t* text = nullptr;
    if (!cursor.Take(count, text))
    {
        std::snprintf(what, sizeof(what), "a %s running past the end of the file", kind);
        return fault.Set(what, countAt);
    }
    token.text = reinterpret_cast<const char*>(text);
    token.length = count;
    return true;
}

bool CXFileTokens::NextBinary(XToken& token)
{
    if (listLeft > 0)
        return ListElement(token);
    // Goes round again only after an empty list, which yields no token.
    for (;;)
    {
        token.at = cursor.Offset();
        if (cursor.AtEnd())
        {
            token.kind = XTokenKind::End;
            return true;
        }
        uint16_t code = 0;
        if (!cursor.Word(code))
            return fault.Set("a token cut off by the end of the file", token.at);
        switch (code)
        {
        case kTokenName:
            token.kind = XTokenKind::Name;
            return CountedText("name", token);
        case kTokenString:
        {
            token.kind = XTokenKind::String;
            if (!CountedText("string", token))
                return false;
            // The separator is part of the string's record and is swallowed here. The caller gets
            // no Separator token for it, unlike in the text form, where it comes as the next
            // token.
            const size_t separatorAt = cursor.Offset();
            uint16_t separator = 0;
            if (!cursor.Word(separator) ||
                (separator != kTokenComma && separator != kTokenSemicolon))
                return fault.Set("a string not ended by a comma or a semicolon", separatorAt);
            return true;
        }
        case kTokenInteger:
        {
            uint32_t value = 0;
            if (!cursor.Dword(value))
                return fault.Set("an integer cut off by the end of the file", token.at);
            token.kind = XTokenKind::Integer;
            token.integer = value;
            return true;
        }
        case kTokenGuid:
        {
            const uint8_t* raw = nullptr;
            if (!cursor.Take(kGuidBytes, raw))
                return fault.Set("a GUID cut off by the end of the file", token.at);
            token.kind = XTokenKind::Guid;
            FormatGuid(raw, token.guid);
            return true;
        }
        case kTokenIntegerList:
        case kTokenFloatList:
        {
            uint32_t count = 0;
            if (!cursor.Dword(count))
                return fault.Set("a list's count cut off by the end of the file", token.at);
            const uint64_t elementBytes = code == kTokenIntegerList ? 4 : floatBytes;
            // In 64 bits: a count of 2^30 or more would wrap 32.
            if (static_cast<uint64_t>(count) * elementBytes > cursor.Left())
                return fault.Set("a list whose count runs past the end of the file", token.at);
            if (count == 0)
                continue;
            // The count includes the element returned right away: a list of 3 leaves 2 for the
            // following calls, which NextBinary serves before it reads another token code.
            listLeft = count;
            listOfFloats = code == kTokenFloatList;
            return ListElement(token);
        }
        default:
            token.kind = BinaryOperator(code);
            if (token.kind != XTokenKind::End)
                return true;
            return fault.Set("a token the binary form does not know", token.at);
        }
    }
}

bool CXFileTokens::NextText(XToken& token)
{
    for (;;)
    {
        while (at < size && IsSpace(bytes[at]))
            ++at;
        token.at = at;
        if (at >= size)
        {
            token.kind = XTokenKind::End;
            return true;
        }
        const uint8_t c = bytes[at];
        if (c == '#' || c == '/')
        {
            if (c == '/' && (at + 1 >= size || bytes[at + 1] != '/'))
                return fault.Set("a '/' that does not begin a comment", at);
            // Stops on the newline itself, which the next round skips as space. A comment on the
            // last line may end with the file instead.
            while (at < size && bytes[at] != '\n')
                ++at;
            continue;
        }
        const XTokenKind punctuation = TextPunctuation(c);
        if (punctuation != XTokenKind::End)
        {
            token.kind = punctuation;
            ++at;
            return true;
        }
        switch (c)
        {
        case '<':
        {
            // The length test must come first, since IsTextGuid reads 38 bytes unchecked.
            if (size - at < kGuidLength || !IsTextGuid(bytes + at))
                return fault.Set("a '<' that does not begin a GUID", at);
            token.kind = XTokenKind::Guid;
            for (size_t i = 0; i < 36; ++i)
            {
                // Digits are raised to upper case to match what FormatGuid prints, so a GUID
                // compares equal whichever form it came from.
                uint8_t digit = bytes[at + 1 + i];
                if (digit >= 'a' && digit <= 'f')
                    digit = static_cast<uint8_t>(digit - 'a' + 'A');
                token.guid[i] = static_cast<char>(digit);
            }
            token.guid[36] = '\0';
            at += kGuidLength;
            return true;
        }
        case '"':
        {
            // The closing quote within the bound, or the fault.
            const size_t first = at + 1;
            // The window is one byte longer than the longest string, leaving room for the quote
            // after exactly kMaxTextLength characters. Comparing what is left, instead of adding
            // first, keeps the sum inside the file.
            const size_t limit =
                size - first < kMaxTextLength + 1 ? size : first + kMaxTextLength + 1;
            size_t end = first;
            while (end < limit && bytes[end] != '"')
                ++end;
            // Reaching the end of the file means the quote is missing; reaching the window's end
            // earlier means the string is too long.
            if (end == limit && limit == size)
                return fault.Set("a string without its closing quote", at);
            if (end == limit)
                return LimitFault("a string longer than %lu bytes", kMaxTextLength, at);
            // No escapes are read: the first quote ends the string, while newlines and "//" inside
            // it are plain characters.
            SetText(token, XTokenKind::String, bytes + first, end - first);
            at = end + 1;
            return true;
        }
        default:
            break;
        }
        if (!IsWordCharacter(c))
            return fault.Set("a character that begins no token of the text form", at);
        // c has passed the test above, so the word has at least one character and the position
        // moves on.
        size_t end = at;
        while (end < size && IsWordCharacter(bytes[end]))
            ++end;
        const size_t length = end - at;
        // The first character alone decides, so a word such as "2nd" is taken as a number and
        // refused further down.
        const bool number = (c >= '0' && c <= '9') || c == '-' || c == '+';
        if (number && length > kMaxNumberLength)
            return LimitFault("a number longer than %lu characters", kMaxNumberLength, at);
        if (!number && length > kMaxTextLength)
            return LimitFault("a name longer than %lu bytes", kMaxTextLength, at);
        const uint8_t* word = bytes + at;
        // Moved before the word is judged, which is why the last fault uses token.at.
        at = end;
        if (!number)
        {
            if (SameXName(reinterpret_cast<const char*>(word), length, "template"))
                token.kind = XTokenKind::Template;
            else
                SetText(token, XTokenKind::Name, word, length);
            return true;
        }
        // strtoll and strtod need a terminator, which the file's bytes do not give; the length
        // check above makes the copy fit.
        char digits[kMaxNumberLength + 1];
        std::memcpy(digits, word, length);
        digits[length] = '\0';
        bool integral = true;
        for (size_t i = (c == '-' || c == '+') ? 1 : 0; i < length; ++i)
            integral = integral && digits[i] >= '0' && digits[i] <= '9';
        char* stop = nullptr;
        // Eleven characters hold "-2147483648" and "4294967295" and cannot overflow 64 bits. A
        // value can still exceed 32 bits, as 99999999999 does, and a longer run of digits becomes
        // a Float.
        if (integral && length <= 11)
        {
            token.kind = XTokenKind::Integer;
            token.integer = std::strtoll(digits, &stop, 10);
            // Set as well because a text file may write a whole float as "1". Integers of the
            // binary form leave number untouched.
            token.number = static_cast<double>(token.integer);
        }
        else
        {
            token.kind = XTokenKind::Float;
            token.number = std::strtod(digits, &stop);
        }
        // Catches what was only partly converted: "1.2.3" stops at the second dot, and a lone "-"
        // passes as integral but converts nothing.
        if (stop != digits + length)
            return fault.Set("a number the text form cannot read", token.at);
        return true;
    }
}
