// Effect sources held in memory, by path, for the preprocessor's tests and
// fuzz harness: a path it does not hold is a file that is not there.
#pragma once

#include "tools/fxpack/FxPreprocessor.h"

#include <map>
#include <string>

class CMemoryReader : public IFxFileReader
{
public:
    FxReadResult Read(const std::string& path, std::string& text) override
    {
        const auto found = files.find(path);
        if (found == files.end())
            return FxReadResult::Unreadable;
        text = found->second;
        return FxReadResult::Read;
    }

    std::map<std::string, std::string> files;
};
