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
#include "tests/unit/effect/HostileEffects.h"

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
using namespace EffectFixtures;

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

class HostileEffect : public testing::TestWithParam<HostileEffectCase>
{
};

TEST_P(HostileEffect, IsRefusedByTheModelWithItsFaultAndByte)
{
    const std::vector<uint8_t> bytes = GetParam().make();
    EXPECT_EQ(Rewrite(bytes), GetParam().fault);
}

std::string RefusedName(const testing::TestParamInfo<HostileEffectCase>& info)
{
    return CaseNameFromWords(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Classes, HostileEffect, testing::ValuesIn(HostileEffects()), RefusedName);

TEST(EffectModel, TakesTheLongestLoopThePlatformAllows)
{
    std::vector<uint8_t> rewritten;
    ASSERT_EQ(Rewrite(VertexShaderPass(RepeatTimes(255)), &rewritten), "");
    // The instructions come out as they went in.
    const std::vector<uint8_t> code = WordBytes(RepeatTimes(255));
    ASSERT_GE(rewritten.size(), code.size());
    EXPECT_EQ(std::vector<uint8_t>(rewritten.end() - code.size(), rewritten.end()), code);
}

TEST(EffectModel, TakesNestedLoopsUpToTheirBound)
{
    EXPECT_EQ(Rewrite(VertexShaderPass(NestedRepeats(32))), "");
    EXPECT_EQ(Rewrite(VertexShaderPass(NestedRepeatsOf(8, 128))), "");
    EXPECT_EQ(Rewrite(VertexShaderPass(NestedRepeats(33))),
              "loops nested into more than 1024 iterations (at byte 176)");
}

TEST(EffectModel, TakesStateIndicesUpToTheirTablesBound)
{
    EXPECT_EQ(Rewrite(OneState(kStateLightEnable, 7)), "");
    EXPECT_EQ(Rewrite(OneState(kStateColorOp, 7)), "");
    EXPECT_EQ(Rewrite(OneState(kStateMinFilter, 15)), "");
    EXPECT_EQ(Rewrite(OneState(kStateLightType, 7)), "");
}

// The first index past the tables of light types, world matrices and a
// pass's samplers: the index at byte 104.
TEST(EffectModel, RefusesTheFirstStateIndexPastItsTable)
{
    const struct
    {
        uint32_t operation;
        uint32_t index;
        const char* fault;
    } edges[] = {
        {kStateLightType, 8, "a state index past the 8 its state has (at byte 104)"},
        {kStateWorld, 256, "a state index past the 256 its state has (at byte 104)"},
        {kStateSampler, 16, "a state index past the 16 its state has (at byte 104)"},
    };
    for (const auto& edge : edges)
        EXPECT_EQ(Rewrite(OneState(edge.operation, edge.index)), edge.fault) << edge.operation;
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
    std::vector<uint8_t> fromObject, fromResource;
    ASSERT_EQ(Rewrite(VertexShaderPass(VertexShader({}), CodePlace::Object), &fromObject), "");
    ASSERT_EQ(Rewrite(VertexShaderPass(VertexShader({})), &fromResource), "");
    EXPECT_EQ(fromObject, fromResource);
}

TEST(EffectModel, RefusesAShaderStateWithoutCode)
{
    // The state record at byte 92 (VertexShaderPass's layout).
    EXPECT_EQ(Rewrite(VertexShaderPass(VertexShader({}), CodePlace::Nowhere)),
              "a shader state without shader code (at byte 92)");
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

// A float4 "vColor" with a string annotation "UIName" = "Colour" and a float
// "UIMin" = 1; technique "T" with an int "Level" = 2; its pass "P" with a
// string "Note" = "first" and one ZEnable state. Each string's text is an
// object entry of its own, left out when withTexts is false.
std::vector<uint8_t> Annotated(bool withTexts)
{
    CEffectFileWriter w;
    const uint32_t color = w.String("vColor");
    const uint32_t float4 = w.Type(EffectType::Float4(color));
    const uint32_t colorValue = w.Words({kOne, kOne, kOne, kOne});
    const uint32_t uiName = w.Type(EffectType::Object(kTypeString, w.String("UIName")));
    const uint32_t nameId = w.NewObject();
    const uint32_t nameValue = w.Words({nameId});
    const uint32_t uiMin = w.Type(EffectType::Float(w.String("UIMin")));
    const uint32_t one = w.Words({kOne});
    EffectType levelType = IntScalar();
    levelType.name = w.String("Level");
    const uint32_t level = w.Type(levelType);
    const uint32_t two = w.Words({2});
    const uint32_t note = w.Type(EffectType::Object(kTypeString, w.String("Note")));
    const uint32_t noteId = w.NewObject();
    const uint32_t noteValue = w.Words({noteId});
    const uint32_t intType = w.Type(IntScalar());
    const uint32_t techniqueName = w.String("T");
    const uint32_t passName = w.String("P");
    w.Parameter(float4, colorValue, {{uiName, nameValue}, {uiMin, one}});
    EffectPass pass;
    pass.name = passName;
    pass.annotations = {{note, noteValue}};
    pass.states = {{kStateZEnable, 0, intType, one}};
    w.Technique(techniqueName, {pass}, {{level, two}});
    if (withTexts)
    {
        w.ObjectEntry(nameId, Text("Colour"));
        w.ObjectEntry(noteId, Text("first"));
    }
    return w.Bytes();
}

TEST(EffectModel, KeepsNamedAnnotationsOfNumbersAndStrings)
{
    std::vector<uint8_t> once, twice;
    ASSERT_EQ(Rewrite(Annotated(true), &once), "");
    ASSERT_EQ(Rewrite(once, &twice), "");
    EXPECT_EQ(once, twice);
    const std::unique_ptr<uint8_t[]> copy = Exact(once);
    EffectSource model;
    char fault[200] = "";
    ASSERT_TRUE(ReadEffectModel(copy.get(), once.size(), model, fault, sizeof(fault))) << fault;
    ASSERT_EQ(model.parameters.size(), 1u);
    const std::vector<AnnotationDecl>& notes = model.parameters[0].annotations;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].name, "UIName");
    EXPECT_EQ(notes[0].text, "Colour");
    EXPECT_EQ(notes[1].name, "UIMin");
    EXPECT_EQ(notes[1].words, (std::vector<uint32_t>{kOne}));
    ASSERT_EQ(model.techniques.size(), 1u);
    ASSERT_EQ(model.techniques[0].annotations.size(), 1u);
    EXPECT_EQ(model.techniques[0].annotations[0].name, "Level");
    EXPECT_EQ(model.techniques[0].annotations[0].type, 2u);
    EXPECT_EQ(model.techniques[0].annotations[0].words, (std::vector<uint32_t>{2}));
    ASSERT_EQ(model.techniques[0].passes.size(), 1u);
    ASSERT_EQ(model.techniques[0].passes[0].annotations.size(), 1u);
    EXPECT_EQ(model.techniques[0].passes[0].annotations[0].text, "first");
}

TEST(EffectModel, RefusesAStringAnnotationWithoutItsText)
{
    // Block U: "vColor" at 4, its type at 16, value at 44; "UIName" at 60,
    // its type at 72, id at 92; "UIMin" at 96, type at 108, value at 136;
    // "Level" at 140, type at 152, value at 180; "Note" at 184, type at 196,
    // id at 216; the INT type at 220, "T" at 248, "P" at 256: 264 bytes.
    // Block S from 272: counts, the parameter at 288, its first annotation
    // at 304.
    EXPECT_EQ(Rewrite(Annotated(false)), "a string annotation without its text (at byte 304)");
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
