// Fuzz target of the compiled-effect checker: any bytes through
// CheckEffectFile, once bare and once with a visitor that reads everything the
// checker hands out (every string to its end, every resource byte), so that a
// string or a block the checker passes but does not own shows under the
// sanitizers. A fault text must be terminated within its buffer. What the
// check passes goes on the program's whole path: read into the model and
// written anew, which must pass the check again and read back into the same
// model, and written anew once more give the same bytes.
#include "effect/EffectFileCheck.h"
#include "effect/EffectModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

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

bool SameState(const StateDecl& a, const StateDecl& b)
{
    return a.operation == b.operation && a.index == b.index && a.form == b.form &&
           a.value == b.value && a.reference == b.reference &&
           a.referenceIndex == b.referenceIndex && a.pixelShader == b.pixelShader &&
           a.bytecode == b.bytecode;
}

bool SameStates(const std::vector<StateDecl>& a, const std::vector<StateDecl>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (!SameState(a[i], b[i]))
            return false;
    }
    return true;
}

bool SameAnnotations(const std::vector<AnnotationDecl>& a, const std::vector<AnnotationDecl>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].typeClass != b[i].typeClass ||
            a[i].rows != b[i].rows || a[i].columns != b[i].columns || a[i].words != b[i].words ||
            a[i].text != b[i].text)
            return false;
    }
    return true;
}

bool SameModel(const EffectSource& a, const EffectSource& b)
{
    if (a.parameters.size() != b.parameters.size() || a.techniques.size() != b.techniques.size())
        return false;
    for (size_t p = 0; p < a.parameters.size(); ++p)
    {
        const ParameterDecl &x = a.parameters[p], &y = b.parameters[p];
        // Values compared as bits: a NaN default must come back as it went.
        if (x.kind != y.kind || x.name != y.name || x.semantic != y.semantic ||
            x.values.size() != y.values.size() ||
            (!x.values.empty() &&
             std::memcmp(x.values.data(), y.values.data(), x.values.size() * sizeof(float))) ||
            !SameStates(x.states, y.states) || !SameAnnotations(x.annotations, y.annotations))
            return false;
    }
    for (size_t t = 0; t < a.techniques.size(); ++t)
    {
        const TechniqueDecl &x = a.techniques[t], &y = b.techniques[t];
        if (x.name != y.name || x.passes.size() != y.passes.size() ||
            !SameAnnotations(x.annotations, y.annotations))
            return false;
        for (size_t p = 0; p < x.passes.size(); ++p)
        {
            if (x.passes[p].name != y.passes[p].name ||
                !SameStates(x.passes[p].states, y.passes[p].states) ||
                !SameAnnotations(x.passes[p].annotations, y.passes[p].annotations))
                return false;
        }
    }
    return true;
}

// The bytes in a heap block of their exact size.
std::unique_ptr<uint8_t[]> Exact(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

void RewriteChecked(const uint8_t* data, size_t size)
{
    char fault[160];
    EffectSource model;
    std::vector<uint8_t> rewritten;
    const bool read = ReadEffectModel(data, size, model, fault, sizeof(fault));
    CheckFaultText(fault, sizeof(fault));
    const bool written = RewriteCheckedEffect(data, size, rewritten, fault, sizeof(fault));
    CheckFaultText(fault, sizeof(fault));
    if (read != written || (!written && std::strncmp(fault, "the effect written anew", 23) == 0))
        std::abort();
    if (!written)
        return;
    const std::unique_ptr<uint8_t[]> copy = Exact(rewritten);
    EffectSource again;
    std::vector<uint8_t> twice;
    if (!CheckEffectFile(copy.get(), rewritten.size(), fault, sizeof(fault)) ||
        !ReadEffectModel(copy.get(), rewritten.size(), again, fault, sizeof(fault)) ||
        !SameModel(model, again) ||
        !RewriteCheckedEffect(copy.get(), rewritten.size(), twice, fault, sizeof(fault)) ||
        twice != rewritten)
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
    if (bare)
        RewriteChecked(data, size);
    return 0;
}
