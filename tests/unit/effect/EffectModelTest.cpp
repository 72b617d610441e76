// The model a checked effect is read into, and the effect written anew from
// it: the run folder's hlsl.fx comes out byte for byte; effects that pass
// the check but hold what the platform's reader mishandles (a state value of
// the wrong kind, a state index used as an array index, array selectors,
// vertex fragments, structures, annotations, a constant table of a
// structure without members or hidden in `def` values, a `rep` count of
// 2^31) are refused with the fault and the byte written out here. Every
// reader is handed a heap buffer of exactly the file's size.
#include "effect/EffectFileCheck.h"
#include "effect/EffectModel.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestFiles.h"
#include "tests/unit/effect/EffectFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kTypeInt = 2;
constexpr uint32_t kTypeTexture = 5;
constexpr uint32_t kTypeSampler = 10;
constexpr uint32_t kTypeVertexShader = 16;
constexpr uint32_t kTypeVertexFragment = 18;
constexpr uint32_t kStateZEnable = 0;
constexpr uint32_t kStateColorOp = 103;
constexpr uint32_t kStateWorld = 125;
constexpr uint32_t kStateLightEnable = 145;
constexpr uint32_t kStateVertexShader = 146;
constexpr uint32_t kStateVertexConstantI = 150;
constexpr uint32_t kStateTexture = 164;
constexpr uint32_t kStateMinFilter = 170;
constexpr uint32_t kStateSampler = 178;
constexpr uint32_t kOne = 0x3F800000; // 1.0f

// The bytes in a heap block of exactly their size, so that a read past the
// end is a read past the block.
std::unique_ptr<uint8_t[]> Exact(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    if (!bytes.empty())
        std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

// "" when the checked bytes are written anew (into rewritten), else the fault.
std::string Rewrite(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* rewritten = nullptr)
{
    const std::unique_ptr<uint8_t[]> copy = Exact(bytes);
    char fault[200] = "unchanged";
    if (!CheckEffectFile(copy.get(), bytes.size(), fault, sizeof(fault)))
        return std::string("the check refused it: ") + fault;
    std::vector<uint8_t> out;
    if (!RewriteCheckedEffect(copy.get(), bytes.size(), out, fault, sizeof(fault)))
        return fault;
    if (rewritten)
        *rewritten = out;
    return "";
}

EffectType IntScalar()
{
    EffectType type = EffectType::Float();
    type.type = kTypeInt;
    return type;
}

std::vector<uint8_t> Text(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text) + 1);
}

// Technique "T" with pass "P" of one state. Block U: "T" at 4, "P" at 12,
// the state's type at 20 (an INT scalar, 28 bytes), its value at 48: 52
// bytes. Block S from byte 60: counts, the technique at 76, the pass at 88,
// the state record at 100 (its index at 104, its type at 108).
std::vector<uint8_t> OneState(uint32_t operation, uint32_t index, uint32_t value = 1)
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

