// The shader steps between parsing and writing:
// - every VertexShader/PixelShader state's assembly becomes checked bytecode;
// - bindings of more than one register move into a constant table in the
//   pass's shader, because the platform's effect reader uploads only the first
//   register of such a state. Single-register bindings stay states.
#pragma once

#include "tools/fxpack/FxSource.h"

#include <cstdint>
#include <string>
#include <vector>

class IShaderAssembler
{
public:
    virtual ~IShaderAssembler() = default;
    // False with the assembler's message on failure.
    virtual bool Assemble(const std::string& text, std::vector<uint32_t>& bytecode,
                          std::string& message) = 0;
};

// Also refuses what the shader models cannot run: a pass that mixes shader
// model 3 with an earlier model, a constant binding past the float constant
// registers of its shader's model (EffectLimits::FloatConstantRegisters).
bool AssembleShaders(EffectSource& effect, IShaderAssembler& assembler, SourceError& error);

// An assembler message, "Line 5: ..." (Wine) or "(5): error X...: ..." (native),
// as its first line without the line prefix, and the line within the shader
// text it names (1-based), or 0 when it names none.
void SplitAssemblerMessage(const std::string& message, std::string& text, int& line);

struct ConstantBinding
{
    std::string name;
    unsigned firstRegister = 0;
    ParameterKind kind = ParameterKind::Float4x4;
};

// Inserts a 'CTAB' comment describing the bindings right after the version token.
void InsertConstantTable(std::vector<uint32_t>& bytecode,
                         const std::vector<ConstantBinding>& bindings);

bool MoveBindingsIntoShaders(EffectSource& effect, SourceError& error);
