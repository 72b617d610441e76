/*
 * Turns shader assembly text into 32-bit tokens by calling D3DXAssembleShader and copying its
 * buffers into the caller's containers. There is one way out, so both D3DX buffers are released
 * whether or not assembly succeeded. The assertions at the top stop the build if the compiled
 * format's numbers and the D3DX enums ever differ.
 */
#include "tools/fxpack/D3DXAssembler.h"

#include "effect/EffectFormat.h"

#include <d3dx9.h>

#include <cstring>

static_assert(EffectFormat::kTypeInt == D3DXPT_INT && EffectFormat::kTypeFloat == D3DXPT_FLOAT &&
                  EffectFormat::kTypeTexture == D3DXPT_TEXTURE &&
                  EffectFormat::kTypeSampler == D3DXPT_SAMPLER &&
                  EffectFormat::kTypePixelShader == D3DXPT_PIXELSHADER &&
                  EffectFormat::kTypeVertexShader == D3DXPT_VERTEXSHADER,
              "parameter types of the compiled format");
static_assert(EffectFormat::kClassScalar == D3DXPC_SCALAR &&
                  EffectFormat::kClassVector == D3DXPC_VECTOR &&
                  EffectFormat::kClassMatrixRows == D3DXPC_MATRIX_ROWS &&
                  EffectFormat::kClassMatrixColumns == D3DXPC_MATRIX_COLUMNS &&
                  EffectFormat::kClassObject == D3DXPC_OBJECT &&
                  EffectFormat::kRegisterSetFloat4 == D3DXRS_FLOAT4,
              "parameter classes of the compiled format");

namespace
{
template <class T> void ReleaseAndNull(T*& object)
{
    if (object)
    {
        object->Release();
        object = nullptr;
    }
}
} // namespace

bool CD3DXShaderAssembler::Assemble(const std::string& text, std::vector<uint32_t>& bytecode,
                                    std::string& message)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXAssembleShader(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr,
                                    0, &code, &errors);
    // D3DX can put warnings in this buffer on success too, so message may be set although the
    // result is true.
    if (errors && errors->GetBufferSize() > 0)
    {
        const char* first = static_cast<const char*>(errors->GetBufferPointer());
        // strnlen stops at a terminating zero if there is one and does not read past the buffer.
        message.assign(first, strnlen(first, errors->GetBufferSize()));
    }
    // Bytecode is a row of 32-bit tokens: 20 bytes become 5 elements, while 18 bytes count as a
    // failure and leave bytecode untouched.
    bool assembled =
        SUCCEEDED(hr) && code && code->GetBufferSize() >= 4 && code->GetBufferSize() % 4 == 0;
    if (assembled)
    {
        bytecode.resize(code->GetBufferSize() / 4);
        std::memcpy(bytecode.data(), code->GetBufferPointer(), code->GetBufferSize());
    }
    else if (message.empty())
    {
        message = "the assembler failed without a message";
    }
    ReleaseAndNull(code);
    ReleaseAndNull(errors);
    return assembled;
}
