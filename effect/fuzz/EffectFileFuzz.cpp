// Fuzz target of the compiled-effect checker: any bytes through
// CheckEffectFile, once bare and once with a visitor that reads everything the
// checker hands out (every string to its end, every resource byte), so that a
// string or a block the checker passes but does not own shows under the
// sanitizers. Beside that, the verdict is judged: a fault text is terminated
// within its buffer and names a byte of the input; every string and resource
// of an accepted file lies inside it; and an effect the harness writes from
// the fuzzer's bytes with the tests' well-formed writer is accepted.
#include "effect/EffectFileCheck.h"
#include "tests/support/ExactCopy.h"
#include "tests/support/FuzzVerdict.h"
#include "tests/unit/effect/EffectFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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

    const CExactCopy written(WrittenEffect(data, size));
    Require(CheckEffectFile(written.Data(), written.Size(), fault, sizeof(fault)),
            "a well-formed effect refused", fault);
    return 0;
}