// A ZEnable state (OneState's layout) with a resource of the usage given, at
// byte 124 (after the state at 100 and the two counts at 116 and 120).
std::vector<uint8_t> StateWithResource(uint32_t usage, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> bytes;
    CEffectFileWriter w;
    const uint32_t techniqueName = w.String("T");
    const uint32_t passName = w.String("P");
    const uint32_t intType = w.Type(IntScalar());
    const uint32_t word = w.Words({1});
    EffectPass pass;
    pass.name = passName;
    pass.states = {{kStateZEnable, 0, intType, word}};
    w.Technique(techniqueName, {pass});
    w.Resource({0, 0, kNone, 0, usage, data});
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
std::vector<uint8_t> VertexShaderPass(const std::vector<uint32_t>& code)
{
    CEffectFileWriter w;
    const uint32_t techniqueName = w.String("T");
    const uint32_t passName = w.String("P");
    const uint32_t shaderType = w.Type(EffectType::Object(kTypeVertexShader));
    const uint32_t shaderValue = w.Words({w.NewObject()});
    EffectPass pass;
    pass.name = passName;
    pass.states = {{kStateVertexShader, 0, shaderType, shaderValue}};
    w.Technique(techniqueName, {pass});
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

struct Refused
{
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    const char* fault;
};

void PrintTo(const Refused& refused, std::ostream* out)
{
    *out << refused.name;
}

const Refused kRefused[] = {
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
                 return EffectType::Struct({EffectType::Float(), EffectType::Object(kTypeTexture)},
                                           name);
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
     "annotations, which the program's effect does not hold (at byte 128)"},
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
    {"rep count of 256", [] { return VertexShaderPass(RepeatTimes(256)); },
     "a loop count above the 255 iterations a loop may take (at byte 152)"},
};

class HostileEffect : public testing::TestWithParam<Refused>
{
};

TEST_P(HostileEffect, IsRefusedByTheModelWithItsFaultAndByte)
{
    const std::vector<uint8_t> bytes = GetParam().make();
    EXPECT_EQ(Rewrite(bytes), GetParam().fault);
}

std::string RefusedName(const testing::TestParamInfo<Refused>& info)
{
    return CaseNameFromWords(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Classes, HostileEffect, testing::ValuesIn(kRefused), RefusedName);

TEST(EffectModel, TakesTheLongestLoopThePlatformAllows)
{
    std::vector<uint8_t> rewritten;
    ASSERT_EQ(Rewrite(VertexShaderPass(RepeatTimes(255)), &rewritten), "");
    // The instructions come out as they went in.
    const std::vector<uint8_t> code = WordBytes(RepeatTimes(255));
    ASSERT_GE(rewritten.size(), code.size());
    EXPECT_EQ(std::vector<uint8_t>(rewritten.end() - code.size(), rewritten.end()), code);
}

TEST(EffectModel, TakesStateIndicesUpToTheirTablesBound)
{
    EXPECT_EQ(Rewrite(OneState(kStateLightEnable, 7)), "");
    EXPECT_EQ(Rewrite(OneState(kStateColorOp, 7)), "");
    EXPECT_EQ(Rewrite(OneState(kStateMinFilter, 15)), "");
}

// A comment that is no constant table (here 'TEXT' and one word) is dropped;
// the instructions stay.
TEST(EffectModel, DropsCommentsFromShaderCode)
{
    const std::vector<uint32_t> withComment = VertexShader({0x0002FFFE, 0x54584554, 0x12345678});
    std::vector<uint8_t> rewritten;
    ASSERT_EQ(Rewrite(VertexShaderPass(withComment), &rewritten), "");
    const std::vector<uint8_t> bare = WordBytes(VertexShader({}));
    ASSERT_GE(rewritten.size(), bare.size());
    EXPECT_EQ(std::vector<uint8_t>(rewritten.end() - bare.size(), rewritten.end()), bare);
    std::vector<uint8_t> withoutComment;
    ASSERT_EQ(Rewrite(VertexShaderPass(VertexShader({})), &withoutComment), "");
    EXPECT_EQ(rewritten, withoutComment);
}

// Shader code given as the object its state names (as other compilers
// write it) comes out as the packer writes it: a resource of the pass.
TEST(EffectModel, MovesShaderCodeFromAnObjectIntoAResource)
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
    w.ObjectEntry(id, WordBytes(VertexShader({})));
    std::vector<uint8_t> fromObject, fromResource;
    ASSERT_EQ(Rewrite(w.Bytes(), &fromObject), "");
    ASSERT_EQ(Rewrite(VertexShaderPass(VertexShader({})), &fromResource), "");
    EXPECT_EQ(fromObject, fromResource);
}

TEST(EffectModel, RefusesAShaderStateWithoutCode)
{
    CEffectFileWriter w;
    const uint32_t techniqueName = w.String("T");
    const uint32_t passName = w.String("P");
    const uint32_t shaderType = w.Type(EffectType::Object(kTypeVertexShader));
    const uint32_t shaderValue = w.Words({w.NewObject()});
    EffectPass pass;
    pass.name = passName;
    pass.states = {{kStateVertexShader, 0, shaderType, shaderValue}};
    w.Technique(techniqueName, {pass});
    // The state record at byte 92 (VertexShaderPass's layout).
    EXPECT_EQ(Rewrite(w.Bytes()), "a shader state without shader code (at byte 92)");
}

// A sampler of the texture "t": Texture = <t>, MinFilter = 2. Block U: "t"
// at 4, its type at 12, its id at 32; "s" at 36, its type at 44, the
// state's texture type at 64, its id at 84, the INT type at 88, the value 2
// at 116, the sampler value at 120 (36 bytes).
std::vector<uint8_t> Sampler(const char* textureName)
{
    CEffectFileWriter w;
    const uint32_t tName = w.String("t");
    const uint32_t tType = w.Type(EffectType::Object(kTypeTexture, tName));
    const uint32_t tValue = w.Words({w.NewObject()});
    const uint32_t sName = w.String("s");
    const uint32_t sType = w.Type(EffectType::Object(kTypeSampler, sName));
    const uint32_t stateTexture = w.Type(EffectType::Object(kTypeTexture));
    const uint32_t stateId = w.Words({w.NewObject()});
    const uint32_t intType = w.Type(IntScalar());
    const uint32_t linear = w.Words({2});
    const uint32_t sValue = w.SamplerValue(
        {{kStateTexture, 0, stateTexture, stateId}, {kStateMinFilter, 0, intType, linear}});
    w.Parameter(tType, tValue);
    w.Parameter(sType, sValue);
    w.ObjectEntry(1, {});
    w.Resource({kNone, 1, kNone, 0, 1, Text(textureName)});
    return w.Bytes();
}

TEST(EffectModel, ReadsASamplerOfATextureAndRefusesOneOfAnUnknownName)
{
    EXPECT_EQ(Rewrite(Sampler("t")), "");
    // Block U is 156 bytes; block S from 164: counts, the parameters at 180
    // and 196, the entry and resource counts at 212 and 216, the entry at
    // 220, the resource at 228.
    EXPECT_EQ(Rewrite(Sampler("u")),
              "a state bound to a parameter the effect does not have (at byte 228)");
}

// Written anew, an effect written anew is the same again, and its model too.
TEST(EffectModel, WritesItsOwnOutputAgainUnchanged)
{
    for (const std::vector<uint8_t>& bytes :
         {Sampler("t"), VertexShaderPass(RepeatTimes(3)), OneState(kStateLightEnable, 3)})
    {
        std::vector<uint8_t> once, twice;
        ASSERT_EQ(Rewrite(bytes, &once), "");
        ASSERT_EQ(Rewrite(once, &twice), "");
        EXPECT_EQ(once, twice);
    }
}

TEST(EffectModel, WritesThePackedEffectOfTheRunFolderByteForByte)
{
    const std::vector<uint8_t> packed = ReadFileBytes(PARALLAX_RUN_EFFECT);
    ASSERT_GT(packed.size(), 1000u);
    std::vector<uint8_t> rewritten;
    ASSERT_EQ(Rewrite(packed, &rewritten), "");
    EXPECT_EQ(rewritten.size(), packed.size());
    EXPECT_TRUE(rewritten == packed);
}

TEST(EffectModel, ReadsThePackedEffectIntoItsParametersAndPasses)
{
    const std::vector<uint8_t> packed = ReadFileBytes(PARALLAX_RUN_EFFECT);
    const std::unique_ptr<uint8_t[]> copy = Exact(packed);
    EffectSource model;
    char fault[200] = "";
    ASSERT_TRUE(ReadEffectModel(copy.get(), packed.size(), model, fault, sizeof(fault))) << fault;
    std::vector<std::string> names;
    for (const ParameterDecl& parameter : model.parameters)
        names.push_back(parameter.name);
    for (const char* name :
         {"mWVP", "vLightDir", "vColor", "vEyePos", "DecaleTex", "NormalMap", "HeightMap"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    ASSERT_GE(model.techniques.size(), 1u);
    EXPECT_EQ(model.techniques[0].name, "TShader");
    EXPECT_GE(model.techniques[0].passes.size(), 2u);
}
} // namespace
