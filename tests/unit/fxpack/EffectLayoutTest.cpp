// The compiled effect's layout, checked by an independent reader that, unlike
// the platform's, checks every bound: offsets inside block U, strings ending
// inside it, object ids below the object count, resources naming existing
// states and parameters, and block S ending exactly at the end of the file.
#include "tools/fxpack/D3DXAssembler.h"
#include "tools/fxpack/FxPacker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const uint32_t kTag = 0xFEFF0901;
const uint32_t kNone = 0xFFFFFFFF;

class CLayoutChecker
{
public:
    explicit CLayoutChecker(const std::vector<uint8_t>& bytes) : file(bytes) {}

    // Empty when the file is well formed, else the first fault found.
    std::string Check();

    std::vector<std::string> parameterNames;
    std::vector<uint32_t> samplerStateCounts; // per parameter, 0 for non-samplers
    std::vector<std::vector<uint32_t>> passStateCounts;
    std::vector<std::string> techniqueNames;

private:
    bool Word(size_t at, uint32_t& value)
    {
        if (at + 4 > file.size())
            return Fail("a word beyond the end of the file");
        std::memcpy(&value, &file[at], 4);
        return true;
    }
    bool Next(uint32_t& value)
    {
        if (!Word(cursor, value))
            return false;
        cursor += 4;
        return true;
    }
    bool Fail(const std::string& fault)
    {
        if (failure.empty())
            failure = fault;
        return false;
    }
    bool InU(uint32_t offset, size_t size)
    {
        if (offset % 4 || size_t(offset) + size > uSize)
            return Fail("an offset outside block U: " + std::to_string(offset));
        return true;
    }
    bool UWord(uint32_t offset, uint32_t& value)
    {
        return InU(offset, 4) && Word(8 + offset, value);
    }
    bool String(uint32_t offset, std::string& text);
    bool Type(uint32_t offset, uint32_t& type, uint32_t& typeClass, uint32_t& bytes,
              std::string& name);
    bool Value(uint32_t offset, uint32_t type, uint32_t typeClass, uint32_t bytes,
               uint32_t& samplerStates);
    bool State(uint32_t& operation);

    const std::vector<uint8_t>& file;
    size_t uSize = 0;
    size_t cursor = 0;
    uint32_t objectCount = 0;
    std::string failure;
};

bool CLayoutChecker::String(uint32_t offset, std::string& text)
{
    uint32_t length = 0;
    if (!UWord(offset, length) || length == 0 || !InU(offset, 4 + ((length + 3) & ~3u)))
        return Fail("a string without room for its length");
    const char* first = reinterpret_cast<const char*>(&file[8 + offset + 4]);
    if (first[length - 1] != '\0' || std::strlen(first) != length - 1)
        return Fail("a string whose length does not end at its NUL");
    text = first;
    return true;
}

bool CLayoutChecker::Type(uint32_t offset, uint32_t& type, uint32_t& typeClass, uint32_t& bytes,
                          std::string& name)
{
    uint32_t nameOffset = 0, semantic = 0, elements = 0, a = 0, b = 0;
    if (!UWord(offset, type) || !UWord(offset + 4, typeClass) || !UWord(offset + 8, nameOffset) ||
        !UWord(offset + 12, semantic) || !UWord(offset + 16, elements))
        return false;
    name.clear();
    std::string semanticText;
    if (nameOffset && !String(nameOffset, name))
        return false;
    if (semantic && !String(semantic, semanticText))
        return false;
    if (elements != 0)
        return Fail("an array, which the packer never writes");
    bytes = 0;
    if (typeClass <= 3)
    {
        if (!UWord(offset + 20, a) || !UWord(offset + 24, b))
            return false;
        if (a < 1 || a > 4 || b < 1 || b > 4 || (type != 2 && type != 3))
            return Fail("a numeric type of bad size or type");
        bytes = 4 * a * b;
    }
    else if (typeClass != 4)
    {
        return Fail("an unknown parameter class");
    }
    else if (type != 5 && type != 10 && type != 15 && type != 16)
    {
        return Fail("an object type the packer does not write");
    }
    return true;
}

bool CLayoutChecker::Value(uint32_t offset, uint32_t type, uint32_t typeClass, uint32_t bytes,
                           uint32_t& samplerStates)
{
    samplerStates = 0;
    if (typeClass <= 3)
        return InU(offset, bytes);
    uint32_t word = 0;
    if (!UWord(offset, word))
        return false;
    if (type == 10)
    {
        samplerStates = word;
        size_t saved = cursor;
        cursor = 8 + offset + 4;
        for (uint32_t i = 0; i < word; ++i)
        {
            if (cursor + 16 > 8 + uSize)
                return Fail("sampler states beyond block U");
            uint32_t operation = 0;
            if (!State(operation))
                return false;
            if (operation < 164 || operation > 177)
                return Fail("a sampler_state state that is no sampler state");
        }
        cursor = saved;
        return true;
    }
    if (word == 0 || word >= objectCount)
        return Fail("an object id outside the object count");
    return true;
}

