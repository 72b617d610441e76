/*
 * Turns an effect model into the bytes of a compiled effect in one walk over its parameters and
 * then its techniques. Each helper appends an item to block U and returns the offset where it
 * starts, and the records that go into block S are built from those offsets. Object ids, string
 * texts and resources gather in members of the layout along the way. Block S is put together last,
 * because its header and lists need totals that are final only after the whole walk.
 */
#include "tools/fxpack/FxWriter.h"

#include "effect/EffectFormat.h"

#include <cstring>
#include <string>

namespace
{
using namespace EffectFormat;

// A little-endian word stream; every item it takes is padded to 4 bytes.
class CWordBlock
{
public:
    uint32_t Offset() const { return static_cast<uint32_t>(bytes.size()); }
    void Word(uint32_t value)
    {
        // Lowest byte first whatever the host's own order: 0x01020304 goes out as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    // Since each append leaves the block at a multiple of 4, Offset() gives an aligned position
    // for the next item. The padding is not recorded here, so a caller whose item varies in size
    // writes the true size as a word beforehand.
    void Data(const void* data, size_t size)
    {
        const uint8_t* first = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), first, first + size);
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    const std::vector<uint8_t>& Bytes() const { return bytes; }

private:
    std::vector<uint8_t> bytes;
};

// Four words in the order they are written for a state, both in a sampler's value and in a pass.
// The two offsets point into block U.
struct StateRecord
{
    uint32_t operation, index, typeOffset, valueOffset;
};

// Data for one state, addressed by where that state stands. With a technique number, index is the
// pass within it; with kNone, index is the parameter whose sampler_state holds the state. The size
// of data is the unpadded one.
struct Resource
{
    uint32_t technique, index, stateIndex, usage;
    std::vector<uint8_t> data;
};

struct AnnotationRecord
{
    uint32_t typeOffset, valueOffset;
};

struct StringObject
{
    uint32_t id;
    std::string text;
};

// Holds a reference to the source, which must outlive the layout. The members only ever grow, so
// one instance serves a single Write().
class CEffectLayout
{
public:
    explicit CEffectLayout(const EffectSource& source) : effect(source) {}
    std::vector<uint8_t> Write();

private:
    uint32_t AddString(const std::string& text);
    uint32_t AddNumericType(ParameterKind kind, uint32_t name, uint32_t semantic);
    uint32_t AddIntType();
    uint32_t AddObjectType(uint32_t type, uint32_t name, uint32_t semantic);
    uint32_t AddParameterType(const ParameterDecl& parameter, uint32_t name, uint32_t semantic);
    uint32_t AddZeros(unsigned words);
    uint32_t AddWords(const std::vector<uint32_t>& words);
    StateRecord AddState(const StateDecl& state, uint32_t technique, uint32_t index,
                         uint32_t stateIndex);
    void AddNameResource(const std::string& name, uint32_t technique, uint32_t index,
                         uint32_t stateIndex);
    std::vector<AnnotationRecord> AddAnnotations(const std::vector<AnnotationDecl>& annotations);

