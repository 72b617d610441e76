// Fuzz target of the compiled-effect checker: any bytes through
// CheckEffectFile, once bare and once with a visitor that reads everything the
// checker hands out (every string to its end, every resource byte), so that a
// string or a block the checker passes but does not own shows under the
// sanitizers. A fault text must be terminated within its buffer and name a
// byte of the input, and every string and resource of an accepted file lies
// inside it. What the check passes goes on the program's whole path: read
// into the model and written anew, which must pass the check again and read
// back into the same model, and written anew once more give the same bytes.
// And an effect the harness writes from the fuzzer's bytes with the tests'
// well-formed writer is accepted.
#include "effect/EffectFileCheck.h"
#include "effect/EffectModel.h"
#include "tests/support/ExactCopy.h"
#include "tests/support/FuzzVerdict.h"
#include "tests/unit/effect/EffectFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Reads what it is given, the way the program's own loader would, and
// notes anything that lies outside the input.
class CReadingVisitor : public IEffectFileVisitor
{
public:
    CReadingVisitor(const uint8_t* data, size_t size) : data(data), size(size) {}

    void OnParameter(const EffectTypeInfo& type, uint32_t, uint32_t, uint32_t) override
    {
        Read(type);
    }
    void OnTechnique(const char* name, uint32_t, uint32_t) override { Name(name); }
    void OnPass(const char* name, uint32_t, uint32_t) override { Name(name); }
    void OnState(const EffectStateInfo& state) override { Read(state.type); }
    void OnResource(const EffectResourceInfo& resource) override
    {
        outside = outside || !Inside(resource.data, resource.size, data, size);
        for (uint32_t i = 0; i < resource.size; ++i)
            sum += resource.data[i];
    }
    void OnTrailingBytes(size_t count) override { sum += count; }

    size_t sum = 0;
    bool outside = false;

private:
    void Read(const EffectTypeInfo& type)
    {
        Name(type.name);
        Name(type.semantic);
    }
    // A name is the empty text or a NUL-ended string of the input.
    void Name(const char* name)
    {
        const uint8_t* at = reinterpret_cast<const uint8_t*>(name);
        if (name[0] != '\0' || Inside(at, 0, data, size))
            outside = outside || !Inside(at, 1, data, size) ||
                      !std::memchr(at, '\0', static_cast<size_t>(data + size - at));
        sum += std::strlen(name);
    }

    const uint8_t* data;
    size_t size;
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
// An effect of parameters, a technique and passes with states, its names,
// values and counts taken from the fuzzer's bytes, as the well-formed writer
// lays them out.
std::vector<uint8_t> WrittenEffect(const uint8_t* data, size_t size)
{
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    auto name = [&]()
    {
        std::string text(1 + next() % 12, 'a');
        for (char& c : text)
            c = static_cast<char>('a' + next() % 26);
        return text;
    };
    CEffectFileWriter w;
    EffectType intScalar = EffectType::Float();
    intScalar.type = 2;
    const uint32_t intType = w.Type(intScalar);
    const int parameters = next() % 6;
    for (int p = 0; p < parameters; ++p)
    {
        const uint32_t parameterName = w.String(name());
        const uint8_t shape = next();
        const uint32_t elements = shape & 0x10 ? 1 + next() % 4 : 0;
        const EffectType type = shape & 1 ? EffectType::Float4(parameterName, elements)
                                          : EffectType::Float(parameterName, elements);
        std::vector<uint32_t> values((shape & 1 ? 4 : 1) * (elements ? elements : 1));
        for (uint32_t& value : values)
            value = next() * 0x01010101u;
        w.Parameter(w.Type(type), w.Words(values));
    }
    const uint32_t techniqueName = w.String(name());
    std::vector<EffectPass> passes(1 + next() % 3);
    for (EffectPass& pass : passes)
    {
        pass.name = w.String(name());
        const int states = next() % 4;
        for (int s = 0; s < states; ++s)
            pass.states.push_back({0, 0, intType, w.Words({next() & 1u})}); // ZEnable
    }
    w.Technique(techniqueName, passes);
    return w.Bytes();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char fault[160];
    const bool bare = CheckEffectFile(data, size, fault, sizeof(fault));
    if (!bare)
    {
        CheckFaultText(fault, sizeof(fault));
        RequireFaultInside(fault, size);
    }

    CReadingVisitor visitor(data, size);
    char visitedFault[8]; // a short buffer: the fault is cut, never overrun
    const bool visited = CheckEffectFile(data, size, visitedFault, sizeof(visitedFault), &visitor);
    if (!visited)
        CheckFaultText(visitedFault, sizeof(visitedFault));
    // The visitor only watches: the verdict is the same with or without it.
    if (bare != visited)
        std::abort();
    Require(!bare || !visitor.outside, "an accepted effect hands out bytes outside the file");
    if (bare)
        RewriteChecked(data, size);

    const CExactCopy written(WrittenEffect(data, size));
    Require(CheckEffectFile(written.Data(), written.Size(), fault, sizeof(fault)),
            "a well-formed effect refused", fault);
    return 0;
}