bool CLayoutChecker::State(uint32_t& operation)
{
    uint32_t index = 0, typeOffset = 0, valueOffset = 0, type = 0, typeClass = 0, bytes = 0,
             states = 0;
    std::string name;
    if (!Next(operation) || !Next(index) || !Next(typeOffset) || !Next(valueOffset))
        return false;
    if (operation > 178)
        return Fail("an operation beyond the state table");
    if (!Type(typeOffset, type, typeClass, bytes, name) ||
        !Value(valueOffset, type, typeClass, bytes, states))
        return false;
    if (!name.empty())
        return Fail("a named state type");
    return true;
}

std::string CLayoutChecker::Check()
{
    uint32_t tag = 0, size = 0;
    if (!Word(0, tag) || !Word(4, size))
        return failure;
    if (tag != kTag)
        return "a wrong tag";
    uSize = size;
    if (uSize % 4 || 8 + uSize > file.size())
        return "block U larger than the file";
    uint32_t first = 0;
    if (!Word(8, first) || first != 0)
        return "block U not starting with a zero word";

    cursor = 8 + uSize;
    uint32_t parameters = 0, techniques = 0, ignored = 0;
    if (!Next(parameters) || !Next(techniques) || !Next(ignored) || !Next(objectCount))
        return failure;
    for (uint32_t p = 0; p < parameters; ++p)
    {
        uint32_t typeOffset = 0, valueOffset = 0, flags = 0, annotations = 0;
        uint32_t type = 0, typeClass = 0, bytes = 0, states = 0;
        std::string name;
        if (!Next(typeOffset) || !Next(valueOffset) || !Next(flags) || !Next(annotations) ||
            !Type(typeOffset, type, typeClass, bytes, name) ||
            !Value(valueOffset, type, typeClass, bytes, states))
            return failure;
        if (name.empty() || flags != 0 || annotations != 0)
            return "a parameter without name, or with flags or annotations";
        parameterNames.push_back(name);
        samplerStateCounts.push_back(states);
    }
    for (uint32_t t = 0; t < techniques; ++t)
    {
        uint32_t nameOffset = 0, annotations = 0, passes = 0;
        std::string name;
        if (!Next(nameOffset) || !Next(annotations) || !Next(passes) || !String(nameOffset, name))
            return failure;
        techniqueNames.push_back(name);
        passStateCounts.emplace_back();
        for (uint32_t p = 0; p < passes; ++p)
        {
            uint32_t passName = 0, passAnnotations = 0, states = 0;
            std::string text;
            if (!Next(passName) || !Next(passAnnotations) || !Next(states) ||
                !String(passName, text))
                return failure;
            passStateCounts.back().push_back(states);
            for (uint32_t s = 0; s < states; ++s)
            {
                uint32_t operation = 0;
                if (!State(operation))
                    return failure;
            }
        }
    }
    uint32_t objects = 0, resources = 0;
    if (!Next(objects) || !Next(resources))
        return failure;
    for (uint32_t o = 0; o < objects; ++o)
    {
        uint32_t id = 0, length = 0;
        if (!Next(id) || !Next(length))
            return failure;
        if (id == 0 || id >= objectCount)
            return "an object entry outside the object count";
        cursor += (length + 3) & ~3u;
    }
    for (uint32_t r = 0; r < resources; ++r)
    {
        uint32_t technique = 0, index = 0, element = 0, state = 0, usage = 0, length = 0;
        if (!Next(technique) || !Next(index) || !Next(element) || !Next(state) || !Next(usage) ||
            !Next(length))
            return failure;
        if (technique == kNone)
        {
            if (index >= parameters || state >= samplerStateCounts[index])
                return "a sampler resource naming no sampler state";
        }
        else if (technique >= techniques || index >= passStateCounts[technique].size() ||
                 state >= passStateCounts[technique][index])
        {
            return "a pass resource naming no pass state";
        }
        if (element != kNone || cursor + length > file.size())
            return "a resource with an element or beyond the file";
        const uint8_t* data = &file[cursor];
        if (usage == 1)
        {
            std::string name(reinterpret_cast<const char*>(data), length ? length - 1 : 0);
            if (length == 0 || data[length - 1] != 0 || name.size() != std::strlen(name.c_str()))
                return "a parameter name resource that is no string";
            bool known = false;
            for (const std::string& parameter : parameterNames)
                known = known || parameter == name;
            if (!known)
                return "a reference to an unknown parameter: " + name;
        }
        else if (usage == 0)
        {
            uint32_t version = 0, end = 0;
            if (length < 8 || length % 4)
                return "shader code of a bad size";
            std::memcpy(&version, data, 4);
            std::memcpy(&end, data + length - 4, 4);
            if ((version >> 16) < 0xFFFE || end != 0x0000FFFF)
                return "shader code without version or end token";
        }
        else
        {
            return "a resource usage the packer does not write";
        }
        cursor += (length + 3) & ~3u;
    }
    if (cursor != file.size())
        return "block S not ending at the end of the file";
    return failure;
}

