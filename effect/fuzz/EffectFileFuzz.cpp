// Fuzz target of the compiled-effect checker: any bytes through
// CheckEffectFile, once bare and once with a visitor that reads everything the
// checker hands out (every string to its end, every resource byte), so that a
// string or a block the checker passes but does not own shows under the
// sanitizers. A fault text must be terminated within its buffer.
#include "effect/EffectFileCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Reads what it is given, the way the program's own loader would.
class CReadingVisitor : public IEffectFileVisitor
{
public:
    void OnParameter(const EffectTypeInfo& type, uint32_t, uint32_t, uint32_t) override
    {
        Read(type);
    }
    void OnTechnique(const char* name, uint32_t, uint32_t) override { sum += std::strlen(name); }
    void OnPass(const char* name, uint32_t, uint32_t) override { sum += std::strlen(name); }
    void OnState(const EffectStateInfo& state) override { Read(state.type); }
    void OnResource(const EffectResourceInfo& resource) override
    {
        for (uint32_t i = 0; i < resource.size; ++i)
            sum += resource.data[i];
    }
    void OnTrailingBytes(size_t count) override { sum += count; }

    size_t sum = 0;

private:
    void Read(const EffectTypeInfo& type)
    {
        sum += std::strlen(type.name) + std::strlen(type.semantic);
    }
};

void CheckFaultText(const char* fault, size_t size)
{
    if (std::memchr(fault, '\0', size) == nullptr)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char fault[160];
    const bool bare = CheckEffectFile(data, size, fault, sizeof(fault));
    if (!bare)
        CheckFaultText(fault, sizeof(fault));

    CReadingVisitor visitor;
    char visitedFault[8]; // a short buffer: the fault is cut, never overrun
    const bool visited = CheckEffectFile(data, size, visitedFault, sizeof(visitedFault), &visitor);
    if (!visited)
        CheckFaultText(visitedFault, sizeof(visitedFault));
    // The visitor only watches: the verdict is the same with or without it.
    if (bare != visited)
        std::abort();
    return 0;
}
