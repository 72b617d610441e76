// The states an effect pass or sampler_state may set: their names as the
// effect syntax spells them (case-insensitive), their operation numbers in the
// compiled effect, and the named values each accepts.
#pragma once

#include <cstdint>
#include <string>

enum class StateClass
{
    Render,         // ZEnable = TRUE;
    SamplerState,   // MinFilter = LINEAR; (MinFilter[n] in a pass)
    SetSampler,     // Sampler[n] = <s>;
    Texture,        // Texture = <t>; inside a sampler_state
    VertexShader,   // VertexShader = asm { ... };
    PixelShader,    // PixelShader = asm { ... };
    VertexConstant, // VertexShaderConstant4[n] = <p>;
    PixelConstant   // PixelShaderConstant1[n] = <p>;
};

enum class ValueSet
{
    None, // the state takes no literal value
    Int,
    Float,
    Bool,
    Cull,
    Fill,
    Shade,
    Compare,
    Blend,
    BlendOp,
    StencilOp,
    Fog,
    Filter,
    Address
};

struct StateInfo
{
    const char* name;
    unsigned operation;
    StateClass stateClass;
    ValueSet values;
    unsigned registers; // shader constants: registers bound, 0 = as many as the parameter has
};

// The state of that name, or null.
const StateInfo* FindState(const std::string& name);

// The state with that operation number, or null.
const StateInfo* FindStateByOperation(unsigned operation);

// Value of a named constant of the set (TRUE, CCW, LINEAR, ...); case-insensitive.
bool FindStateValue(ValueSet set, const std::string& name, uint32_t& value);

// For messages: "TRUE or FALSE", "a filter (NONE, POINT, LINEAR, ...)".
const char* DescribeValueSet(ValueSet set);
