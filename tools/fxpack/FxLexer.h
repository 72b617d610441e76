// Tokens of the effect-file subset: names, numbers and single punctuation
// characters, with their source line; // and /* */ comments are skipped.
// Line ends may be LF, CRLF or CR alone: the lexer reads a copy of the
// source with every one of them turned into LF.
// The body of an asm { ... } block is not tokenised but handed over as text.
#pragma once

#include "tools/fxpack/FxSource.h"

#include <string>

enum class TokenKind
{
    End,
    Name,
    Number,
    Punct
};

// The characters of names (letters, digits, '_', not starting with a digit)
// and of numbers, as the lexer and the preprocessor read them.
bool IsNameStart(char c);
bool IsNameChar(char c);
bool IsDigit(char c);

// The source with CRLF and CR alone turned into LF.
std::string WithLineFeeds(const std::string& source);

struct Token
{
    TokenKind kind = TokenKind::End;
    std::string text;
    int line = 1;
    int lastTokenLine = 1;
};

class CFxLexer
{
public:
    explicit CFxLexer(const std::string& source);

    // The next token; false with an error for a character the subset has no use for.
    bool Next(Token& token, SourceError& error);

    // Called right after the '{' of an asm block: the text up to the closing
    // '}', which is consumed. firstLine is the line the text starts on.
    bool ReadShaderText(std::string& shader, int& firstLine, SourceError& error);

    int Line() const { return line; }

private:
    bool SkipSpaceAndComments(SourceError& error);
    char At(size_t offset) const { return pos + offset < text.size() ? text[pos + offset] : '\0'; }
    bool AtEnd() const { return pos >= text.size(); }

    std::string text;
    size_t pos = 0;
    int line = 1;
    int lastTokenLine = 1;
};
