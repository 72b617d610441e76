#include "tests/unit/effect/HostileEffects.h"

#include <cstring>

namespace EffectFixtures
{
EffectType IntScalar()
{
    EffectType type; // a 1 x 1 scalar
    type.type = kTypeInt;
    return type;
}

std::vector<uint8_t> Text(const char* text)
{
    const size_t length = std::strlen(text) + 1;
    return std::vector<uint8_t>(text, text + length);
}

// Technique "T" with pass "P" of one state. Block U: "T" at 4, "P" at 12,
// the state's type at 20 (an INT scalar, 28 bytes), its value at 48: 52
// bytes. Block S from byte 60: counts, the technique at 76, the pass at 88,
// the state record at 100 (its index at 104, its type at 108), the entry
// and resource counts at 116 and 120, the resource, if any, at 124.
std::vector<uint8_t> OneState(uint32_t operation, uint32_t index, uint32_t value,
                              const EffectResource* resource)
{
    CEffectFileWriter w;
    const uint32_t techniqueName = w.String("T");
    const uint32_t passName = w.String("P");
    const uint32_t intType = w.Type(IntScalar());
    const uint32_t word = w.Words({value});
    EffectPass pass;
    pass.name = passName;
    pass.states = {{operation, index, intType, word}};
    w.Technique(techniqueName, {pass});
    if (resource)
        w.Resource(*resource);
    return w.Bytes();
}

// The same with a float4 value (type at 20, 28 bytes; value at 48, 16
// bytes): block S from byte 72, the state record at 112 (its type at 120).
std::vector<uint8_t> VectorState(uint32_t operation)
{
    CEffectFileWriter w;
    const uint32_t techniqueName = w.String("T");
    const uint32_t passName = w.String("P");
    const uint32_t float4 = w.Type(EffectType::Float4());
    const uint32_t value = w.Words({kOne, kOne, kOne, kOne});
    EffectPass pass;
    pass.name = passName;
    pass.states = {{operation, 0, float4, value}};
    w.Technique(techniqueName, {pass});
    return w.Bytes();
}

// A ZEnable state with a resource of the usage given, at byte 124.
std::vector<uint8_t> StateWithResource(uint32_t usage, const std::vector<uint8_t>& data)
{
    const EffectResource resource = {0, 0, kNone, 0, usage, data};
    return OneState(kStateZEnable, 0, 1, &resource);
}

// A float parameter "m" and a pass of one World state bound to it by name.
// Block U: "m" at 4, its type at 12, its value at 40, "T" at 44, "P" at 52,
// the state's type at 60, its value at 88: 92 bytes. Block S from 100: the
// parameter at 116, the technique at 132, the pass at 144, the state at 156,
// the counts at 172 and 176, the resource at 180.
std::vector<uint8_t> WorldBoundToAFloat()
{
    CEffectFileWriter w;
    const uint32_t parameterName = w.String("m");
    const uint32_t floatType = w.Type(EffectType::Float(parameterName));
    const uint32_t floatValue = w.Words({kOne});
    const uint32_t techniqueName = w.String("T");
    const uint32_t passName = w.String("P");
    const uint32_t intType = w.Type(IntScalar());
    const uint32_t word = w.Words({0});
    w.Parameter(floatType, floatValue);
    EffectPass pass;
    pass.name = passName;
    pass.states = {{kStateWorld, 0, intType, word}};
    w.Technique(techniqueName, {pass});
    w.Resource({0, 0, kNone, 0, 1, Text("m")});
    return w.Bytes();
}

// A parameter of the type built by `type`, named "frag" (block U: the name at
// 4, 12 bytes), the type at 16; its value is the words after the type. Block
// S starts at 8 + block U's size; the parameter's record follows the 16
// bytes of counts.
std::vector<uint8_t> OneParameter(const std::function<EffectType(uint32_t name)>& type,
                                  const std::vector<uint32_t>& value,
                                  const std::vector<EffectAnnotation>& annotations = {})
{
    CEffectFileWriter w;
    const uint32_t name = w.String("frag");
    const uint32_t typeAt = w.Type(type(name));
    const uint32_t valueAt = w.Words(value);
    std::vector<EffectAnnotation> resolved = annotations;
    for (EffectAnnotation& annotation : resolved)
    {
        annotation.type = w.Type(EffectType::Float());
        annotation.value = w.Words({kOne});
    }
    w.Parameter(typeAt, valueAt, resolved);
    return w.Bytes();
}

// A pass running the vertex shader `code` from a resource. Block U: "T" at
// 4, "P" at 12, the shader type at 20 (20 bytes), its object id at 40: 44
// bytes. Block S from 52: counts, the technique at 68, the pass at 80, the
// state at 92, the counts at 108 and 112, the resource at 116, its data (the
// code) from byte 140.
std::vector<uint8_t> VertexShaderPass(const std::vector<uint32_t>& code, CodePlace place)
{
    CEffectFileWriter w;
    const uint32_t techniqueName = w.String("T");
    const uint32_t passName = w.String("P");
    const uint32_t shaderType = w.Type(EffectType::Object(kTypeVertexShader));
    const uint32_t id = w.NewObject();
    const uint32_t shaderValue = w.Words({id});
    EffectPass pass;
    pass.name = passName;
    pass.states = {{kStateVertexShader, 0, shaderType, shaderValue}};
    w.Technique(techniqueName, {pass});
    if (place == CodePlace::Object)
        w.ObjectEntry(id, WordBytes(code));
    else if (place == CodePlace::Resource)
        w.Resource({0, 0, kNone, 0, 0, WordBytes(code)});
    return w.Bytes();
}

// vs_2_0 code: version, then the instructions, then mov oPos, c0 and the end.
std::vector<uint32_t> VertexShader(const std::vector<uint32_t>& instructions)
{
    std::vector<uint32_t> code = {0xFFFE0200};
    code.insert(code.end(), instructions.begin(), instructions.end());
    code.insert(code.end(), {0x02000001, 0xC00F0000, 0xA0E40000, 0x0000FFFF});
    return code;
}

// def c1, x, y, 0, 0 as the first instruction: x at code byte 12.
std::vector<uint32_t> DefC1(uint32_t x, uint32_t y)
{
    return VertexShader({0x05000051, 0xA00F0001, x, y, 0, 0});
}

// defi i0, count, 0, 1, 0; rep i0; endrep: the count at code byte 12.
std::vector<uint32_t> RepeatTimes(uint32_t count)
{
    return VertexShader(
        {0x05000030, 0xF00F0000, count, 0, 1, 0, 0x01000026, 0xF0E40000, 0x00000027});
}

std::vector<uint32_t> NestedRepeats(uint32_t count)
{
    return VertexShader({0x05000030, 0xF00F0000, count, 0, 1, 0, 0x01000026, 0xF0E40000, 0x01000026,
                         0xF0E40000, 0x00000027, 0x00000027});
}

std::vector<uint32_t> NestedRepeatsOf(uint32_t outer, uint32_t inner)
{
    return VertexShader({0x05000030, 0xF00F0000, outer, 0, 1, 0, 0x05000030, 0xF00F0001, inner, 0,
                         1, 0, 0x01000026, 0xF0E40000, 0x01000026, 0xF0E40001, 0x00000027,
                         0x00000027});
}

// A shader whose constant table holds one constant "s", a structure without
// members, at table offset 28: code byte 40, file byte 180.
std::vector<uint32_t> ConstantOfAnEmptyStructure()
{
    ShaderConstantType empty;
    empty.typeClass = 5;
    empty.type = 0;
    empty.rows = 1;
    empty.columns = 1;
    ShaderConstant constant;
    constant.name = "s";
    constant.type = empty;
    return ShaderWithConstantTable(0xFFFE0200, {constant}, {0x02000001, 0xC00F0000, 0xA0E40000});
}

const std::vector<HostileEffectCase>& HostileEffects()
{
    static const std::vector<HostileEffectCase> cases = {
        // A state's value used as a pointer when its kind is wrong.
        {"texture state given a float vector", [] { return VectorState(kStateTexture); },
         "a state whose value is not of the kind its state takes (at byte 120)"},
        {"vertex shader state given a float vector", [] { return VectorState(kStateVertexShader); },
         "a state whose value is not of the kind its state takes (at byte 120)"},
        {"sampler state given a float vector", [] { return VectorState(kStateSampler); },
         "a state whose value is not of the kind its state takes (at byte 120)"},
        {"render state given a float vector", [] { return VectorState(kStateZEnable); },
         "a state whose value is not of the kind its state takes (at byte 120)"},
        // State indices used as array indices.
        {"light index of 0x40000000", [] { return OneState(kStateLightEnable, 0x40000000); },
         "a state index past the 8 its state has (at byte 104)"},
        {"light index 8", [] { return OneState(kStateLightEnable, 8); },
         "a state index past the 8 its state has (at byte 104)"},
        {"transform index of 0x10000000", [] { return OneState(kStateWorld, 0x10000000); },
         "a state index past the 256 its state has (at byte 104)"},
        {"texture stage 8", [] { return OneState(kStateColorOp, 8); },
         "a state index past the 8 its state has (at byte 104)"},
        {"sampler stage 16", [] { return OneState(kStateMinFilter, 16); },
         "a state index past the 16 its state has (at byte 104)"},
        {"render state with an index", [] { return OneState(kStateZEnable, 1); },
         "a state index past the 1 its state has (at byte 104)"},
        {"integer shader constant", [] { return OneState(kStateVertexConstantI, 0); },
         "an integer or boolean constant state, which the program's effect does not hold (at byte "
         "100)"},
        // Array selectors: empty data, and a size that sends the read far away.
        {"array selector without data", [] { return StateWithResource(2, {}); },
         "an array selector, which the program's effect does not hold (at byte 124)"},
        {"array selector with data",
         [] {
             return StateWithResource(2, {0xFF, 0xFF, 0xFF, 0x7F});
         },
         "an array selector, which the program's effect does not hold (at byte 124)"},
        {"world matrix bound to a float", [] { return WorldBoundToAFloat(); },
         "a state bound to a parameter of another kind than its state takes (at byte 180)"},
        {"render state bound to a parameter name", [] { return StateWithResource(1, Text("x")); },
         "a state that takes a value of its own bound to a parameter (at byte 124)"},
        // Parameters: block U is 40 bytes for an object, block S from 48, the
        // parameter at 64.
        {"vertex fragment parameter",
         []
         {
             return OneParameter(
                 [](uint32_t name) { return EffectType::Object(kTypeVertexFragment, name); }, {0});
         },
         "an object parameter of a kind the program's effect does not hold (at byte 64)"},
        // struct {float; texture;}: the type at 16, 72 bytes, the value 8 bytes:
        // block U of 96 bytes, block S from 104, the parameter at 120.
        {"structure mixing a number and an object",
         []
         {
             return OneParameter(
                 [](uint32_t name) {
                     return EffectType::Struct(
                         {EffectType::Float(), EffectType::Object(kTypeTexture)}, name);
                 },
                 {kOne, 0});
         },
         "a structure parameter, which the program's effect does not hold (at byte 120)"},
        // A float4 (type 28 bytes, value 16) and an unnamed float annotation
        // (type 28, value 4): block U of 92 bytes, block S from 100, the
        // parameter at 116 and its annotation count at 128.
        {"unnamed annotation",
         []
         {
             return OneParameter([](uint32_t name) { return EffectType::Float4(name); },
                                 {kOne, kOne, kOne, kOne}, {{0, 0}});
         },
         "an annotation without a name (at byte 132)"},
        // Shader code from byte 140.
        {"constant table entry naming a structure without members",
         [] { return VertexShaderPass(ConstantOfAnEmptyStructure()); },
         "a shader constant of a kind the program's effect does not hold (at byte 180)"},
        {"constant table hidden in def values",
         [] { return VertexShaderPass(DefC1(0x0005FFFE, 0x42415443)); },
         "a shader token that the platform's search for the constant table would read as a "
         "comment (at byte 152)"},
        {"rep count of 2 to the 31", [] { return VertexShaderPass(RepeatTimes(0x80000000)); },
         "a loop count above the 255 iterations a loop may take (at byte 152)"},
        // The inner rep at code byte 36.
        {"nested rep counts of 255", [] { return VertexShaderPass(NestedRepeats(255)); },
         "loops nested into more than 1024 iterations (at byte 176)"},
        {"rep count of 256", [] { return VertexShaderPass(RepeatTimes(256)); },
         "a loop count above the 255 iterations a loop may take (at byte 152)"},
        // 25 x 41 = 1025; the inner rep at code byte 60.
        {"nested rep counts of 25 and 41", [] { return VertexShaderPass(NestedRepeatsOf(25, 41)); },
         "loops nested into more than 1024 iterations (at byte 200)"},
    };
    return cases;
}

void PrintTo(const HostileEffectCase& entry, std::ostream* out)
{
    *out << entry.name;
}
} // namespace EffectFixtures
