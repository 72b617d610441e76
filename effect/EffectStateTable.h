// The platform's table of effect states, as far as the program's effect uses
// it: for each state operation (fx2-format.md's numbers) the kind of value
// the platform reads for it and how far its index may go. The platform reads
// a state's value as its table says whatever the file's type says (a texture
// state's bytes become a pointer), and uses the index of a light, transform,
// stage or sampler state as an index into fixed arrays; so a state is held
// only with the value and the index its entry gives.
// Plain C++ with no platform headers.
#pragma once

#include <cstdint>

#include "effect/EffectLimits.h"

enum class StateValueKind
{
    Word,            // one 32-bit value: render, stage, light and sampler states
    Vector,          // four floats (colours, a light's position and direction)
    Matrix,          // a 4 by 4 matrix: transforms
    Texture,         // a texture parameter
    VertexShader,    // vertex shader code
    PixelShader,     // pixel shader code
    VertexConstants, // float constant registers bound to a numeric parameter
    PixelConstants,
    Sampler, // a sampler parameter set on a stage
    Unheld   // integer and boolean constants: the model has none
};

struct StateRule
{
    StateValueKind kind;
    uint32_t indices;   // the index is below this (1: always 0)
    uint32_t registers; // shader constants: registers bound, 0 = as many as the parameter has
    bool samplerState;  // may stand inside a sampler's states
};

namespace EffectStates
{
constexpr uint32_t kOperations = 179;
constexpr uint32_t kTextureStages = 8; // D3DTSS_ states and texture transforms
constexpr uint32_t kLights = 8; // the lights an effect sets, D3DCAPS9.MaxActiveLights on Wine
constexpr uint32_t kWorldMatrices = 256; // D3DTS_WORLDMATRIX(0..255)

constexpr uint32_t kOperationTexture = 164;
constexpr uint32_t kOperationVertexShader = 146;
constexpr uint32_t kOperationPixelShader = 147;

// The rule of operation (below kOperations).
constexpr StateRule RuleOf(uint32_t operation)
{
    using K = StateValueKind;
    if (operation <= 102) // render states
        return {K::Word, 1, 0, false};
    if (operation <= 120) // texture-stage states
        return {K::Word, kTextureStages, 0, false};
    if (operation <= 122) // NPatchMode, FVF
        return {K::Word, 1, 0, false};
    if (operation <= 124) // PROJECTION, VIEW
        return {K::Matrix, 1, 0, false};
    if (operation == 125)
        return {K::Matrix, kWorldMatrices, 0, false};
    if (operation == 126)
        return {K::Matrix, kTextureStages, 0, false};
    if (operation <= 130) // material colours
        return {K::Vector, 1, 0, false};
    if (operation == 131) // MaterialPower
        return {K::Word, 1, 0, false};
    if (operation == 132) // LightType
        return {K::Word, kLights, 0, false};
    if (operation <= 137) // light colours, position, direction
        return {K::Vector, kLights, 0, false};
    if (operation <= 145) // range, fall-off, attenuation, angles, enable
        return {K::Word, kLights, 0, false};
    if (operation == kOperationVertexShader)
        return {K::VertexShader, 1, 0, false};
    if (operation == kOperationPixelShader)
        return {K::PixelShader, 1, 0, false};
    if (operation == 148 || operation == 151)
        return {K::VertexConstants, EffectLimits::kMostFloatConstantRegisters, 0, false};
    if (operation == 149 || operation == 150 || operation == 157 || operation == 158)
        return {K::Unheld, 1, 0, false};
    if (operation <= 155)
        return {K::VertexConstants, EffectLimits::kMostFloatConstantRegisters, operation - 151,
                false};
    if (operation == 156 || operation == 159)
        return {K::PixelConstants, EffectLimits::kMostFloatConstantRegisters, 0, false};
    if (operation <= 163)
        return {K::PixelConstants, EffectLimits::kMostFloatConstantRegisters, operation - 159,
                false};
    if (operation == kOperationTexture)
        return {K::Texture, EffectLimits::kSamplerStages, 0, true};
    if (operation <= 177) // sampler states
        return {K::Word, EffectLimits::kSamplerStages, 0, true};
    return {K::Sampler, EffectLimits::kSamplerStages, 0, false};
}
} // namespace EffectStates
