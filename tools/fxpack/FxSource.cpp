/*
 * Maps each parameter kind to its size and its spelling in effect source, with object kinds
 * counting as zero.
 */
#include "tools/fxpack/FxSource.h"

unsigned FloatCount(ParameterKind kind)
{
    switch (kind)
    {
    case ParameterKind::Float:
        return 1;
    case ParameterKind::Float4:
        return 4;
    case ParameterKind::Float4x4:
        return 16;
    default:
        return 0;
    }
}

// A register holds four floats, so a single float still takes a whole one and a float4x4 takes 16
// / 4 = 4.
unsigned RegisterCount(ParameterKind kind)
{
    switch (kind)
    {
    case ParameterKind::Float:
    case ParameterKind::Float4:
        return 1;
    case ParameterKind::Float4x4:
        return 4;
    default:
        return 0;
    }
}

bool IsNumeric(ParameterKind kind)
{
    return FloatCount(kind) != 0;
}

const char* KindName(ParameterKind kind)
{
    switch (kind)
    {
    case ParameterKind::Float:
        return "float";
    case ParameterKind::Float4:
        return "float4";
    case ParameterKind::Float4x4:
        return "float4x4";
    case ParameterKind::Texture:
        return "texture";
    case ParameterKind::Sampler:
        return "sampler";
    }
    // Reached only by a value outside the enum; without a default case, compilers can warn when a
    // new kind is not handled.
    return "parameter";
}
