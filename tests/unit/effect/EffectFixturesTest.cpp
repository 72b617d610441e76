// The checker on small effects written for the purpose: what other effect
// compilers write and our packer never does (annotations, arrays,
// structures, nested arrays of structures, sampler arrays, constant tables
// with structures and default values) is accepted; shapes that would make
// the platform's reader recurse without end or work for minutes, and fields
// that lie, are refused with the fault and the byte written out here.
#include "effect/EffectFileCheck.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExactCopy.h"
#include "tests/unit/effect/EffectFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kTypeInt = 2;
constexpr uint32_t kTypeString = 4;
constexpr uint32_t kTypeTexture = 5;
constexpr uint32_t kTypeSampler = 10;
constexpr uint32_t kTypeVertexShader = 16;

std::string Fault(const std::vector<uint8_t>& bytes)
{
    const CExactCopy file(bytes);
    char fault[200] = "unchanged";
    if (CheckEffectFile(file.Data(), file.Size(), fault, sizeof(fault)))
        return "";
    return fault;
}

std::string ShaderFault(const std::vector<uint32_t>& code)
{
    const CExactCopy file(code.data(), code.size() * 4);
    char fault[200] = "unchanged";
    if (CheckShaderCode(file.Data(), file.Size(), fault, sizeof(fault)))
        return "";
    return fault;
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

// vs_2_0: mov oPos, c0.
const std::vector<uint32_t> kMovPositionFromC0 = {0x02000001, 0xC00F0000, 0xA0E40000};

// A constant "light" of structure {float4 dir; float4 color;} in c0 and c1,
// with a default value. Laid out as ShaderWithConstantTable says, offsets
// from the table at code byte 12: the constant's record at 28 (its default
// offset at 44), the structure's type at 48, its member records at 64 and 72
// (name, type), the member types at 80 and 96, strings from 112 ("writer",
// "light" at 120, "dir" at 128, "color" at 132), the default at 140, 32
// bytes: 172 bytes in all.
std::vector<uint32_t> ShaderWithStructConstant()
{
    ShaderConstantType float4;
    ShaderConstantType light;
    light.typeClass = 5;
    light.type = 0;
    light.columns = 8;
    light.members = {{"dir", float4}, {"color", float4}};
    ShaderConstant constant;
    constant.name = "light";
    constant.registerCount = 2;
    constant.type = light;
    constant.defaultValue = {0, 0, kOne, 0, kOne, kOne, kOne, kOne};
    return ShaderWithConstantTable(0xFFFE0200, {constant}, kMovPositionFromC0);
}

std::vector<uint8_t> Annotations()
{
    CEffectFileWriter w;
    const uint32_t colorName = w.String("vColor");
    const uint32_t float4 = w.Type(EffectType::Float4(colorName));
    const uint32_t color = w.Words({kOne, kOne, kOne, kOne});
    const uint32_t unnamedFloat = w.Type(EffectType::Float());
    const uint32_t one = w.Words({kOne});
    const uint32_t text = w.Type(EffectType::Object(kTypeString));
    const uint32_t textId = w.NewObject();
    const uint32_t textValue = w.Words({textId});
    const uint32_t intType = w.Type(IntScalar());
    const uint32_t trueValue = w.Words({1});
    const uint32_t techniqueName = w.String("TAnnotated");
    const uint32_t passName = w.String("P0");
    w.Parameter(float4, color, {{unnamedFloat, one}, {text, textValue}});
    EffectPass pass;
    pass.name = passName;
    pass.annotations = {{text, textValue}, {unnamedFloat, one}};
    pass.states = {{kStateZEnable, 0, intType, trueValue}};
    w.Technique(techniqueName, {pass}, {{unnamedFloat, one}});
    w.ObjectEntry(textId, Text("a note"));
    return w.Bytes();
}

std::vector<uint8_t> Arrays()
{
    CEffectFileWriter w;
    const uint32_t colorsName = w.String("colors");
    const uint32_t colors = w.Type(EffectType::Float4(colorsName, 3));
    const uint32_t colorValues = w.Words(std::vector<uint32_t>(12, kOne));
    const uint32_t texturesName = w.String("textures");
    const uint32_t textures = w.Type(EffectType::Object(kTypeTexture, texturesName, 2));
    const uint32_t first = w.NewObject(), second = w.NewObject();
    const uint32_t textureIds = w.Words({first, second});
    w.Parameter(colors, colorValues);
    w.Parameter(textures, textureIds);
    w.ObjectEntry(first, {});
    w.ObjectEntry(second, {});
    return w.Bytes();
}

std::vector<uint8_t> Structures()
{
    CEffectFileWriter w;
    const uint32_t name = w.String("light");
    const uint32_t dir = w.String("dir");
    const uint32_t power = w.String("power");
    const uint32_t type =
        w.Type(EffectType::Struct({EffectType::Float4(dir), EffectType::Float(power)}, name));
    const uint32_t value = w.Words({0, 0, kOne, 0, kOne});
    w.Parameter(type, value);
    return w.Bytes();
}

// struct { struct { float x; float4 y; } inner[2]; float z; } outer[3], and
// struct { texture t; float f; } items[2], whose objects are walked.
std::vector<uint8_t> NestedArraysOfStructures()
{
    CEffectFileWriter w;
    const uint32_t outerName = w.String("outer");
    const EffectType inner = EffectType::Struct({EffectType::Float(), EffectType::Float4()}, 0, 2);
    const uint32_t outer = w.Type(EffectType::Struct({inner, EffectType::Float()}, outerName, 3));
    const uint32_t outerValue = w.Words(std::vector<uint32_t>(3 * (2 * 5 + 1), kOne));
    const uint32_t itemsName = w.String("items");
    const uint32_t items = w.Type(
        EffectType::Struct({EffectType::Object(kTypeTexture), EffectType::Float()}, itemsName, 2));
    const uint32_t first = w.NewObject(), second = w.NewObject();
    const uint32_t itemsValue = w.Words({first, kOne, second, kOne});
    w.Parameter(outer, outerValue);
    w.Parameter(items, itemsValue);
    return w.Bytes();
}

// A texture "tex" and a sampler array "samplers" of two elements: element 0
// with one state (its texture), element 1 with three (texture, min and mag
// filter). Block U is 204 bytes, so block S starts at byte 212: its counts,
// the two parameters (228, 244), the object entry and resource counts (260,
// 264), then resource 0 at 268, 28 bytes: element 1's state 0. Resource 1,
// at 296, names the given element and state.
std::vector<uint8_t> SamplerArray(uint32_t element, uint32_t state)
{
    CEffectFileWriter w;
    const uint32_t texName = w.String("tex");                                               // 4
    const uint32_t texType = w.Type(EffectType::Object(kTypeTexture, texName));             // 12
    const uint32_t texValue = w.Words({w.NewObject()});                                     // 32
    const uint32_t samplersName = w.String("samplers");                                     // 36
    const uint32_t samplers = w.Type(EffectType::Object(kTypeSampler, samplersName, 2));    // 52
    const uint32_t stateTexture = w.Type(EffectType::Object(kTypeTexture));                 // 72
    const uint32_t texture0 = w.Words({w.NewObject()});                                     // 92
    const uint32_t texture1 = w.Words({w.NewObject()});                                     // 96
    const uint32_t intType = w.Type(IntScalar());                                           // 100
    const uint32_t linear = w.Words({2});                                                   // 128
    const uint32_t elements = w.SamplerValue({{kStateTexture, 0, stateTexture, texture0}}); // 132
    w.SamplerValue({{kStateTexture, 0, stateTexture, texture1},
                    {kStateMinFilter, 0, intType, linear},
                    {kStateMagFilter, 0, intType, linear}}); // 152, to 204
    w.Parameter(texType, texValue);
    w.Parameter(samplers, elements);
    w.Resource({kNone, 1, 1, 0, 1, Text("tex")});
    w.Resource({kNone, 1, element, state, 1, Text("tex")});
    return w.Bytes();
}

// A technique whose pass runs a vertex shader with a constant table.
std::vector<uint8_t> ConstantTableInPass()
{
    CEffectFileWriter w;
    const uint32_t lightName = w.String("light");
    const uint32_t dir = w.String("dir");
    const uint32_t color = w.String("color");
    const uint32_t light =
        w.Type(EffectType::Struct({EffectType::Float4(dir), EffectType::Float4(color)}, lightName));
    const uint32_t lightValue = w.Words({0, 0, kOne, 0, kOne, kOne, kOne, kOne});
    const uint32_t shaderType = w.Type(EffectType::Object(kTypeVertexShader));
    const uint32_t shaderValue = w.Words({w.NewObject()});
    const uint32_t techniqueName = w.String("TShader");
    const uint32_t passName = w.String("P0");
    w.Parameter(light, lightValue);
    EffectPass pass;
    pass.name = passName;
    pass.states = {{kStateVertexShader, 0, shaderType, shaderValue}};
    w.Technique(techniqueName, {pass});
    w.Resource({0, 0, kNone, 0, 0, WordBytes(ShaderWithStructConstant())});
    return w.Bytes();
}

// A float nested in `levels` structures, each the only member of the next.
std::vector<uint8_t> NestedStructures(int levels)
{
    CEffectFileWriter w;
    const uint32_t name = w.String("deep"); // 4, to 16
    EffectType type = EffectType::Float();
    for (int level = 1; level < levels; ++level)
        type = EffectType::Struct({type});
    const uint32_t typeAt = w.Type(EffectType::Struct({type}, name)); // 16
    const uint32_t value = w.Words({kOne});
    w.Parameter(typeAt, value);
    return w.Bytes();
}

struct Fixture
{
    const char* name;
    std::function<std::vector<uint8_t>()> make;
};

void PrintTo(const Fixture& fixture, std::ostream* out)
{
    *out << fixture.name;
}

const Fixture kWellFormed[] = {
    {"annotations on parameters techniques and passes", Annotations},
    {"arrays", Arrays},
    {"structures", Structures},
    {"nested arrays of structures", NestedArraysOfStructures},
    {"sampler arrays with differing state counts first element", [] { return SamplerArray(0, 0); }},
    {"sampler arrays with differing state counts last state", [] { return SamplerArray(1, 2); }},
    {"constant table with structure members and default value", ConstantTableInPass},
    {"structures nested to the bound", [] { return NestedStructures(8); }},
};

class WellFormedEffect : public testing::TestWithParam<Fixture>
{
};

TEST_P(WellFormedEffect, IsAccepted)
{
    const std::vector<uint8_t> bytes = GetParam().make();
    EXPECT_EQ(Fault(bytes), "");
    // Every cut of it is refused, and the checker survives each.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
        EXPECT_NE(Fault(cut), "") << "cut to " << length << " bytes";
    }
}

