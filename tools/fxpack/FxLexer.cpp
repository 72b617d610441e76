/*
 * Cuts effect source into tokens on demand, working on its own copy with uniform line ends. Next
 * skips blanks and comments, then takes the longest name or number, or one punctuation character,
 * from the current position. ReadShaderText shares that position and line counter but returns raw
 * text, so the parser must call it while the last token read is the '{' of an asm block. Every
 * step that passes a line feed has to count it, or later errors would name the wrong line.
 */
#include "tools/fxpack/FxLexer.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace
{
const char kPunctuation[] = "{}()[]<>=;,:-+";
const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// Bytes that shader assembly never holds outside its comments.
bool IsForeignToAssembly(char c)
{
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and fail
    // the >= 0x80 test.
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 0x80 ||
           (byte < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != '\v');
}

std::string DescribeByte(char c)
{
    char text[48];
    const unsigned byte = static_cast<unsigned char>(c);
    if (byte >= 0x80)
        std::snprintf(text, sizeof(text), "a non-ASCII byte 0x%02X", byte);
    else
        std::snprintf(text, sizeof(text), "a control character 0x%02X", byte);
    return text;
}
} // namespace

bool IsNameStart(char c)
{
    // The character functions of the C library are undefined for negative values other than EOF,
    // hence the cast to unsigned char here and below.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// CRLF and a CR alone become LF, so that comments end and lines are counted
// the same way whichever editor wrote the file.
std::string WithLineFeeds(const std::string& source)
{
    std::string text;
    text.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i)
    {
        // A CR is dropped only when an LF follows, since that LF is copied in the next round.
        // "a\r\nb\rc" becomes "a\nb\nc", and "\r\r\n" becomes two line feeds.
        if (source[i] != '\r')
            text += source[i];
        else if (i + 1 >= source.size() || source[i + 1] != '\n')
            text += '\n';
    }
    return text;
}

CFxLexer::CFxLexer(const std::string& source) : text(WithLineFeeds(source))
{
    // Editors on Windows like to start a file with one.
    if (text.compare(0, 3, kUtf8ByteOrderMark) == 0)
        pos = 3;
}

bool CFxLexer::SkipSpaceAndComments(SourceError& error)
{
    while (!AtEnd())
    {
        char c = At(0);
        if (c == '\n')
        {
            ++line;
            ++pos;
        }
        else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v')
        {
            ++pos;
        }
        else if (c == '/' && At(1) == '/')
        {
            // Stops in front of the line feed, so that the outer loop counts it.
            while (!AtEnd() && At(0) != '\n')
                ++pos;
        }
        else if (c == '/' && At(1) == '*')
        {
            // An unclosed comment is reported where it opens, because by then line has run on to
            // the end of the text.
            int startLine = line;
            pos += 2;
            while (!AtEnd() && !(At(0) == '*' && At(1) == '/'))
            {
                if (At(0) == '\n')
                    ++line;
                ++pos;
            }
            if (AtEnd())
            {
                error.line = startLine;
                error.text = "expected '*/' to close the comment";
                return false;
            }
            pos += 2;
        }
        else
        {
            break;
        }
    }
    return true;
}

bool CFxLexer::Next(Token& token, SourceError& error)
{
    if (!SkipSpaceAndComments(error))
        return false;

    token.text.clear();
    if (AtEnd())
    {
        // Reported where the text stops, not on the empty line after it.
        token.kind = TokenKind::End;
        token.line = lastTokenLine;
        return true;
    }
    token.line = line;
    lastTokenLine = line;

    char c = At(0);
    size_t start = pos;
    if (IsNameStart(c))
    {
        // At gives '\0' past the end, which is no name character, so a name that ends the text
        // stops the loop.
        while (IsNameChar(At(0)))
            ++pos;
        token.kind = TokenKind::Name;
    }
    else if (IsDigit(c) || (c == '.' && IsDigit(At(1))))
    {
        if (c == '0' && (At(1) == 'x' || At(1) == 'X'))
        {
            pos += 2;
        }
        else
        {
            while (IsDigit(At(0)))
                ++pos;
            if (At(0) == '.')
                ++pos;
            while (IsDigit(At(0)))
                ++pos;
            // The sign belongs to the number only if a digit follows. In "1.5e-3f" the 'e' and '-'
            // are stepped over here and the loop below takes "3f"; in "1e-x" the token ends as
            // "1e" and '-' is read as punctuation.
            bool signedExponent = (At(1) == '-' || At(1) == '+') && IsDigit(At(2));
            if ((At(0) == 'e' || At(0) == 'E') && (IsDigit(At(1)) || signedExponent))
                pos += signedExponent ? 2 : 1;
        }
        // Trailing letters and digits (hex digits, an 'f' suffix, mistakes)
        // stay in the token; the parser decides what the text is worth.
        while (IsNameChar(At(0)) || At(0) == '.')
            ++pos;
        token.kind = TokenKind::Number;
    }
    else if (c != '\0' && std::strchr(kPunctuation, c))
    {
        ++pos;
        token.kind = TokenKind::Punct;
    }
    else
    {
        error.line = line;
        if (c == '#')
            error.text = "expected a declaration; preprocessor directives are not supported";
        else if (c == '"')
            error.text = "expected a declaration; strings are not supported";
        else if (std::isprint(static_cast<unsigned char>(c)))
            error.text = std::string("expected a declaration, found '") + c + "'";
        else
            error.text = "expected a declaration, found " + DescribeByte(c);
        return false;
    }
    token.text.assign(text, start, pos - start);
    return true;
}

bool CFxLexer::ReadShaderText(std::string& shader, int& firstLine, SourceError& error)
{
    int startLine = line;
    size_t start = pos;
    firstLine = line;
    while (!AtEnd())
    {
        char c = At(0);
        if (c == '}')
        {
            shader.assign(text, start, pos - start);
            ++pos;
            return true;
        }
        // In shader assembly ';' starts a comment, whereas Next treats it as punctuation. The line
        // feed is left for the next round to count, and the comment's bytes are not checked by
        // IsForeignToAssembly.
        if (c == ';' || (c == '/' && At(1) == '/'))
        {
            // Assembly comments run to the end of the line and may hold a '}'.
            while (!AtEnd() && At(0) != '\n')
                ++pos;
            continue;
        }
        if (c == '/' && At(1) == '*')
        {
            pos += 2;
            while (!AtEnd() && !(At(0) == '*' && At(1) == '/'))
            {
                if (At(0) == '\n')
                    ++line;
                ++pos;
            }
            // If the comment is never closed, the outer loop ends as well and the error names the
            // asm block's first line.
            if (!AtEnd())
                pos += 2;
            continue;
        }
        if (c == '\n')
            ++line;
        if (IsForeignToAssembly(c))
        {
            error.line = line;
            error.text = "expected shader assembly, found " + DescribeByte(c);
            return false;
        }
        ++pos;
    }
    error.line = startLine;
    error.text = "expected '}' to close the asm block";
    return false;
}
