// Fuzz target of the shader-code check on its own: any bytes as the code of
// one shader resource, through CheckShaderCode (libFuzzer hands over a buffer
// of exactly the input's size, so a read past its end shows). A fault text
// must be terminated within its buffer and name a byte of the code; accepted
// code of model 2 or 3 must walk, instruction by instruction and comment by
// comment, exactly to its end token; and code the harness writes from the
// fuzzer's bytes, of registers each model has, is accepted.
#include "effect/EffectFileCheck.h"
#include "tests/support/ExactCopy.h"
#include "tests/support/FuzzVerdict.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
uint32_t WordAt(const uint8_t* data, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, data + at, 4);
    return value;
}

// The harness's own walk of accepted code: the instruction lengths that
// models 2 and 3 carry, and the comments' word counts, step exactly onto
// the end token.
void WalkAccepted(const uint8_t* data, size_t size)
{
    Require(size >= 8 && size % 4 == 0, "accepted code of a bad size");
    Require(WordAt(data, size - 4) == 0x0000FFFF, "accepted code without its end token");
    const uint32_t version = WordAt(data, 0);
    if (((version >> 8) & 0xFF) < 2)
        return;
    size_t at = 4;
    while (at < size - 4)
    {
        const uint32_t token = WordAt(data, at);
        const uint32_t opcode = token & 0xFFFF;
        // A phase marker is one word in every model, as the checker reads it.
        const size_t words = opcode == 0xFFFE   ? (token >> 16) & 0x7FFF
                             : opcode == 0xFFFD ? 0
                                                : (token >> 24) & 0xF;
        Require(words <= (size - 4 - at - 4) / 4, "accepted code whose instruction runs past it");
        at += 4 + 4 * words;
    }
    Require(at == size - 4, "accepted code whose walk misses its end token");
}

struct Model
{
    uint32_t version;
    uint32_t temps;
    uint32_t constants;
};

// As the assembly reference gives them (the least every device has).
const Model kModels[] = {
    {0xFFFE0101, 12, 96},  // vs_1_1
    {0xFFFE0200, 12, 256}, // vs_2_0
    {0xFFFE0300, 32, 256}, // vs_3_0
    {0xFFFF0200, 12, 32},  // ps_2_0
    {0xFFFF0300, 32, 224}, // ps_3_0
};

// mov r#, c# lines of registers the model has, numbers from the fuzzer.
std::vector<uint32_t> WrittenCode(const uint8_t* data, size_t size)
{
    size_t at = 0;
    auto next = [&]() -> uint32_t { return at < size ? data[at++] : 0; };
    const Model& model = kModels[next() % (sizeof(kModels) / sizeof(kModels[0]))];
    const bool counted = ((model.version >> 8) & 0xFF) >= 2;
    std::vector<uint32_t> code = {model.version};
    const uint32_t moves = next() % 16;
    for (uint32_t m = 0; m < moves; ++m)
    {
        const uint32_t temp = next() % model.temps;
        const uint32_t constant = (next() << 8 | next()) % model.constants;
        code.push_back(counted ? 0x02000001u : 0x00000001u);
        code.push_back(0x800F0000u | temp);
        code.push_back(0xA0E40000u | constant);
    }
    code.push_back(0x0000FFFF);
    return code;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char fault[160];
    if (CheckShaderCode(data, size, fault, sizeof(fault)))
        WalkAccepted(data, size);
    else
    {
        Require(std::memchr(fault, '\0', sizeof(fault)) != nullptr, "an unterminated fault");
        RequireFaultInside(fault, size);
    }
    // Writing costs more than checking: one input in 16.
    if (!OneIn(16, data, size))
        return 0;
    const std::vector<uint32_t> code = WrittenCode(data, size);
    const CExactCopy written(code.data(), code.size() * 4);
    Require(CheckShaderCode(written.Data(), written.Size(), fault, sizeof(fault)),
            "well-formed code refused", fault);
    return 0;
}
