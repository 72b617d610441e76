// A checked compiled effect read into the program's model of an effect (the
// packer's EffectSource: numeric, texture and sampler parameters, techniques,
// passes, states with their kinds and indices, shader code, named
// annotations of numbers and strings) and written anew by the packer's
// writer. The platform's effect reader fails on the meaning of files that
// are well-formed (state values used as pointers, state indices as array
// indices, objects inside structures), so the program hands it only what
// this writer wrote.
//
// The model holds what the program's effect can use and refuses the rest,
// naming the byte: unnamed annotations, arrays, structures, strings and
// shader objects as parameters; states whose value or index does not fit the
// platform's table (EffectStateTable.h); array selectors; shader code with a
// token that the platform's search for the constant table would read as a
// comment, a constant table of another shape than the packer writes, or a
// loop count past EffectLimits::kMaxLoopCount. Shader code is re-emitted
// token by token from what the shader check understood, with no comment but
// the constant table the packer writes for its bindings.
// Plain C++ with no platform headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/fxpack/FxSource.h"

// Reads the size bytes at data, which CheckEffectFile passed, into model. On
// false, fault (faultSize bytes, always terminated) holds what the model
// cannot hold, naming its byte. fault may be null.
bool ReadEffectModel(const void* data, size_t size, EffectSource& model, char* fault,
                     size_t faultSize);

// The whole path for bytes that CheckEffectFile passed: the model, written
// anew into rewritten, which must pass CheckEffectFile in turn.
bool RewriteCheckedEffect(const void* data, size_t size, std::vector<uint8_t>& rewritten,
                          char* fault, size_t faultSize);
