// The effect as the packer understands it: top-level parameters, techniques,
// passes and their states, with every name already resolved. The parser fills
// it; the assembler step adds bytecode to the shader states; the constant-table
// step moves multi-register bindings into the shaders; the writer lays it out.
// Plain C++ with no platform headers, so it can be built and tested anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ParameterKind
{
    Float,
    Float4,
    Float4x4,
    Texture,
    Sampler
};

// Floats held by a numeric parameter, 0 for the object kinds.
unsigned FloatCount(ParameterKind kind);
// Constant registers a numeric parameter fills, 0 for the object kinds.
unsigned RegisterCount(ParameterKind kind);
bool IsNumeric(ParameterKind kind);
const char* KindName(ParameterKind kind);

// A state record, in a pass or inside a sampler_state.
enum class StateForm
{
    Constant,  // a literal value
    Reference, // <name>: refers to a top-level parameter
    Shader     // asm { ... }
};

struct StateDecl
{
    int line = 0;
    unsigned operation = 0; // index into the state table of the format
    unsigned index = 0;     // register, sampler stage or 0
    StateForm form = StateForm::Constant;
    uint32_t value = 0;             // Constant: the raw word
    std::string reference;          // Reference: the parameter's name
    int referenceIndex = -1;        // Reference: index into EffectSource::parameters
    std::string shaderText;         // Shader: the assembly text
    int shaderLine = 0;             // Shader: the source line of the text's first line
    bool pixelShader = false;       // Shader: PixelShader rather than VertexShader
    std::vector<uint32_t> bytecode; // Shader: filled by the assembler step
};

// A named value attached to a parameter, technique or pass: numbers (a
// bool, int or float scalar, vector or matrix, as raw words) or a string.
// The packer's source has none; effects read back into this model may.
struct AnnotationDecl
{
    std::string name;
    uint32_t type = 3;      // D3DXPARAMETER_TYPE: BOOL, INT, FLOAT or STRING
    uint32_t typeClass = 0; // scalar, vector or matrix rows; ignored for a string
    uint32_t rows = 1;      // as the compiled format writes them (a vector's columns first)
    uint32_t columns = 1;
    std::vector<uint32_t> words; // numbers: rows x columns words
    std::string text;            // a string
};

struct ParameterDecl
{
    int line = 0;
    ParameterKind kind = ParameterKind::Float;
    std::string name;
    std::string semantic;
    std::vector<float> values;     // numeric kinds: FloatCount values, row by row
    std::vector<StateDecl> states; // Sampler: its sampler_state
    std::vector<AnnotationDecl> annotations;
};

struct PassDecl
{
    int line = 0;
    std::string name;
    std::vector<StateDecl> states;
    std::vector<AnnotationDecl> annotations;
};

struct TechniqueDecl
{
    int line = 0;
    std::string name;
    std::vector<PassDecl> passes;
    std::vector<AnnotationDecl> annotations;
};

struct EffectSource
{
    std::vector<ParameterDecl> parameters;
    std::vector<TechniqueDecl> techniques;
};

// A failure in the source, reported as "file:line: text".
struct SourceError
{
    int line = 0;
    std::string text;
};
