// The packer's whole job: effect source in, compiled effect out.
// PackEffect works in memory, on text without directives. PackEffectFile
// reads the source and the files it includes (FxPreprocessor), packs it and
// writes the result to a temporary file beside the output, renamed over the
// output only when complete; on any failure no output file is left behind
// (a stale one from an earlier run is removed too), and message holds
// "file:line: what was expected", the file being the one, main source or
// included, that holds the line (or "file: what went wrong" for I/O).
#pragma once

#include "tools/fxpack/FxShaders.h"
#include "tools/fxpack/FxSource.h"

#include <cstdint>
#include <string>
#include <vector>

bool PackEffect(const std::string& text, IShaderAssembler& assembler,
                std::vector<uint8_t>& compiled, SourceError& error);

bool PackEffectFile(const char* sourcePath, const char* outputPath, IShaderAssembler& assembler,
                    std::string& message);
