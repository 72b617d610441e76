// Compiled effects that pass the checker but hold what the platform's effect
// reader mishandles, one or more per class of fault: a state value of the
// wrong kind (its bytes used as a pointer), a state index used as an array
// index, array selectors, vertex fragments, structures mixing numbers and
// objects, unnamed annotations, a constant table naming a structure without
// members or hidden in `def` values, a `rep` count of 2^31, nested loops.
// Each comes with the fault and the byte the program's model of an effect
// refuses it with, worked out by hand from the layout of CEffectFileWriter.
// The builders are there for other fixtures too. Plain C++ with no platform headers.
#pragma once

#include "effect/EffectFormat.h"
#include "tests/unit/effect/EffectFileWriter.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace EffectFixtures
{
using namespace EffectFormat;

struct HostileEffectCase
{
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    const char* fault;
};

const std::vector<HostileEffectCase>& HostileEffects();
void PrintTo(const HostileEffectCase& entry, std::ostream* out);

EffectType IntScalar();
// The text with its NUL.
std::vector<uint8_t> Text(const char* text);
// Technique "T" with pass "P" holding one state of an INT scalar value, and
// the resource given, if any.
std::vector<uint8_t> OneState(uint32_t operation, uint32_t index, uint32_t value = 1,
                              const EffectResource* resource = nullptr);
// Where a pass's shader code is: a resource of its state (as the packer
// writes it), the object its state names (as other compilers do), nowhere.
enum class CodePlace
{
    Resource,
    Object,
    Nowhere
};
// A pass running the vertex shader code.
std::vector<uint8_t> VertexShaderPass(const std::vector<uint32_t>& code,
                                      CodePlace place = CodePlace::Resource);
// vs_2_0 code: version, the instructions, mov oPos, c0 and the end token.
std::vector<uint32_t> VertexShader(const std::vector<uint32_t>& instructions);
// defi i0, count, 0, 1, 0; rep i0; endrep.
std::vector<uint32_t> RepeatTimes(uint32_t count);
// defi i0, count, 0, 1, 0; rep i0; rep i0; endrep; endrep.
std::vector<uint32_t> NestedRepeats(uint32_t count);
// defi i0, outer; defi i1, inner; rep i0; rep i1: the inner rep at code byte 60.
std::vector<uint32_t> NestedRepeatsOf(uint32_t outer, uint32_t inner);
} // namespace EffectFixtures
