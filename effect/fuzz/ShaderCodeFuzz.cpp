// Fuzz target of the shader-code check on its own: any bytes as the code of
// one shader resource, through CheckShaderCode (libFuzzer hands over a buffer
// of exactly the input's size, so a read past its end shows). A fault text
// must be terminated within its buffer.
#include "effect/EffectFileCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char fault[160];
    if (!CheckShaderCode(data, size, fault, sizeof(fault)) &&
        std::memchr(fault, '\0', sizeof(fault)) == nullptr)
        std::abort();
    return 0;
}
