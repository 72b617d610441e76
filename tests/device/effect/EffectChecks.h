// GoogleTest checks shared by the effect tests: a parameter's class, type and
// size as the loaded effect reports them, and a colour within a tolerance.
#pragma once

#include "tests/device/effect/EffectScene.h"

#include <d3dx9.h>

struct ParameterShape
{
    const char* name;
    D3DXPARAMETER_CLASS parameterClass;
    D3DXPARAMETER_TYPE type;
    UINT rows, columns; // not checked for objects
};

// Finds the parameter by name and checks its shape; desc receives what the
// effect reports. A missing parameter is a fatal failure.
void ExpectParameterShape(ID3DXEffect* effect, const ParameterShape& expected,
                          D3DXPARAMETER_DESC& desc);

// Each channel of actual within tolerance of expected.
void ExpectNearRgb(const Rgb& actual, const Rgb& expected, int tolerance);