std::vector<uint8_t> ReadFile(const char* path)
{
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

std::string ReadText(const char* path)
{
    std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

const char kEveryFeature[] = R"(
float fScale : SCALE = -1.5e-1f;
float4 vTint = float4(0.25, .5, 1, 1.0f);
float4x4 mTransform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
float4x4 mOther;
texture Picture;
texture Unused;
sampler Picked = sampler_state { Texture = <Picture>; MinFilter = ANISOTROPIC; MaxAnisotropy = 4;
                                 MipMapLodBias = -0.5; BorderColor = 0xFF00FF00; };
sampler Empty;
technique First
{
    pass A
    {
        zenable = true;           // names and values in any case
        DepthBias = -0.25;
        StencilRef = 0x10;
        Sampler[3] = <Picked>;
        MinFilter[5] = POINT;
        VertexShaderConstant[0] = <mTransform>;
        VertexShaderConstant4[4] = <mOther>;
        VertexShaderConstant1[8] = <vTint>;
        VertexShaderConstantF[9] = <fScale>;
        PixelShaderConstant4[0] = <mOther>;
        PixelShaderConstant[4] = <vTint>;
        VertexShader = asm { vs_1_1   ; a comment with a } in it
            dcl_position v0
            m4x4 oPos, v0, c0
        };
        PixelShader = asm { ps_2_0
            mov oC0, c4
        };
    }
    pass B { CullMode = CW; }
}
technique Second { }
)";

TEST(EffectLayout, DemoEffectIsWellFormed)
{
    CD3DXShaderAssembler assembler;
    std::vector<uint8_t> compiled;
    SourceError error;
    ASSERT_TRUE(PackEffect(ReadText(PARALLAX_SOURCE_EFFECT), assembler, compiled, error))
        << error.line << ": " << error.text;
    CLayoutChecker checker(compiled);
    EXPECT_EQ(checker.Check(), "");
    EXPECT_EQ(checker.techniqueNames, (std::vector<std::string>{"TShader", "TOcclusion"}));
    ASSERT_EQ(checker.passStateCounts.size(), 2u);
    EXPECT_EQ(checker.passStateCounts[0].size(), 2u);
    EXPECT_EQ(checker.passStateCounts[1].size(), 1u);
}

TEST(EffectLayout, EveryFeatureOfTheSubsetGivesAWellFormedFile)
{
    CD3DXShaderAssembler assembler;
    std::vector<uint8_t> compiled;
    SourceError error;
    ASSERT_TRUE(PackEffect(kEveryFeature, assembler, compiled, error))
        << error.line << ": " << error.text;
    CLayoutChecker checker(compiled);
    EXPECT_EQ(checker.Check(), "");
    EXPECT_EQ(checker.parameterNames,
              (std::vector<std::string>{"fScale", "vTint", "mTransform", "mOther", "Picture",
                                        "Unused", "Picked", "Empty"}));
    EXPECT_EQ(checker.samplerStateCounts[6], 5u);
    EXPECT_EQ(checker.techniqueNames, (std::vector<std::string>{"First", "Second"}));
    // Pass A: 13 states less the three matrix bindings, which moved into the shaders.
    EXPECT_EQ(checker.passStateCounts[0], (std::vector<uint32_t>{10, 1}));
    EXPECT_TRUE(checker.passStateCounts[1].empty());
}

TEST(EffectLayout, PackingTheSameSourceTwiceGivesTheSameBytes)
{
    CD3DXShaderAssembler assembler;
    std::vector<uint8_t> first, second;
    SourceError error;
    ASSERT_TRUE(PackEffect(kEveryFeature, assembler, first, error));
    ASSERT_TRUE(PackEffect(kEveryFeature, assembler, second, error));
    EXPECT_EQ(first, second);
}

TEST(EffectLayout, FileFromThePackerMatchesTheInMemoryResult)
{
    const char kSource[] = "effect-layout.fx.src";
    const char kOutput[] = "effect-layout.fx";
    FILE* file = std::fopen(kSource, "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(kEveryFeature, file);
    std::fclose(file);
    std::remove(kOutput);

    CD3DXShaderAssembler assembler;
    std::string message;
    ASSERT_TRUE(PackEffectFile(kSource, kOutput, assembler, message)) << message;
    std::vector<uint8_t> expected;
    SourceError error;
    ASSERT_TRUE(PackEffect(kEveryFeature, assembler, expected, error));
    EXPECT_EQ(ReadFile(kOutput), expected);
    // An existing output is replaced.
    ASSERT_TRUE(PackEffectFile(kSource, kOutput, assembler, message)) << message;
    EXPECT_EQ(ReadFile(kOutput), expected);
}
} // namespace
