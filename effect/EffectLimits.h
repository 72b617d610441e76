// Limits of the compiled effect format and of the shader models it carries,
// named once for the effect packer that writes such files and the checker
// that reads them.
//
// Register counts are those of the Direct3D 9 assembly reference ("Registers
// - vs_1_1" ... "ps_3_0 Registers"). Where the reference leaves a count to
// the device (vs_x constants: D3DCAPS9.MaxVertexShaderConst, at least 96 for
// vs_1_1 and 256 from vs_2_0 on; 2_x temporaries: NumTemps, at least 12),
// the count is the least every device of that model offers, so that what the
// packer writes and the checker passes runs on each of them.
// Plain C++ with no platform headers.
#pragma once

#include <cstdint>

#include "effect/EffectFormat.h"

namespace EffectLimits
{
// Values inside values: structure members, and the states a sampler value
// holds, whose values can be samplers again. The platform's reader follows
// each level by recursion; real effects nest a few levels at most.
constexpr int kMaxNesting = 8;

// Work of one check, in units of one word read (or four bytes scanned), per
// word of the input: every byte is visited a bounded number of times, so no
// shape of file makes the check slower than linear.
constexpr uint64_t kWorkPerWord = 32;
constexpr uint64_t kWorkFloor = 4096;

// Entries the platform's reader makes for a value: one per parameter, per
// array element, per structure member and per sampler state, each array
// element of a structure with its own members. Bounded per word of the file,
// so that a small file cannot make it build millions.
constexpr uint64_t kEntriesPerWord = 4;
constexpr uint64_t kEntriesFloor = 1024;

// Iterations of one `rep` or `loop`: the count an integer constant (`defi`)
// gives them. The assembly reference bounds it at 255 ("rep - vs", "loop -
// vs": i#.x, iteration count, 0 to 255); a device told more runs the count
// as given, and a count of 2^31 stops the frame for good.
constexpr uint32_t kMaxLoopCount = 255;

// Iterations of the innermost body of nested loops: their counts multiply,
// and four levels of 255 (model 3 nests four) would run a body four billion
// times a pixel. The model allows 1024, 32 times the longest loop of the
// program's own effect.
constexpr uint64_t kMaxNestedLoopIterations = 1024;

// Register types of a shader parameter token (D3DSHADER_PARAM_REGISTER_TYPE).
enum RegisterType : uint32_t
{
    kRegisterTemp = 0,
    kRegisterInput = 1,
    kRegisterConst = 2,
    kRegisterAddressOrTexture = 3,
    kRegisterRasterOut = 4,
    kRegisterAttributeOut = 5,
    kRegisterTexCoordOrOutput = 6,
    kRegisterConstInt = 7,
    kRegisterColorOut = 8,
    kRegisterDepthOut = 9,
    kRegisterSampler = 10,
    kRegisterConst2 = 11,
    kRegisterConst3 = 12,
    kRegisterConst4 = 13,
    kRegisterConstBool = 14,
    kRegisterLoop = 15,
    kRegisterTempFloat16 = 16,
    kRegisterMisc = 17,
    kRegisterLabel = 18,
    kRegisterPredicate = 19,
};

constexpr bool IsPixelShader(uint32_t versionToken)
{
    return (versionToken & 0xFFFF0000u) == EffectFormat::kPixelShaderVersionTag;
}
constexpr uint32_t MajorVersion(uint32_t versionToken)
{
    return (versionToken >> 8) & 0xFF;
}
constexpr uint32_t MinorVersion(uint32_t versionToken)
{
    return versionToken & 0xFF;
}

// The most float constant registers of any model here (vs_2_0 and vs_3_0),
// and the sampler stages of a pixel shader (s0 to s15 from ps_2_0 on).
constexpr uint32_t kMostFloatConstantRegisters = 256;
constexpr uint32_t kSamplerStages = 16;

// Float constant registers (c#) of the shader model of versionToken:
// vs_1_1 96, vs_2_0 and vs_3_0 256; ps_1_x 8, ps_2_0 32, ps_3_0 224.
constexpr uint32_t FloatConstantRegisters(uint32_t versionToken)
{
    const uint32_t major = MajorVersion(versionToken);
    if (IsPixelShader(versionToken))
        return major >= 3 ? 224 : major == 2 ? 32 : 8;
    return major >= 2 ? kMostFloatConstantRegisters : 96;
}

// Registers of a type that the shader model of versionToken has; 0: none.
constexpr uint32_t RegisterCount(uint32_t type, uint32_t versionToken)
{
    const bool pixel = IsPixelShader(versionToken);
    const uint32_t major = MajorVersion(versionToken);
    const uint32_t minor = MinorVersion(versionToken);
    switch (type)
    {
    case kRegisterTemp:
        if (major >= 3)
            return 32;
        if (pixel && major == 1)
            return minor >= 4 ? 6 : 2;
        return 12;
    case kRegisterInput:
        if (!pixel)
            return 16;
        return major >= 3 ? 10 : 2; // ps_1_x and 2_x: colours v0, v1
    case kRegisterConst:
        return FloatConstantRegisters(versionToken);
    case kRegisterAddressOrTexture:
        if (!pixel)
            return 1; // a0
        if (major >= 3)
            return 0; // texture coordinates are inputs from model 3 on
        return major == 2 ? 8 : minor >= 4 ? 6 : 4;
    case kRegisterRasterOut: // oPos, oFog, oPts
        return !pixel && major < 3 ? 3 : 0;
    case kRegisterAttributeOut: // oD0, oD1
        return !pixel && major < 3 ? 2 : 0;
    case kRegisterTexCoordOrOutput: // oT# before model 3, o# from it on
        return pixel ? 0 : major >= 3 ? 12 : 8;
    case kRegisterConstInt:
    case kRegisterConstBool:
        // ps_2_0 has no flow control, so none of its constants; ps_2_x has them.
        return major >= 3 || (major == 2 && (!pixel || minor >= 1)) ? 16 : 0;
    case kRegisterColorOut:
        return pixel && major >= 2 ? 4 : 0;
    case kRegisterDepthOut:
        return pixel && major >= 2 ? 1 : 0;
    case kRegisterSampler:
        if (pixel)
            return major >= 2 ? kSamplerStages : 0;
        return major >= 3 ? 4 : 0;
    case kRegisterLoop: // aL
        return !pixel ? (major >= 2 ? 1 : 0) : (major >= 3 ? 1 : 0);
    case kRegisterMisc: // vPos, vFace
        return pixel && major >= 3 ? 2 : 0;
    case kRegisterLabel: // ps_2_0 has no call, so no label to call
        return major >= 3 || (major == 2 && (!pixel || minor >= 1)) ? 2048 : 0;
    case kRegisterPredicate: // p0: vs_2_x, ps_2_x and model 3
        return major >= 3 || (major == 2 && minor >= 1) ? 1 : 0;
    default: // the constants past 2047 and half-precision temporaries: no model here has them
        return 0;
    }
}
} // namespace EffectLimits