    const EffectSource& effect;
    CWordBlock unstructured; // block U
    std::vector<Resource> resources;
    std::vector<StringObject> strings; // the objects of string annotations
    // Taken and then incremented wherever an object is made, so at the end it is one more than the
    // highest id in use.
    uint32_t nextObjectId = 1;         // id 0 is the reader's scratch object
};

// The returned offset is that of the length word, and the length counts the closing zero. "World"
// gives the word 6, then 6 bytes padded to 8, 12 bytes in all.
uint32_t CEffectLayout::AddString(const std::string& text)
{
    uint32_t offset = unstructured.Offset();
    unstructured.Word(static_cast<uint32_t>(text.size() + 1));
    unstructured.Data(text.c_str(), text.size() + 1);
    return offset;
}

// Seven words: type, class, name, semantic, element count and two dimensions. name and semantic
// are offsets of strings already in block U, or 0 for none. The default branches serve Float4x4,
// as the callers send textures and samplers elsewhere.
uint32_t CEffectLayout::AddNumericType(ParameterKind kind, uint32_t name, uint32_t semantic)
{
    uint32_t offset = unstructured.Offset();
    unstructured.Word(kTypeFloat);
    switch (kind)
    {
    case ParameterKind::Float:
        unstructured.Word(kClassScalar);
        break;
    case ParameterKind::Float4:
        unstructured.Word(kClassVector);
        break;
    default:
        // Rows: SetMatrix refuses a parameter of class MATRIX_COLUMNS.
        unstructured.Word(kClassMatrixRows);
        break;
    }
    unstructured.Word(name);
    unstructured.Word(semantic);
    unstructured.Word(0); // not an array
    switch (kind)
    {
    case ParameterKind::Float:
        unstructured.Word(1);
        unstructured.Word(1);
        break;
    case ParameterKind::Float4:
        unstructured.Word(4); // a vector gives columns first
        unstructured.Word(1);
        break;
    default:
        unstructured.Word(4);
        unstructured.Word(4);
        break;
    }
    return offset;
}

// A literal state: an unnamed INT scalar holding the raw word (a float
// state's word is the float's bits).
uint32_t CEffectLayout::AddIntType()
{
    uint32_t offset = unstructured.Offset();
    unstructured.Word(kTypeInt);
    unstructured.Word(kClassScalar);
    // No name, no semantic and no elements; the two ones after them are the dimensions.
    unstructured.Word(0);
    unstructured.Word(0);
    unstructured.Word(0);
    unstructured.Word(1);
    unstructured.Word(1);
    return offset;
}

// Five words, as an object type carries no dimensions where a numeric one ends with two.
uint32_t CEffectLayout::AddObjectType(uint32_t type, uint32_t name, uint32_t semantic)
{
    uint32_t offset = unstructured.Offset();
    unstructured.Word(type);
    unstructured.Word(kClassObject);
    unstructured.Word(name);
    unstructured.Word(semantic);
    unstructured.Word(0);
    return offset;
}

uint32_t CEffectLayout::AddParameterType(const ParameterDecl& parameter, uint32_t name,
                                         uint32_t semantic)
{
    switch (parameter.kind)
    {
    case ParameterKind::Texture:
        return AddObjectType(kTypeTexture, name, semantic);
    case ParameterKind::Sampler:
        return AddObjectType(kTypeSampler, name, semantic);
    default:
        return AddNumericType(parameter.kind, name, semantic);
    }
}

// Room for a value that has a type but no content of its own yet, as for a state that refers to a
// numeric parameter.
uint32_t CEffectLayout::AddZeros(unsigned words)
{
    return AddWords(std::vector<uint32_t>(words, 0));
}

uint32_t CEffectLayout::AddWords(const std::vector<uint32_t>& words)
{
    uint32_t offset = unstructured.Offset();
    for (uint32_t word : words)
        unstructured.Word(word);
    return offset;
}

// Ties a state to the parameter it refers to by name, not by offset or id. The closing zero is
// part of the data and counts in its size.
void CEffectLayout::AddNameResource(const std::string& name, uint32_t technique, uint32_t index,
                                    uint32_t stateIndex)
{
    Resource resource = {technique, index, stateIndex, kUsageParameterName, {}};
    resource.data.assign(name.begin(), name.end());
    resource.data.push_back(0);
    resources.push_back(resource);
}

// Each annotation's name, type and value in block U; a string's text is an
// object of its own.
std::vector<AnnotationRecord>
CEffectLayout::AddAnnotations(const std::vector<AnnotationDecl>& annotations)
{
    std::vector<AnnotationRecord> records;
    for (const AnnotationDecl& annotation : annotations)
    {
        // The name goes into block U before the type record starts; added later, it would land in
        // the middle of the record's words.
        const uint32_t name = AddString(annotation.name);
        AnnotationRecord record = {0, 0};
        if (annotation.type == kTypeString)
        {
            record.typeOffset = AddObjectType(kTypeString, name, 0);
            // The text's entry and the value word must carry the same id, so the id is incremented
            // only in the second use. The text itself waits in strings until block S is written.
            strings.push_back({nextObjectId, annotation.text});
            record.valueOffset = AddWords({nextObjectId++});
        }
        else
        {
            record.typeOffset = unstructured.Offset();
            unstructured.Word(annotation.type);
            unstructured.Word(annotation.typeClass);
            unstructured.Word(name);
            unstructured.Word(0);
            unstructured.Word(0);
            unstructured.Word(annotation.rows);
            unstructured.Word(annotation.columns);
            record.valueOffset = AddWords(annotation.words);
        }
        records.push_back(record);
    }
    return records;
}

// Writes the pairs alone. The caller writes their count earlier, because in a technique or pass
// another count stands between it and the pairs.
void WriteAnnotations(CWordBlock& block, const std::vector<AnnotationRecord>& records)
{
    for (const AnnotationRecord& record : records)
    {
        block.Word(record.typeOffset);
        block.Word(record.valueOffset);
    }
}

// technique is kNone for a state of the sampler_state of parameter index.
StateRecord CEffectLayout::AddState(const StateDecl& state, uint32_t technique, uint32_t index,
                                    uint32_t stateIndex)
{
    // A literal state needs nothing beyond its type and value in block U. The other two forms also
    // leave a resource, found again through technique, index and stateIndex.
    StateRecord record = {state.operation, state.index, 0, 0};
    switch (state.form)
    {
    case StateForm::Constant:
        record.typeOffset = AddIntType();
        record.valueOffset = AddWords({state.value});
        break;
    case StateForm::Reference:
    {
        // referenceIndex must already be resolved to an entry of parameters, since it is used
        // directly as an index.
        const ParameterDecl& parameter = effect.parameters[state.referenceIndex];
        if (parameter.kind == ParameterKind::Texture)
        {
            // A fresh object: the name copied into it must not overwrite the
            // texture parameter's own object.
            record.typeOffset = AddObjectType(kTypeTexture, 0, 0);
            record.valueOffset = AddWords({nextObjectId++});
        }
        else if (parameter.kind == ParameterKind::Sampler)
        {
            record.typeOffset = AddObjectType(kTypeSampler, 0, 0);
            record.valueOffset = AddZeros(1); // a sampler of no states
        }
        else
        {
            record.typeOffset = AddNumericType(parameter.kind, 0, 0);
            record.valueOffset = AddZeros(FloatCount(parameter.kind));
        }
        // Needed for all three kinds of reference: what was laid out above is unnamed, and only
        // this resource says which parameter is meant.
        AddNameResource(parameter.name, technique, index, stateIndex);
        break;
    }
    case StateForm::Shader:
    {
        // Block U gets just the type and an object id; the bytecode travels as a resource at 4
        // bytes a token, so 10 tokens make 40 bytes.
        record.typeOffset =
            AddObjectType(state.pixelShader ? kTypePixelShader : kTypeVertexShader, 0, 0);
        record.valueOffset = AddWords({nextObjectId++});
        Resource resource = {technique, index, stateIndex, kUsageShader, {}};
        resource.data.resize(state.bytecode.size() * 4);
        std::memcpy(resource.data.data(), state.bytecode.data(), resource.data.size());
        resources.push_back(resource);
        break;
    }
    }
    return record;
}

std::vector<uint8_t> CEffectLayout::Write()
{
    CWordBlock structured; // block S
    unstructured.Word(0);  // offset 0 reads as "no name"

    // Kept aside until the walk is over, because the header of block S comes before these records
    // and includes the final object id.
    struct ParameterRecord
    {
        uint32_t typeOffset, valueOffset;
        std::vector<AnnotationRecord> annotations;
    };
    std::vector<ParameterRecord> parameterRecords;
    std::vector<uint32_t> textureObjects;
    for (size_t p = 0; p < effect.parameters.size(); ++p)
    {
        const ParameterDecl& parameter = effect.parameters[p];
        uint32_t name = AddString(parameter.name);
        // An empty semantic is written as offset 0 and adds no string.
        uint32_t semantic = parameter.semantic.empty() ? 0 : AddString(parameter.semantic);
        ParameterRecord record = {AddParameterType(parameter, name, semantic), 0, {}};
        if (parameter.kind == ParameterKind::Texture)
        {
            // Only the objects of texture parameters are listed here. Those made for states that
            // refer to a texture, or for shaders, get their content from a resource instead.
            textureObjects.push_back(nextObjectId);
            record.valueOffset = AddWords({nextObjectId++});
        }
        else if (parameter.kind == ParameterKind::Sampler)
        {
            // AddState appends types and values to block U itself, so the records are collected
            // first and then written in one unbroken run after their count. Two states make a
            // value of 1 + 2 x 4 = 9 words.
            std::vector<StateRecord> states;
            for (size_t s = 0; s < parameter.states.size(); ++s)
            {
                // kNone marks the state as a sampler's, and p then names the parameter instead of
                // a pass.
                states.push_back(AddState(parameter.states[s], kNone, static_cast<uint32_t>(p),
                                          static_cast<uint32_t>(s)));
            }
            record.valueOffset = unstructured.Offset();
            unstructured.Word(static_cast<uint32_t>(states.size()));
            for (const StateRecord& state : states)
            {
                unstructured.Word(state.operation);
                unstructured.Word(state.index);
                unstructured.Word(state.typeOffset);
                unstructured.Word(state.valueOffset);
            }
        }
        else
        {
            // Copies the floats' bits, not their converted values: 1.0f becomes the word
            // 0x3F800000, written as 00 00 80 3F.
            std::vector<uint32_t> words(parameter.values.size());
            std::memcpy(words.data(), parameter.values.data(), words.size() * 4);
            record.valueOffset = AddWords(words);
        }
        record.annotations = AddAnnotations(parameter.annotations);
        parameterRecords.push_back(record);
    }

    // The header of block S wants the passes of all techniques together: techniques of 2 and 1
    // passes give 3.
    uint32_t passTotal = 0;
    for (const TechniqueDecl& technique : effect.techniques)
        passTotal += static_cast<uint32_t>(technique.passes.size());

    // Techniques are laid out into U first, then their records into S.
    CWordBlock techniqueRecords;
    for (size_t t = 0; t < effect.techniques.size(); ++t)
    {
        const TechniqueDecl& technique = effect.techniques[t];
        // The string goes into block U and only its offset into the record. Both counts follow
        // before any annotation or pass.
        techniqueRecords.Word(AddString(technique.name));
        techniqueRecords.Word(static_cast<uint32_t>(technique.annotations.size()));
        techniqueRecords.Word(static_cast<uint32_t>(technique.passes.size()));
        WriteAnnotations(techniqueRecords, AddAnnotations(technique.annotations));
        for (size_t p = 0; p < technique.passes.size(); ++p)
        {
            const PassDecl& pass = technique.passes[p];
            techniqueRecords.Word(AddString(pass.name));
            techniqueRecords.Word(static_cast<uint32_t>(pass.annotations.size()));
            techniqueRecords.Word(static_cast<uint32_t>(pass.states.size()));
            WriteAnnotations(techniqueRecords, AddAnnotations(pass.annotations));
            for (size_t s = 0; s < pass.states.size(); ++s)
            {
                // Unlike a sampler's states, these records can be written as they come, since they
                // go to a block separate from the one AddState appends to.
                StateRecord state = AddState(pass.states[s], static_cast<uint32_t>(t),
                                             static_cast<uint32_t>(p), static_cast<uint32_t>(s));
                techniqueRecords.Word(state.operation);
                techniqueRecords.Word(state.index);
                techniqueRecords.Word(state.typeOffset);
                techniqueRecords.Word(state.valueOffset);
            }
        }
    }

    structured.Word(static_cast<uint32_t>(effect.parameters.size()));
    structured.Word(static_cast<uint32_t>(effect.techniques.size()));
    structured.Word(passTotal);
    // Read only after the walk, when no more ids will be handed out. One texture parameter and one
    // shader take ids 1 and 2, so 3 is written, which also counts id 0.
    structured.Word(nextObjectId);
    for (const ParameterRecord& record : parameterRecords)
    {
        structured.Word(record.typeOffset);
        structured.Word(record.valueOffset);
        structured.Word(0); // flags: not shared
        structured.Word(static_cast<uint32_t>(record.annotations.size()));
        WriteAnnotations(structured, record.annotations);
    }
    // The block's size is already a multiple of 4, so no padding is added and the records follow
    // the parameters directly.
    structured.Data(techniqueRecords.Bytes().data(), techniqueRecords.Bytes().size());

    // Both counts come before both lists. The first must match the two loops that follow, texture
    // objects and then strings.
    structured.Word(static_cast<uint32_t>(textureObjects.size() + strings.size()));
    structured.Word(static_cast<uint32_t>(resources.size()));
    for (uint32_t id : textureObjects)
    {
        structured.Word(id);
        structured.Word(0); // no data: the program sets the texture
    }
    for (const StringObject& text : strings)
    {
        structured.Word(text.id);
        // The size without padding, closing zero included: "linear" is given as 7 and takes up 8
        // bytes.
        structured.Word(static_cast<uint32_t>(text.text.size() + 1));
        structured.Data(text.text.c_str(), text.text.size() + 1);
    }
    // In the order the states were laid out: those of samplers first, then those of passes.
    for (const Resource& resource : resources)
    {
        structured.Word(resource.technique);
        structured.Word(resource.index);
        structured.Word(kNone); // element: not an array
        structured.Word(resource.stateIndex);
        structured.Word(resource.usage);
        structured.Word(static_cast<uint32_t>(resource.data.size()));
        structured.Data(resource.data.data(), resource.data.size());
    }

    CWordBlock file;
    file.Word(kTag);
    // The size of block U tells where block S begins: 8 bytes of tag and size, plus this many. The
    // offsets stored in both blocks count from the start of block U, not of the file.
    file.Word(unstructured.Offset());
    file.Data(unstructured.Bytes().data(), unstructured.Bytes().size());
    file.Data(structured.Bytes().data(), structured.Bytes().size());
    return file.Bytes();
}
} // namespace

std::vector<uint8_t> WriteEffect(const EffectSource& effect)
{
    // A new layout for each call, so ids start again at 1 and nothing carries over from an earlier
    // effect.
    CEffectLayout layout(effect);
    return layout.Write();
}
