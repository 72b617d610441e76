// The reader that stands between a file on disk and the platform's trusting
// effect reader: the demo's own compiled effect passes; every cut of it, and
// each broken field of a table, is refused with a fault naming what and where.
#include "effect/EffectFileCheck.h"
#include "tests/support/ExactCopy.h"
#include "tests/support/TestFiles.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

void SetWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

std::string Fault(const std::vector<uint8_t>& bytes)
{
    const CExactCopy file(bytes);
    char fault[160] = "unchanged";
    if (CheckEffectFile(file.Data(), file.Size(), fault, sizeof(fault)))
        return "";
    return fault;
}

class EffectFileCheck : public testing::Test
{
protected:
    void SetUp() override
    {
        effect = ReadFileBytes(PARALLAX_RUN_EFFECT);
        ASSERT_GT(effect.size(), 64u);
        blockS = 8 + WordAt(effect, 4);
    }
    std::vector<uint8_t> effect;
    size_t blockS = 0;
};

struct Counts : IEffectFileVisitor
{
    void OnParameter(const EffectTypeInfo& type, uint32_t, uint32_t, uint32_t) override
    {
        parameters.push_back(type.name);
    }
    void OnTechnique(const char* name, uint32_t, uint32_t passCount) override
    {
        passes[name] = passCount;
    }
    void OnResource(const EffectResourceInfo& resource) override
    {
        shaders += resource.usage == EffectFormat::kUsageShader;
    }
    std::vector<std::string> parameters;
    std::map<std::string, uint32_t> passes;
    int shaders = 0;
};

TEST_F(EffectFileCheck, DemoEffectPassesAndShowsItsContract)
{
    Counts counts;
    char fault[160] = "";
    EXPECT_TRUE(CheckEffectFile(effect.data(), effect.size(), fault, sizeof(fault), &counts))
        << fault;
    EXPECT_STREQ(fault, "");
    ASSERT_EQ(counts.passes.count("TShader"), 1u);
    EXPECT_EQ(counts.passes["TShader"], 2u);
    EXPECT_GE(counts.shaders, 4); // at least a vertex and a pixel shader per pass of TShader
    for (const char* name :
         {"mWVP", "vLightDir", "vColor", "vEyePos", "DecaleTex", "NormalMap", "HeightMap"})
        EXPECT_NE(std::find(counts.parameters.begin(), counts.parameters.end(), name),
                  counts.parameters.end())
            << name;
}

TEST_F(EffectFileCheck, EveryCutOfTheFileIsRefused)
{
    int accepted = 0;
    for (size_t length = 0; length < effect.size(); ++length)
    {
        std::vector<uint8_t> cut(effect.begin(), effect.begin() + length);
        if (Fault(cut).empty())
        {
            ++accepted;
            ADD_FAILURE() << "a file cut to " << length << " of " << effect.size()
                          << " bytes passed";
        }
    }
    EXPECT_EQ(accepted, 0);
}

TEST_F(EffectFileCheck, EmptyAndNullAreRefused)
{
    char fault[160] = "";
    EXPECT_FALSE(CheckEffectFile(nullptr, 0, fault, sizeof(fault)));
    EXPECT_STREQ(fault, "no data (at byte 0)");
    EXPECT_FALSE(CheckEffectFile(effect.data(), 0, fault, sizeof(fault)));
    EXPECT_STREQ(fault, "shorter than the 8-byte header (at byte 0)");
    // A null fault buffer is allowed; a tiny one is still terminated.
    EXPECT_FALSE(CheckEffectFile(effect.data(), 3, nullptr, 0));
    char tiny[4] = "xyz";
    EXPECT_FALSE(CheckEffectFile(effect.data(), 3, tiny, sizeof(tiny)));
    EXPECT_STREQ(tiny, "sho");
}

struct BrokenField
{
    const char* name;
    // Where the word sits: from the file's start, or from block S's start.
    bool inBlockS;
    size_t offset;
    uint32_t value;
    const char* fault; // the start of the fault text
};

const BrokenField kBrokenFields[] = {
    {"wrong tag", false, 0, 0xFEFF0900, "no compiled effect tag 0xFEFF0901"},
    {"text file", false, 0, 0x616F6C66, "no compiled effect tag 0xFEFF0901"},
    {"block U past the end", false, 4, 0x00100000, "block U larger than the file"},
    {"block U size not a multiple of 4", false, 4, 0x00000002, "block U larger than the file"},
    {"huge parameter count", true, 0, 0x40000000, "a parameter count larger than the file holds"},
    {"huge technique count", true, 4, 0x7FFFFFFF, "a technique count larger than the file holds"},
    {"huge object count", true, 12, 0xFFFFFFF0, "an object count larger than the file could use"},
    {"first parameter type outside U", true, 16, 0x7FFFFFF0, "a type description outside block U"},
    {"first parameter value outside U", true, 20, 0x00FFFFF0, "a value running past block U"},
    {"first parameter with huge annotation count", true, 28, 0x10000000,
     "an annotation count larger than the file holds"},
};

