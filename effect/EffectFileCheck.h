// A bounds-checking reader of the compiled effect format (fx_2_0).
//
// The platform's effect reader trusts every offset, count and size in the
// file, so a damaged file can crash the process inside it. CheckEffectFile
// walks the whole file first: the header tag, block U's size, every offset
// and string it names, type descriptions and values, the counts of block S,
// object entries, resources and the shader bytecode they carry
// (ShaderCodeCheck.h). It accepts every well-formed file, including the
// annotations, arrays, structures and sampler arrays that other effect
// compilers write, and reports the first fault otherwise; also a file whose
// values nest deeper, or would cost more to walk or expand into more
// entries, than EffectLimits.h allows, since the platform's reader follows
// such a file by recursion and for as long as it takes.
// A visitor, if given, is told what the file holds, in file order.
// Plain C++ with no platform headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/EffectFormat.h"
#include "effect/ShaderCodeCheck.h"

// One type description as the file gives it; name and semantic are "" when
// the offset is 0. The strings live in the checked bytes.
struct EffectTypeInfo
{
    uint32_t type = 0;
    uint32_t typeClass = 0;
    const char* name = "";
    const char* semantic = "";
    uint32_t elements = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t members = 0;
};

struct EffectStateInfo
{
    uint32_t operation = 0;
    uint32_t index = 0;
    EffectTypeInfo type;
    bool inSampler = false; // a state of a sampler_state value, not of a pass
};

struct EffectResourceInfo
{
    uint32_t technique = 0; // EffectFormat::kNone: a state inside a parameter's sampler
    uint32_t index = 0;
    uint32_t element = 0;
    uint32_t state = 0;
    uint32_t usage = 0;
    uint32_t size = 0;
    const uint8_t* data = nullptr;
};

class IEffectFileVisitor
{
public:
    virtual ~IEffectFileVisitor() = default;
    // samplerStates: of a sampler, its states; of a sampler array, the most
    // states of any element.
    virtual void OnParameter(const EffectTypeInfo& type, uint32_t flags, uint32_t annotations,
                             uint32_t samplerStates)
    {
        (void)type, (void)flags, (void)annotations, (void)samplerStates;
    }
    virtual void OnTechnique(const char* name, uint32_t annotations, uint32_t passes)
    {
        (void)name, (void)annotations, (void)passes;
    }
    virtual void OnPass(const char* name, uint32_t annotations, uint32_t states)
    {
        (void)name, (void)annotations, (void)states;
    }
    virtual void OnState(const EffectStateInfo& state) { (void)state; }
    virtual void OnObjectEntry(uint32_t id, uint32_t size) { (void)id, (void)size; }
    virtual void OnResource(const EffectResourceInfo& resource) { (void)resource; }
    // Bytes after the last resource; the platform ignores them.
    virtual void OnTrailingBytes(size_t count) { (void)count; }
};

// True when the size bytes at data form a well-formed compiled effect. On
// false, fault (faultSize bytes, always terminated) holds the first fault,
// naming the byte at which it was found. fault may be null.
bool CheckEffectFile(const void* data, size_t size, char* fault, size_t faultSize,
                     IEffectFileVisitor* visitor = nullptr);