std::string FixtureName(const testing::TestParamInfo<Fixture>& info)
{
    return CaseNameFromWords(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WellFormedEffect, testing::ValuesIn(kWellFormed), FixtureName);

TEST(EffectFixtures, SamplerArraysAreSeenByTheVisitorWithTheirLargestStateCount)
{
    struct Samplers : IEffectFileVisitor
    {
        void OnParameter(const EffectTypeInfo& type, uint32_t, uint32_t, uint32_t states) override
        {
            seen += std::string(type.name) + ":" + std::to_string(type.elements) + "/" +
                    std::to_string(states) + " ";
        }
        void OnState(const EffectStateInfo& state) override { inSampler += state.inSampler; }
        std::string seen;
        int inSampler = 0;
    } samplers;
    const std::vector<uint8_t> bytes = SamplerArray(0, 0);
    ASSERT_TRUE(CheckEffectFile(bytes.data(), bytes.size(), nullptr, 0, &samplers));
    EXPECT_EQ(samplers.seen, "tex:0/0 samplers:2/3 ");
    EXPECT_EQ(samplers.inSampler, 4);
}

// A sampler whose one state holds that sampler again: the platform's reader
// follows it until its stack runs out. Block U: "s" at 4, the sampler type
// at 12, its value at 32 (one state of that type and value).
std::vector<uint8_t> SamplerHoldingItself()
{
    CEffectFileWriter w;
    const uint32_t name = w.String("s");
    const uint32_t type = w.Type(EffectType::Object(kTypeSampler, name));
    const uint32_t value = w.SamplerValue({{kStateTexture, 0, type, type + 20}});
    w.Parameter(type, value);
    return w.Bytes();
}

// Four arrays of 200 structures, each inside the one before, the last
// without members: no value bytes at all, but a naive walk visits 200^4
// elements and the platform's reader makes an entry for each. Block U:
// "slow" at 4, the type at 16 (byte 24), padding to 208 bytes so that an
// array of 200 fits its size: 256 bytes in all.
std::vector<uint8_t> NestedArraysOfEmptyStructures()
{
    CEffectFileWriter w;
    const uint32_t name = w.String("slow");
    EffectType type = EffectType::Struct({}, 0, 200);
    type = EffectType::Struct({type}, 0, 200);
    type = EffectType::Struct({type}, 0, 200);
    const uint32_t typeAt = w.Type(EffectType::Struct({type}, name, 200));
    w.Words(std::vector<uint32_t>(24, 0));
    w.Parameter(typeAt, 0);
    return w.Bytes();
}

// A texture parameter naming object 1, and an object entry for object 2,
// which no value names. Block U is 36 bytes; block S starts at byte 44: its
// counts, the parameter at 60, the entry and resource counts, the entry at 84.
std::vector<uint8_t> ObjectEntryForAnUnnamedId()
{
    CEffectFileWriter w;
    const uint32_t name = w.String("t");
    const uint32_t type = w.Type(EffectType::Object(kTypeTexture, name));
    const uint32_t value = w.Words({w.NewObject()});
    const uint32_t unnamed = w.NewObject();
    w.Parameter(type, value);
    w.ObjectEntry(unnamed, {});
    return w.Bytes();
}

// Shader code as the resource of a ZEnable state. Block U is 52 bytes; block
// S starts at byte 60: its counts, the technique at 76, its pass at 88 with
// the state at 100, the entry and resource counts, the resource at 124.
std::vector<uint8_t> ShaderCodeForANumericState()
{
    CEffectFileWriter w;
    const uint32_t techniqueName = w.String("T");
    const uint32_t passName = w.String("P");
    const uint32_t intType = w.Type(IntScalar());
    const uint32_t one = w.Words({1});
    EffectPass pass;
    pass.name = passName;
    pass.states = {{kStateZEnable, 0, intType, one}};
    w.Technique(techniqueName, {pass});
    w.Resource({0, 0, kNone, 0, 0, WordBytes({0xFFFE0200, 0x0000FFFF})});
    return w.Bytes();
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
    // Depth 9 is the tenth structure, at block U offset 16 + 9 * 24 = 232.
    {"structures nested past the bound", [] { return NestedStructures(10); },
     "structures nested too deeply (at byte 240)"},
    {"sampler holding itself", SamplerHoldingItself,
     "sampler states nested too deeply (at byte 40)"},
    {"nested arrays of empty structures", NestedArraysOfEmptyStructures,
     "values the platform would expand into too many entries (at byte 24)"},
    // Element 0 has one state; element 1 has a state 2.
    {"sampler resource naming a state of another element", [] { return SamplerArray(0, 2); },
     "a sampler resource naming no sampler state (at byte 296)"},
    {"sampler resource naming an element past the array", [] { return SamplerArray(2, 0); },
     "a sampler resource naming no array element (at byte 296)"},
    {"object entry for an id no value names", ObjectEntryForAnUnnamedId,
     "an object entry for an id that no value names (at byte 84)"},
    {"shader code for a numeric state", ShaderCodeForANumericState,
     "shader code for a state that holds no shader (at byte 124)"},
};

class RefusedEffect : public testing::TestWithParam<Refused>
{
};

TEST_P(RefusedEffect, IsRefusedWithItsFaultAndByte)
{
    const std::vector<uint8_t> bytes = GetParam().make();
    ASSERT_LT(bytes.size(), 1024u);
    EXPECT_EQ(Fault(bytes), GetParam().fault);
}

std::string RefusedName(const testing::TestParamInfo<Refused>& info)
{
    return CaseNameFromWords(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RefusedEffect, testing::ValuesIn(kRefused), RefusedName);

// Counts of the annotated effect that claim more than the file holds. Its
// block U is 172 bytes, so block S starts at byte 180: the counts, the
// parameter at 196 (two annotations), the technique at 228 (annotation
// count at 232, pass count at 236, one annotation), its pass at 248
// (annotation count at 252, state count at 256).
struct CountLie
{
    const char* name;
    size_t byte;
    const char* fault;
};

void PrintTo(const CountLie& lie, std::ostream* out)
{
    *out << lie.name;
}

const CountLie kCountLies[] = {
    {"technique annotation count", 232,
     "an annotation count larger than the file holds (at byte 232)"},
    {"pass count", 236, "a pass count larger than the file holds (at byte 236)"},
    {"pass annotation count", 252, "an annotation count larger than the file holds (at byte 252)"},
    {"pass state count", 256, "a state count larger than the file holds (at byte 256)"},
};

class AnnotatedEffectCountLie : public testing::TestWithParam<CountLie>
{
};

TEST_P(AnnotatedEffectCountLie, IsRefusedAtTheCountsByte)
{
    std::vector<uint8_t> bytes = Annotations();
    const uint32_t huge = 0x10000000;
    std::memcpy(&bytes[GetParam().byte], &huge, 4);
    EXPECT_EQ(Fault(bytes), GetParam().fault);
}

std::string CountLieName(const testing::TestParamInfo<CountLie>& info)
{
    return CaseNameFromWords(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AnnotatedEffectCountLie, testing::ValuesIn(kCountLies),
                         CountLieName);

TEST(ConstantTableFixture, StructureWithDefaultValueIsAccepted)
{
    EXPECT_EQ(ShaderFault(ShaderWithStructConstant()), "");
}

struct TableLie
{
    const char* name;
    size_t byte; // of the code's word that lies
    uint32_t value;
    const char* fault;
};

void PrintTo(const TableLie& lie, std::ostream* out)
{
    *out << lie.name;
}

const TableLie kTableLies[] = {
    // The second member's record is at table offset 72, code byte 84.
    {"member name outside the table", 84, 0x1000,
     "a shader constant naming a place outside its table (at byte 84)"},
    {"member type outside the table", 88, 0x1000,
     "a shader constant naming a place outside its table (at byte 88)"},
    // 16 bytes before the table's end: its first 4 bytes fit, its 32 do not.
    {"default value shorter than the constant", 56, 156,
     "a shader constant default value running past its table (at byte 56)"},
    {"constant past the registers of vs_2_0", 44, (255u << 16) | 2,
     "a shader constant beyond the registers of its model (at byte 44)"},
    // The edges: the last registers of vs_2_0, the last register set
    // (samplers, 16 of them) and the first set past it.
    {"constant in the last registers of vs_2_0", 44, (254u << 16) | 2, ""},
    {"constant in the sampler set", 44, (14u << 16) | 3, ""},
    {"constant past the sampler registers", 44, (15u << 16) | 3,
     "a shader constant beyond the registers of its model (at byte 44)"},
    {"constant of an unknown register set", 44, 4,
     "a shader constant of an unknown register set (at byte 44)"},
    // The default value's last word is 1.0f, bytes 00 00 80 3F at table
    // offsets 168 to 171: a name at 168 is the empty one, at 170 it runs to
    // the table's end without its NUL.
    {"member name at the last NUL of the table", 84, 168, ""},
    {"member name without its NUL before the end of the table", 84, 170,
     "a shader constant naming a place outside its table (at byte 84)"},
    // 32768 x 32768 floats of 4 bytes are 2^32 bytes: 0 in 32 bits.
    {"member of two to the thirty two bytes", 96, 0x80008000u,
     "a shader constant default value running past its table (at byte 56)"},
};

class ConstantTableLie : public testing::TestWithParam<TableLie>
{
};

TEST_P(ConstantTableLie, IsRefusedWithItsFaultAndByte)
{
    std::vector<uint32_t> code = ShaderWithStructConstant();
    code[GetParam().byte / 4] = GetParam().value;
    EXPECT_EQ(ShaderFault(code), GetParam().fault);
}

std::string LieName(const testing::TestParamInfo<TableLie>& info)
{
    return CaseNameFromWords(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ConstantTableLie, testing::ValuesIn(kTableLies), LieName);

TEST(ConstantTableFixture, InsideAnEffectTheFaultNamesTheFileByte)
{
    // The shader is the last resource's data; its table's default offset
    // sits 44 bytes into the table, 56 into the code.
    std::vector<uint8_t> bytes = ConstantTableInPass();
    const std::vector<uint8_t> code = WordBytes(ShaderWithStructConstant());
    const size_t codeAt = bytes.size() - code.size();
    ASSERT_EQ(std::memcmp(&bytes[codeAt], code.data(), code.size()), 0);
    const uint32_t lie = 156;
    std::memcpy(&bytes[codeAt + 56], &lie, 4);
    EXPECT_EQ(Fault(bytes), "a shader constant default value running past its table (at byte " +
                                std::to_string(codeAt + 56) + ")");
}
} // namespace

namespace
{
// A constant table of 1000 constants that all name one string of 20000
// bytes: each name is a scan of the whole string, 1000 times over. The
// table starts at code byte 12: header, records from 28, one type at 20028,
// the string at 20044 (code byte 20056).
TEST(ConstantTableFixture, NamesSharingALongStringAreRefusedAtTheString)
{
    const uint32_t constants = 1000, stringBytes = 20000;
    const uint32_t typeAt = 28 + 20 * constants, stringAt = typeAt + 16;
    std::vector<uint32_t> table = {28, 0, 0xFFFE0200, constants, 28, 0, 0};
    for (uint32_t c = 0; c < constants; ++c)
        table.insert(table.end(), {stringAt, 2, 0, typeAt, 0});
    table.insert(table.end(), {1 | (3u << 16), 1 | (4u << 16), 1, 0});
    std::vector<uint32_t> text(stringBytes / 4, 0x61616161);
    text.back() = 0x00616161;
    table.insert(table.end(), text.begin(), text.end());
    std::vector<uint32_t> code = {
        0xFFFE0200, 0xFFFE | (static_cast<uint32_t>(table.size() + 1) << 16), 0x42415443};
    code.insert(code.end(), table.begin(), table.end());
    code.insert(code.end(), kMovPositionFromC0.begin(), kMovPositionFromC0.end());
    code.push_back(0x0000FFFF);
    EXPECT_EQ(
        ShaderFault(code),
        "a file whose check would take more than a bounded walk of its bytes (at byte 20056)");
}
} // namespace
