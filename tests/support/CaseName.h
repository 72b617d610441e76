// Names for the cases of a table-driven test, made from a readable field of
// the entry: "cut header" gives "CutHeader". Each separator starts a new word
// and is left out; the name ends at the end of the text or at `end`.
#pragma once

#include <cctype>
#include <string>

inline std::string CaseNameFromWords(const char* words, char separator = ' ', char end = '\0')
{
    std::string name;
    bool upper = true;
    for (const char* c = words; *c && *c != end; ++c)
    {
        if (*c == separator)
        {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return name;
}
