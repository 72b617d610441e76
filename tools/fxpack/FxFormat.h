// Numbers of the compiled formats that the writer and the constant table share.
// They are the values of D3DXPARAMETER_TYPE, D3DXPARAMETER_CLASS and
// D3DXREGISTER_SET; kept here so these files need no platform header.
#pragma once

#include <cstdint>

namespace fxformat
{
constexpr uint32_t kEffectTag = 0xFEFF0901;

constexpr uint32_t kTypeInt = 2;
constexpr uint32_t kTypeFloat = 3;
constexpr uint32_t kTypeTexture = 5;
constexpr uint32_t kTypeSampler = 10;
constexpr uint32_t kTypePixelShader = 15;
constexpr uint32_t kTypeVertexShader = 16;

constexpr uint32_t kClassScalar = 0;
constexpr uint32_t kClassVector = 1;
constexpr uint32_t kClassMatrixRows = 2;
constexpr uint32_t kClassMatrixColumns = 3;
constexpr uint32_t kClassObject = 4;

constexpr uint16_t kRegisterSetFloat4 = 2;

// Shader tokens.
constexpr uint32_t kVertexShaderVersionTag = 0xFFFE0000;
constexpr uint32_t kPixelShaderVersionTag = 0xFFFF0000;
constexpr uint32_t kEndToken = 0x0000FFFF;
constexpr uint32_t kCommentToken = 0xFFFE;
constexpr uint32_t kConstantTableTag = 0x42415443; // 'CTAB'

// Resource usages.
constexpr uint32_t kUsageShaderCode = 0;
constexpr uint32_t kUsageParameterName = 1;
constexpr uint32_t kNoIndex = 0xFFFFFFFF;
} // namespace fxformat
