// The compiled effect's layout, checked by the program's own reader, which,
// unlike the platform's, checks every bound (offsets inside block U, strings
// ending inside it, object ids below the object count, resources naming
// existing states), plus what only this packer promises: block S ending
// exactly at the end of the file, references naming existing parameters.
#include "effect/EffectFileCheck.h"
#include "tools/fxpack/D3DXAssembler.h"
#include "tools/fxpack/FxPacker.h"
#include "tools/fxpack/FxPreprocessor.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The program's reader checks every bound; on top of it, what this packer
// writes is narrower than the format: no arrays, flags, annotations or
// trailing bytes, unnamed state types, and only the kinds it emits.
class CPackerLayout : public IEffectFileVisitor
{
public:
    // Empty when the file is well formed and packer-shaped, else the first fault.
    std::string Check(const std::vector<uint8_t>& file)
    {
        // The reader calls the On... methods below while it runs, and its own verdict comes first:
        // its text is returned before any packer-shape fault noted on the way. The lists and the
        // fault are not cleared here, so one object checks one file; a second call would append to
        // the lists and keep the old fault.
        char text[256] = "";
        if (!CheckEffectFile(file.data(), file.size(), text, sizeof(text), this))
            return text;
        return fault;
    }

    void OnParameter(const EffectTypeInfo& type, uint32_t flags, uint32_t annotations,
                     uint32_t samplerStates) override
    {
        if (!*type.name || flags != 0 || annotations != 0)
            Fail("a parameter without name, or with flags or annotations");
        CheckType(type);
        // Both lists grow together, so one index names the same parameter in each: after
        // kEveryFeature, index 6 is Picked in one and its 5 states in the other.
        parameterNames.push_back(type.name);
        samplerStateCounts.push_back(samplerStates);
    }
    void OnTechnique(const char* name, uint32_t annotations, uint32_t) override
    {
        if (annotations != 0)
            Fail("a technique with annotations");
        techniqueNames.push_back(name);
        // Opens an empty list for this technique, which OnPass then fills through back(). It has
        // to come before the technique's first pass, since back() on an empty vector is undefined;
        // a technique without passes keeps an empty list.
        passStateCounts.emplace_back();
    }
    void OnPass(const char*, uint32_t annotations, uint32_t states) override
    {
        if (annotations != 0)
            Fail("a pass with annotations");
        passStateCounts.back().push_back(states);
    }
    void OnState(const EffectStateInfo& state) override
    {
        if (*state.type.name)
            Fail("a named state type");
        // The range is tested only inside a sampler_state block; a state of a pass may have any
        // operation here.
        if (state.inSampler && (state.operation < 164 || state.operation > 177))
            Fail("a sampler_state state that is no sampler state");
        CheckType(state.type);
    }
    void OnObjectEntry(uint32_t id, uint32_t) override
    {
        if (id == 0)
            Fail("an object entry with the scratch id 0");
    }
    void OnResource(const EffectResourceInfo& resource) override
    {
        if (resource.element != EffectFormat::kNone)
            Fail("a resource with an element");
        if (resource.usage == EffectFormat::kUsageParameterName)
        {
            // No length is passed, so the name is taken up to its first zero byte and the data
            // must hold one.
            std::string name(reinterpret_cast<const char*>(resource.data));
            bool known = false;
            // Names are compared with the parameters collected so far, so the reader has to report
            // parameters before resources; a reference seen earlier would fail as unknown. The
            // match is exact, including case.
            for (const std::string& parameter : parameterNames)
                known = known || parameter == name;
            if (!known)
                Fail("a reference to an unknown parameter: " + name);
        }
        else if (resource.usage != EffectFormat::kUsageShader)
        {
            Fail("a resource usage the packer does not write");
        }
    }
    void OnTrailingBytes(size_t count) override
    {
        if (count != 0)
            Fail("block S not ending at the end of the file");
    }

