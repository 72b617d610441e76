// A small writer of compiled effects (fx_2_0) for the checker's tests: it
// lays out what a test gives it, in the order given, so that a test can
// write well-formed files holding what the packer never writes (annotations,
// arrays, structures, sampler arrays, constant tables with structures and
// default values) and know each field's byte by hand.
//
// Layout: bytes 0-7 the header; block U from byte 8, starting with the word 0
// (the empty name at offset 0), then each item in call order, 4-aligned.
// Block S after it: parameter, technique, pass and object counts, the
// parameters, the techniques (each: name, annotation count, pass count,
// annotations, passes), the object entry and resource counts, the object
// entries, the resources. Plain C++ with no platform headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// State operations by their numbers in the compiled format: a render and a
// stage state,
constexpr uint32_t kStateZEnable = 0;
constexpr uint32_t kStateColorOp = 103;
// a transform and a light state with indices into fixed arrays,
constexpr uint32_t kStateWorld = 125;
constexpr uint32_t kStateLightType = 132;
constexpr uint32_t kStateLightEnable = 145;
// a shader and an integer constant,
constexpr uint32_t kStateVertexShader = 146;
constexpr uint32_t kStateVertexConstantI = 150;
// a sampler's texture and filter, a pass's sampler.
constexpr uint32_t kStateTexture = 164;
constexpr uint32_t kStateMagFilter = 169;
constexpr uint32_t kStateMinFilter = 170;
constexpr uint32_t kStateSampler = 178;

constexpr uint32_t kOne = 0x3F800000; // 1.0f

// A type description; name and semantic are offsets into block U (0: none).
struct EffectType
{
    uint32_t type = 0;
    uint32_t typeClass = 0;
    uint32_t name = 0;
    uint32_t semantic = 0;
    uint32_t elements = 0;
    uint32_t rows = 1;    // numeric classes; for a vector: its columns first
    uint32_t columns = 1; // (the format writes vectors as columns, rows)
    std::vector<EffectType> members;

    static EffectType Float(uint32_t name = 0, uint32_t elements = 0);
    static EffectType Float4(uint32_t name = 0, uint32_t elements = 0);
    static EffectType Object(uint32_t type, uint32_t name = 0, uint32_t elements = 0);
    static EffectType Struct(std::vector<EffectType> members, uint32_t name = 0,
                             uint32_t elements = 0);
};

// Offsets into block U of a value's type and data.
struct EffectAnnotation
{
    uint32_t type = 0;
    uint32_t value = 0;
};

struct EffectState
{
    uint32_t operation = 0;
    uint32_t index = 0;
    uint32_t type = 0;
    uint32_t value = 0;
};

struct EffectPass
{
    uint32_t name = 0;
    std::vector<EffectAnnotation> annotations;
    std::vector<EffectState> states;
};

struct EffectResource
{
    uint32_t technique = 0;
    uint32_t index = 0;
    uint32_t element = 0xFFFFFFFF;
    uint32_t state = 0;
    uint32_t usage = 0;
    std::vector<uint8_t> data; // written unpadded in size, padded to 4
};

class CEffectFileWriter
{
public:
    CEffectFileWriter();

    // Block U: each returns the item's offset from block U's start.
    uint32_t String(const std::string& text);
    uint32_t Type(const EffectType& type);
    uint32_t Words(const std::vector<uint32_t>& words);
    // A sampler value: the state count, then the records.
    uint32_t SamplerValue(const std::vector<EffectState>& states);

    // Block S, in file order.
    void Parameter(uint32_t type, uint32_t value,
                   const std::vector<EffectAnnotation>& annotations = {}, uint32_t flags = 0);
    void Technique(uint32_t name, const std::vector<EffectPass>& passes,
                   const std::vector<EffectAnnotation>& annotations = {});
    // A fresh object id (1, 2, ...; 0 is the scratch id).
    uint32_t NewObject();
    void ObjectEntry(uint32_t id, const std::vector<uint8_t>& data);
    void Resource(const EffectResource& resource);

    std::vector<uint8_t> Bytes() const;

private:
    std::vector<uint32_t> u;
    std::vector<uint32_t> parameters; // the records of block S, in order
    std::vector<uint32_t> techniques;
    std::vector<uint32_t> objects;
    std::vector<uint32_t> resources;
    uint32_t parameterCount = 0, techniqueCount = 0, passCount = 0, objectCount = 1;
    uint32_t objectEntries = 0, resourceCount = 0;
};

// Bytes of the words, little-endian.
std::vector<uint8_t> WordBytes(const std::vector<uint32_t>& words);

// A constant table's type (D3DXSHADER_TYPEINFO) and constant.
struct ShaderConstantType
{
    uint16_t typeClass = 1; // vector
    uint16_t type = 3;      // float
    uint16_t rows = 1;
    uint16_t columns = 4;
    uint16_t elements = 1;
    std::vector<std::pair<std::string, ShaderConstantType>> members;
};

struct ShaderConstant
{
    std::string name;
    uint16_t registerSet = 2; // float4
    uint16_t registerIndex = 0;
    uint16_t registerCount = 1;
    ShaderConstantType type;
    std::vector<uint32_t> defaultValue; // none when empty
};

// Shader code: the version token, a 'CTAB' comment holding the constants,
// the instructions, the end token. The table (offsets from its start, which
// is byte 12 of the code) holds: the 28-byte header (creator "writer",
// target 0); the constants' 20-byte records; per constant its type tree,
// depth first (a type's 16 bytes, then for a structure its members' 8-byte
// records, then each member's type tree); the strings ("writer", then each
// constant's name and its members' names, depth first), each padded to 4;
// the default values, in constant order.
std::vector<uint32_t> ShaderWithConstantTable(uint32_t version,
                                              const std::vector<ShaderConstant>& constants,
                                              const std::vector<uint32_t>& instructions);
