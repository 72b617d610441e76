// Shader assembly through D3DX (D3DXAssembleShader from d3dx9_43): vs_1_1 to
// vs_3_0 and ps_1_x to ps_3_0 text to bytecode.
#pragma once

#include "tools/fxpack/FxShaders.h"

class CD3DXShaderAssembler : public IShaderAssembler
{
public:
    bool Assemble(const std::string& text, std::vector<uint32_t>& bytecode,
                  std::string& message) override;
};