    std::vector<std::string> parameterNames;
    std::vector<uint32_t> samplerStateCounts; // per parameter, 0 for non-samplers
    // Outer index technique, inner index pass, value the pass's state count: kEveryFeature gives
    // {{10, 1}, {0}}.
    std::vector<std::vector<uint32_t>> passStateCounts;
    std::vector<std::string> techniqueNames;

private:
    void Fail(const std::string& text)
    {
        // Keeps the earliest fault. An empty string stands for none, so Fail must not be given an
        // empty text.
        if (fault.empty())
            fault = text;
    }
    void CheckType(const EffectTypeInfo& type)
    {
        if (type.elements != 0)
            Fail("an array, which the packer never writes");
        // This lists the permitted kinds, so an object type newly emitted by the packer fails here
        // until its number is added.
        if (type.typeClass == EffectFormat::kClassObject && type.type != 5 && type.type != 10 &&
            type.type != 15 && type.type != 16)
            Fail("an object type the packer does not write");
        if (type.typeClass <= EffectFormat::kClassMatrixColumns && type.type != 2 && type.type != 3)
            Fail("a numeric type the packer does not write");
        if (type.typeClass == EffectFormat::kClassStruct)
            Fail("a structure, which the packer never writes");
    }

    std::string fault;
};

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
technique Second { pass Only { } }
)";

TEST(EffectLayout, DemoEffectIsWellFormed)
{
    PreprocessedEffect source;
    std::string message;
    ASSERT_TRUE(PreprocessEffectFile(PARALLAX_SOURCE_EFFECT, source, message)) << message;
    CD3DXShaderAssembler assembler;
    std::vector<uint8_t> compiled;
    SourceError error;
    // Error lines count in the joined source; Where turns one back into the file and line it came
    // from.
    ASSERT_TRUE(PackEffect(source.text, assembler, compiled, error))
        << source.Where(error.line) << ": " << error.text;
    CPackerLayout checker;
    EXPECT_EQ(checker.Check(compiled), "");
    EXPECT_EQ(checker.techniqueNames, (std::vector<std::string>{"TShader", "TOcclusion"}));
    // Must stop the test on a mismatch, because the next two lines index the list.
    ASSERT_EQ(checker.passStateCounts.size(), 2u);
    EXPECT_EQ(checker.passStateCounts[0].size(), 2u);
    EXPECT_EQ(checker.passStateCounts[1].size(), 1u);
}

TEST(EffectLayout, EveryFeatureOfTheSubsetGivesAWellFormedFile)
{
    CD3DXShaderAssembler assembler;
    std::vector<uint8_t> compiled;
    SourceError error;
    // The literal goes in without the preprocessor, so error.line already counts in it and needs
    // no Where.
    ASSERT_TRUE(PackEffect(kEveryFeature, assembler, compiled, error))
        << error.line << ": " << error.text;
    CPackerLayout checker;
    EXPECT_EQ(checker.Check(compiled), "");
    EXPECT_EQ(checker.parameterNames,
              (std::vector<std::string>{"fScale", "vTint", "mTransform", "mOther", "Picture",
                                        "Unused", "Picked", "Empty"}));
    // Picked's states are Texture, MinFilter, MaxAnisotropy, MipMapLodBias and BorderColor. The
    // index follows declaration order, which the name list above pins.
    EXPECT_EQ(checker.samplerStateCounts[6], 5u);
    EXPECT_EQ(checker.techniqueNames, (std::vector<std::string>{"First", "Second"}));
    // Pass A: 13 states less the three matrix bindings, which moved into the shaders.
    EXPECT_EQ(checker.passStateCounts[0], (std::vector<uint32_t>{10, 1}));
    // An empty pass is still written, as an entry with 0 states.
    EXPECT_EQ(checker.passStateCounts[1], std::vector<uint32_t>{0});
}

TEST(EffectLayout, PackingTheSameSourceTwiceGivesTheSameBytes)
{
    CD3DXShaderAssembler assembler;
    std::vector<uint8_t> first, second;
    SourceError error;
    // One assembler serves both runs, so anything it carried over from the first into the second
    // could show as differing bytes too.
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
    // Without this, a file left by an earlier run could satisfy the first comparison.
    std::remove(kOutput);

    CD3DXShaderAssembler assembler;
    std::string message;
    ASSERT_TRUE(PackEffectFile(kSource, kOutput, assembler, message)) << message;
    std::vector<uint8_t> expected;
    SourceError error;
    ASSERT_TRUE(PackEffect(kEveryFeature, assembler, expected, error));
    EXPECT_EQ(ReadFileBytes(kOutput), expected);
    // An existing output is replaced.
    ASSERT_TRUE(PackEffectFile(kSource, kOutput, assembler, message)) << message;
    EXPECT_EQ(ReadFileBytes(kOutput), expected);
}
} // namespace
