// A stand-in for the platform's shader assembler where there is none (native
// builds, fuzzing): it reads only the version line that opens the assembly
// (after blanks and comments) and gives the smallest well-formed shader of
// that version, its version token and the end token. Versions the platform's
// assembler does not know are refused, with its message form ("Line N: ...").
#pragma once

#include "effect/EffectFormat.h"
#include "tools/fxpack/FxShaders.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

class CVersionOnlyAssembler : public IShaderAssembler
{
public:
    bool Assemble(const std::string& text, std::vector<uint32_t>& bytecode,
                  std::string& message) override
    {
        int line = 1;
        size_t at = SkipBlanksAndComments(text, 0, line);
        size_t end = at;
        while (end < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            ++end;
        const std::string word = text.substr(at, end - at);
        for (const Version& version : kVersions)
        {
            if (word == version.name)
            {
                bytecode.assign({version.token, EffectFormat::kEndToken});
                return true;
            }
        }
        message =
            "Line " + std::to_string(line) + ": expected a shader version, found '" + word + "'";
        return false;
    }

private:
    struct Version
    {
        const char* name;
        uint32_t token;
    };
    static constexpr uint32_t kVs = EffectFormat::kVertexShaderVersionTag;
    static constexpr uint32_t kPs = EffectFormat::kPixelShaderVersionTag;
    static constexpr Version kVersions[] = {
        {"vs_1_1", kVs | 0x0101}, {"vs_2_0", kVs | 0x0200}, {"vs_3_0", kVs | 0x0300},
        {"ps_1_1", kPs | 0x0101}, {"ps_1_2", kPs | 0x0102}, {"ps_1_3", kPs | 0x0103},
        {"ps_1_4", kPs | 0x0104}, {"ps_2_0", kPs | 0x0200}, {"ps_3_0", kPs | 0x0300},
    };

    // Past white space, // and ; line comments and /* */ comments.
    static size_t SkipBlanksAndComments(const std::string& text, size_t at, int& line)
    {
        while (at < text.size())
        {
            const char c = text[at];
            if (c == '\n')
            {
                ++line;
                ++at;
            }
            else if (std::isspace(static_cast<unsigned char>(c)))
            {
                ++at;
            }
            else if (c == ';' || text.compare(at, 2, "//") == 0)
            {
                while (at < text.size() && text[at] != '\n')
                    ++at;
            }
            else if (text.compare(at, 2, "/*") == 0)
            {
                at += 2;
                while (at < text.size() && text.compare(at, 2, "*/") != 0)
                    line += text[at++] == '\n';
                at = at < text.size() ? at + 2 : at;
            }
            else
            {
                break;
            }
        }
        return at;
    }
};
