// Lays out a parsed effect, its shaders assembled and its multi-register
// bindings moved into constant tables, as a compiled effect (fx_2_0): the tag,
// the size of block U, block U (strings, types, values) and block S
// (parameters, techniques, objects, resources).
// The platform's reader checks no bounds, so every offset, count and object id
// written here is derived from the same tables and never from the source text.
#pragma once

#include "tools/fxpack/FxSource.h"

#include <cstdint>
#include <vector>

std::vector<uint8_t> WriteEffect(const EffectSource& effect);