void PrintTo(const BrokenField& field, std::ostream* out)
{
    *out << field.name;
}

class EffectFileBrokenField : public EffectFileCheck,
                              public testing::WithParamInterface<BrokenField>
{
};

TEST_P(EffectFileBrokenField, IsRefusedWithItsFault)
{
    const BrokenField& field = GetParam();
    SetWord(effect, (field.inBlockS ? blockS : 0) + field.offset, field.value);
    const std::string fault = Fault(effect);
    EXPECT_EQ(fault.substr(0, std::strlen(field.fault)), field.fault) << fault;
    EXPECT_NE(fault.find("(at byte "), std::string::npos) << fault;
}

std::string FieldName(const testing::TestParamInfo<BrokenField>& info)
{
    return CaseNameFromWords(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Table, EffectFileBrokenField, testing::ValuesIn(kBrokenFields), FieldName);

// Strings, shader code and resources found by walking the demo's own file.
struct Places : IEffectFileVisitor
{
    explicit Places(const uint8_t* first) : first(first) {}
    void OnResource(const EffectResourceInfo& resource) override
    {
        if (resource.usage == EffectFormat::kUsageShader && shaderAt == 0)
        {
            shaderAt = static_cast<size_t>(resource.data - first);
            shaderSize = resource.size;
        }
        if (resource.usage == EffectFormat::kUsageParameterName && nameAt == 0)
        {
            nameAt = static_cast<size_t>(resource.data - first);
            nameSize = resource.size;
        }
    }
    const uint8_t* first;
    size_t shaderAt = 0, shaderSize = 0, nameAt = 0, nameSize = 0;
};

TEST_F(EffectFileCheck, DamagedShaderCodeAndNamesInsideResourcesAreRefused)
{
    Places places(effect.data());
    ASSERT_TRUE(CheckEffectFile(effect.data(), effect.size(), nullptr, 0, &places));
    ASSERT_GT(places.shaderAt, 0u);
    ASSERT_GT(places.nameAt, 0u);

    std::vector<uint8_t> copy = effect;
    SetWord(copy, places.shaderAt, 0x12345678);
    EXPECT_PRED2(StartsWith, Fault(copy), "shader code without a version token");

    copy = effect;
    SetWord(copy, places.shaderAt + places.shaderSize - 4, 0);
    EXPECT_PRED2(StartsWith, Fault(copy), "shader code without its end token");

    // The vertex shader carries a constant table right after its version.
    copy = effect;
    SetWord(copy, places.shaderAt + 4, 0xFFFE | (0x4000u << 16));
    EXPECT_PRED2(StartsWith, Fault(copy), "a shader comment running past the code");

    copy = effect;
    copy[places.nameAt + places.nameSize - 1] = 'x';
    EXPECT_PRED2(StartsWith, Fault(copy), "a parameter name resource that does not end in a NUL");

    copy = effect;
    SetWord(copy, places.nameAt - 4, 0x01000000); // the resource's size
    EXPECT_PRED2(StartsWith, Fault(copy), "resource data running past the end of the file");
}

// Shader code inside the effect, read the way the platform's shader parser
// reads it: instructions of known opcodes, parameters inside the code,
// registers the model has.
struct Shaders : IEffectFileVisitor
{
    explicit Shaders(const uint8_t* first) : first(first) {}
    void OnResource(const EffectResourceInfo& resource) override
    {
        if (resource.usage == EffectFormat::kUsageShader)
            blobs.push_back({static_cast<size_t>(resource.data - first), resource.size});
    }
    const uint8_t* first;
    std::vector<std::pair<size_t, size_t>> blobs;
};

// The first instruction token of the shader at `at`: after the version and
// the comments.
size_t FirstInstruction(const std::vector<uint8_t>& file, size_t at)
{
    size_t token = at + 4;
    while ((WordAt(file, token) & 0xFFFF) == 0xFFFE)
        token += 4 + 4 * ((WordAt(file, token) >> 16) & 0x7FFF);
    return token;
}

TEST_F(EffectFileCheck, DamagedShaderInstructionsAreRefused)
{
    Shaders shaders(effect.data());
    ASSERT_TRUE(CheckEffectFile(effect.data(), effect.size(), nullptr, 0, &shaders));
    ASSERT_FALSE(shaders.blobs.empty());
    int models3 = 0;
    for (const auto& blob : shaders.blobs)
    {
        const uint32_t version = WordAt(effect, blob.first);
        const size_t first = FirstInstruction(effect, blob.first);
        SCOPED_TRACE(testing::Message() << "shader version 0x" << std::hex << version);

        std::vector<uint8_t> copy = effect;
        SetWord(copy, first, 0x0000003F); // an opcode in the gap after defi
        EXPECT_PRED2(StartsWith, Fault(copy), "a shader instruction of an unknown opcode");

        copy = effect;
        SetWord(copy, first, 0x80000000u | WordAt(effect, first));
        EXPECT_PRED2(StartsWith, Fault(copy), "a shader parameter where an instruction belongs");

        if (((version >> 8) & 0xFF) >= 2)
        {
            // Models 2 and 3 carry each instruction's length in its token.
            copy = effect;
            SetWord(copy, first, WordAt(effect, first) | 0x0F000000u);
            const std::string fault = Fault(copy);
            EXPECT_TRUE(StartsWith(fault, "a shader instruction running past the code") ||
                        StartsWith(fault, "a shader parameter where an instruction belongs") ||
                        StartsWith(fault, "a shader parameter without its marker bit") ||
                        StartsWith(fault, "a shader register beyond what its model has") ||
                        StartsWith(fault, "shader code whose last instruction covers its end"))
                << fault;
            models3 += ((version >> 8) & 0xFF) == 3;
        }
        // The end token cut off by an instruction that claims it.
        copy = effect;
        const size_t endToken = blob.first + blob.second - 4;
        SetWord(copy, endToken - 4, 0x00000001); // a mov where the last parameter was
        EXPECT_FALSE(Fault(copy).empty());
    }
    std::printf("%zu shaders checked, %d of model 3\n", shaders.blobs.size(), models3);
}

TEST(ShaderCode, RegistersBeyondTheModelAreRefused)
{
    // ps_2_0: mov r0, c40 names a constant that model 2 pixel shaders lack.
    const uint32_t beyond[] = {0xFFFF0200, 0x02000001, 0x800F0000, 0xA0E40028, 0x0000FFFF};
    char fault[160] = "";
    EXPECT_FALSE(CheckShaderCode(reinterpret_cast<const uint8_t*>(beyond), sizeof(beyond), fault,
                                 sizeof(fault)));
    EXPECT_PRED2(StartsWith, fault, "a shader register beyond what its model has");
    // c31 is the last it has.
    const uint32_t last[] = {0xFFFF0200, 0x02000001, 0x800F0000, 0xA0E4001F, 0x0000FFFF};
    EXPECT_TRUE(
        CheckShaderCode(reinterpret_cast<const uint8_t*>(last), sizeof(last), fault, sizeof(fault)))
        << fault;
    // vs_1_1 counts parameters itself: mov with three is one too many.
    const uint32_t spare[] = {0xFFFE0101, 0x00000001, 0xC00F0000,
                              0x90E40000, 0x90E40001, 0x0000FFFF};
    EXPECT_FALSE(CheckShaderCode(reinterpret_cast<const uint8_t*>(spare), sizeof(spare), fault,
                                 sizeof(fault)));
    EXPECT_PRED2(StartsWith, fault, "a shader instruction with parameters to spare");
    // A comment may reach the end token and no further.
    const uint32_t comment[] = {0xFFFE0200, 0x0001FFFE, 0x12345678, 0x0000FFFF};
    EXPECT_TRUE(CheckShaderCode(reinterpret_cast<const uint8_t*>(comment), sizeof(comment), fault,
                                sizeof(fault)))
        << fault;
    const uint32_t longComment[] = {0xFFFE0200, 0x0002FFFE, 0x12345678, 0x0000FFFF};
    EXPECT_FALSE(CheckShaderCode(reinterpret_cast<const uint8_t*>(longComment), sizeof(longComment),
                                 fault, sizeof(fault)));
    EXPECT_STREQ(fault, "a shader comment running past the code (at byte 4)");
    // Model 4 is no shader the effect format carries.
    const uint32_t model4[] = {0xFFFE0400, 0x0000FFFF};
    EXPECT_FALSE(CheckShaderCode(reinterpret_cast<const uint8_t*>(model4), sizeof(model4), fault,
                                 sizeof(fault)));
}

// The registers of each model as the assembly reference lists them ("ps_2_0
// Registers" ... ): the last of each type is taken, the first past it refused.
struct RegisterEdge
{
    const char* name;
    uint32_t version;
    uint32_t type;  // D3DSHADER_PARAM_REGISTER_TYPE
    uint32_t count; // registers of the type in the model; 0: none
};

void PrintTo(const RegisterEdge& entry, std::ostream* out)
{
    *out << entry.name;
}

const RegisterEdge kRegisterEdges[] = {
    {"ps_2_0 temporaries", 0xFFFF0200, 0, 12},
    {"ps_2_0 colour inputs", 0xFFFF0200, 1, 2},
    {"ps_2_0 float constants", 0xFFFF0200, 2, 32},
    {"ps_2_0 texture coordinates", 0xFFFF0200, 3, 8},
    {"ps_2_0 integer constants", 0xFFFF0200, 7, 0},
    {"ps_2_0 colour outputs", 0xFFFF0200, 8, 4},
    {"ps_2_0 depth output", 0xFFFF0200, 9, 1},
    {"ps_2_0 samplers", 0xFFFF0200, 10, 16},
    {"ps_2_0 boolean constants", 0xFFFF0200, 14, 0},
    {"ps_2_0 loop counter", 0xFFFF0200, 15, 0},
    {"ps_2_0 labels", 0xFFFF0200, 18, 0},
    {"ps_2_0 predicate", 0xFFFF0200, 19, 0},
    {"ps_2_x integer constants", 0xFFFF0201, 7, 16},
    {"ps_2_x boolean constants", 0xFFFF0201, 14, 16},
    {"ps_2_x predicate", 0xFFFF0201, 19, 1},
    {"ps_3_0 float constants", 0xFFFF0300, 2, 224},
    {"ps_3_0 inputs", 0xFFFF0300, 1, 10},
    {"ps_3_0 temporaries", 0xFFFF0300, 0, 32},
    {"ps_3_0 texture coordinates", 0xFFFF0300, 3, 0},
    {"ps_3_0 position and face", 0xFFFF0300, 17, 2},
    {"ps_3_0 predicate", 0xFFFF0300, 19, 1},
    {"ps_1_1 temporaries", 0xFFFF0101, 0, 2},
    {"ps_1_1 textures", 0xFFFF0101, 3, 4},
    {"ps_1_1 float constants", 0xFFFF0101, 2, 8},
    {"ps_1_4 temporaries", 0xFFFF0104, 0, 6},
    {"ps_1_4 textures", 0xFFFF0104, 3, 6},
    {"vs_1_1 float constants", 0xFFFE0101, 2, 96},
    {"vs_1_1 inputs", 0xFFFE0101, 1, 16},
    {"vs_1_1 address", 0xFFFE0101, 3, 1},
    {"vs_1_1 texture coordinate outputs", 0xFFFE0101, 6, 8},
    {"vs_1_1 integer constants", 0xFFFE0101, 7, 0},
    {"vs_2_0 float constants", 0xFFFE0200, 2, 256},
    {"vs_2_0 integer constants", 0xFFFE0200, 7, 16},
    {"vs_2_0 boolean constants", 0xFFFE0200, 14, 16},
    {"vs_2_0 loop counter", 0xFFFE0200, 15, 1},
    {"vs_2_0 predicate", 0xFFFE0200, 19, 0},
    {"vs_2_x predicate", 0xFFFE0201, 19, 1},
    {"vs_3_0 outputs", 0xFFFE0300, 6, 12},
    {"vs_3_0 samplers", 0xFFFE0300, 10, 4},
};

// mov r0, <type><number>: the register under test is the source, at byte 12.
std::vector<uint32_t> MoveFrom(uint32_t version, uint32_t type, uint32_t number)
{
    const uint32_t move = (version >> 8 & 0xFF) >= 2 ? 0x02000001u : 0x00000001u;
    const uint32_t source = 0x80E40000u | (type & 7) << 28 | (type & 0x18) << 8 | (number & 0x7FF);
    return {version, move, 0x800F0000u, source, 0x0000FFFFu};
}

std::string ShaderFault(const std::vector<uint32_t>& code)
{
    const CExactCopy bytes(code.data(), code.size() * 4);
    char fault[160] = "";
    return CheckShaderCode(bytes.Data(), bytes.Size(), fault, sizeof(fault)) ? "" : fault;
}

class ShaderRegisters : public testing::TestWithParam<RegisterEdge>
{
};

TEST_P(ShaderRegisters, TakesTheLastRegisterOfTheModelAndRefusesTheNext)
{
    const RegisterEdge& entry = GetParam();
    const char* refused = "a shader register beyond what its model has (at byte 12)";
    if (entry.count > 0)
    {
        EXPECT_EQ(ShaderFault(MoveFrom(entry.version, entry.type, entry.count - 1)), "");
    }
    EXPECT_EQ(ShaderFault(MoveFrom(entry.version, entry.type, entry.count)), refused);
    EXPECT_EQ(ShaderFault(MoveFrom(entry.version, entry.type, 0x7FF)), refused);
}

std::string RegisterEdgeName(const testing::TestParamInfo<RegisterEdge>& info)
{
    std::string words = info.param.name;
    std::replace(words.begin(), words.end(), '_', ' ');
    return CaseNameFromWords(words.c_str());
}

INSTANTIATE_TEST_SUITE_P(Model, ShaderRegisters, testing::ValuesIn(kRegisterEdges),
                         RegisterEdgeName);

// The reader must survive any single flipped bit, and each refusal names a
// byte inside the file; what it lets through is handed to the platform's
// reader in the device tests. A sweep for crashes: which flips are refused
// is judged field by field above.
TEST_F(EffectFileCheck, EveryBitFlipIsSurvivedAndEachRefusalNamesAByteOfTheFile)
{
    int refused = 0;
    for (size_t at = 0; at < effect.size(); ++at)
        for (int bit = 0; bit < 8; ++bit)
        {
            std::vector<uint8_t> copy = effect;
            copy[at] ^= static_cast<uint8_t>(1u << bit);
            const std::string fault = Fault(copy);
            if (fault.empty())
                continue;
            ++refused;
            const size_t place = fault.rfind(" (at byte ");
            ASSERT_NE(place, std::string::npos) << fault;
            EXPECT_LE(std::stoul(fault.substr(place + 10)), effect.size()) << fault;
        }
    std::printf("%d of %zu single-bit flips refused\n", refused, effect.size() * 8);
    EXPECT_GT(refused, 0);
}

// The header's sizes and counts at their edges: the largest value that
// passes its own bound (refused later, or not at all, for another reason)
// and the first past it, and values that wrap 32 bits. Block S starts with
// the parameter, technique, pass and object counts.
TEST_F(EffectFileCheck, HeaderSizesAndCountsAreTakenToTheirBoundAndRefusedPastIt)
{
    std::vector<uint8_t> copy;
    const size_t size = effect.size();
    const uint32_t uSize = WordAt(effect, 4);
    const std::string uTooLarge = "block U larger than the file (at byte 4)";
    // Past the file by one word, not a whole number of words, and the
    // largest that would wrap 32 bits beside the header.
    for (uint32_t lie : {static_cast<uint32_t>(size - 4), uSize + 1, uSize - 1, 0xFFFFFFF8u,
                         0xFFFFFFFCu, 0xFFFFFFFFu})
    {
        copy = effect;
        SetWord(copy, 4, lie);
        EXPECT_EQ(Fault(copy), uTooLarge) << lie;
    }
    copy = effect;
    SetWord(copy, 4, static_cast<uint32_t>(size - 8));
    EXPECT_EQ(Fault(copy),
              "no parameter count after block U (at byte " + std::to_string(size) + ")");

    // What is left of block S after its four counts, and the count of
    // records of each kind that it can hold at the least.
    const size_t left = size - blockS - 16;
    const struct
    {
        const char* name;
        size_t at;
        uint64_t fits; // the largest count that passes the count's own bound
        const char* fault;
    } counts[] = {
        {"parameters", blockS, left / 16, "a parameter count larger than the file holds"},
        {"techniques", blockS + 4, left / 12, "a technique count larger than the file holds"},
        {"objects", blockS + 12, size / 4 + 1, "an object count larger than the file could use"},
    };
    for (const auto& count : counts)
    {
        const std::string refused =
            std::string(count.fault) + " (at byte " + std::to_string(count.at) + ")";
        for (uint64_t lie : {count.fits + 1, uint64_t(0xFFFFFFFFu), uint64_t(0x80000000u)})
        {
            copy = effect;
            SetWord(copy, count.at, static_cast<uint32_t>(lie));
            EXPECT_EQ(Fault(copy), refused) << count.name << " " << lie;
        }
        copy = effect;
        SetWord(copy, count.at, static_cast<uint32_t>(count.fits));
        EXPECT_NE(Fault(copy), refused) << count.name;
    }
}
} // namespace
