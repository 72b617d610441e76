// Numbers of the compiled effect format (fx_2_0) and of the shader code it
// carries, shared by the effect packer that writes such files and the reader
// that checks them. They are the values of D3DXPARAMETER_CLASS,
// D3DXPARAMETER_TYPE and D3DXREGISTER_SET, kept here so that neither needs a
// platform header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace EffectFormat
{
constexpr uint32_t kTag = 0xFEFF0901;
constexpr uint32_t kNone = 0xFFFFFFFF;

// The tag and block U's size; a state record {operation, index, type, value}.
constexpr size_t kHeaderSize = 8;
constexpr size_t kStateRecordSize = 16;

constexpr uint32_t kClassScalar = 0;
constexpr uint32_t kClassVector = 1;
constexpr uint32_t kClassMatrixRows = 2;
constexpr uint32_t kClassMatrixColumns = 3;
constexpr uint32_t kClassObject = 4;
constexpr uint32_t kClassStruct = 5;

constexpr uint32_t kTypeInt = 2;
constexpr uint32_t kTypeFloat = 3;
constexpr uint32_t kTypeString = 4;
constexpr uint32_t kTypeTexture = 5;
constexpr uint32_t kTypeTextureCube = 9;
constexpr uint32_t kTypeSampler = 10;
constexpr uint32_t kTypeSamplerCube = 14;
constexpr uint32_t kTypePixelShader = 15;
constexpr uint32_t kTypeVertexShader = 16;
constexpr uint32_t kTypeVertexFragment = 18;

constexpr uint16_t kRegisterSetFloat4 = 2;

// Resource usages.
constexpr uint32_t kUsageShader = 0;
constexpr uint32_t kUsageParameterName = 1;
constexpr uint32_t kUsageArraySelector = 2;

// Shader tokens.
constexpr uint32_t kVertexShaderVersionTag = 0xFFFE0000;
constexpr uint32_t kPixelShaderVersionTag = 0xFFFF0000;
constexpr uint32_t kEndToken = 0x0000FFFF;
constexpr uint32_t kCommentOpcode = 0xFFFE;
constexpr uint32_t kConstantTableTag = 0x42415443; // 'CTAB'
} // namespace EffectFormat
