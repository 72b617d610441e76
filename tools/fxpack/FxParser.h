// Parser for the effect-file subset the demo's effect uses:
//   float | float4 | float4x4 name [: semantic] [= initialiser];
//   texture name;
//   sampler name [= sampler_state { Texture = <t>; MinFilter = LINEAR; ... }];
//   technique name { pass name { State[n] = value | <param> | asm { ... }; ... } ... }
// Names are resolved while parsing (a reference must name an earlier parameter
// of the right kind), so a successful parse is a complete, consistent effect.
#pragma once

#include "tools/fxpack/FxSource.h"

#include <string>

// On failure returns false with the first error; effect is then incomplete.
bool ParseEffect(const std::string& text, EffectSource& effect, SourceError& error);
