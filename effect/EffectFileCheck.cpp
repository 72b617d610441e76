#include "effect/EffectFileCheck.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace EffectFormat;

namespace
{
constexpr size_t kHeaderSize = 8;
// Entries of the state table; an operation at or above it names no state.
constexpr uint32_t kStateOperations = 179;
// Structures inside structures; real effects nest a few levels at most.
constexpr int kMaxNesting = 8;
constexpr size_t kStateRecordSize = 16;

constexpr uint32_t kVersionVertex = kVertexShaderVersionTag >> 16;
constexpr uint32_t kVersionPixel = kPixelShaderVersionTag >> 16;
constexpr uint32_t kConstantTableHeaderSize = 28;
constexpr uint32_t kConstantInfoSize = 20;
constexpr uint32_t kConstantTypeSize = 16;

void SetFault(char* fault, size_t faultSize, const char* text, size_t at)
{
    if (fault && faultSize > 0)
        std::snprintf(fault, faultSize, "%s (at byte %lu)", text, static_cast<unsigned long>(at));
}

uint32_t ReadWord(const uint8_t* at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

bool IsNumericClass(uint32_t typeClass)
{
    return typeClass <= kClassMatrixColumns;
}

bool IsSamplerType(uint32_t type)
{
    return type >= kTypeSampler && type <= kTypeSamplerCube;
}

class CEffectReader
{
public:
    CEffectReader(const uint8_t* bytes, size_t size, char* fault, size_t faultSize,
                  IEffectFileVisitor* visitor)
        : file(bytes), fileSize(size), fault(fault), faultSize(faultSize), visitor(visitor)
    {
    }

    bool Check();

private:
    bool Fail(const char* text, size_t at)
    {
        SetFault(fault, faultSize, text, at);
        return false;
    }

    // Block S is read in order through the cursor.
    bool Next(uint32_t& value, const char* what)
    {
        if (cursor > fileSize || fileSize - cursor < 4)
            return Fail(what, cursor);
        value = ReadWord(file + cursor);
        cursor += 4;
        return true;
    }
    // Room for count records of recordSize bytes in what is left of the file.
    bool CountFits(uint32_t count, size_t recordSize, const char* what)
    {
        if (count > (fileSize - cursor) / recordSize)
            return Fail(what, cursor - 4);
        return true;
    }
    bool Skip(uint32_t length, const char* what)
    {
        const size_t padded = (static_cast<size_t>(length) + 3) & ~static_cast<size_t>(3);
        if (padded > fileSize - cursor)
            return Fail(what, cursor);
        cursor += padded;
        return true;
    }

    // Block U is read at random offsets, counted from its start.
    bool InU(uint32_t offset, size_t length) const
    {
        return offset <= uSize && length <= uSize - offset;
    }
    bool UWord(uint32_t offset, uint32_t& value, const char* what)
    {
        if (!InU(offset, 4))
            return Fail(what, cursor);
        value = ReadWord(file + kHeaderSize + offset);
        return true;
    }
    bool String(uint32_t offset, const char*& text);
    bool Type(uint32_t offset, int depth, EffectTypeInfo& info, uint32_t& length);
    bool Value(uint32_t typeOffset, uint32_t valueOffset, int depth, uint32_t& length,
               uint32_t& samplerStates);
    bool SamplerStates(uint32_t offset, uint32_t& length, uint32_t& states);
    bool State(size_t at, bool inSampler);
    bool ObjectId(uint32_t id, uint32_t type, size_t at);
    bool Annotations(uint32_t count);
    bool Parameter();
    bool Technique(uint32_t technique);
    bool ObjectEntry();
    bool Resource();

    const uint8_t* file;
    size_t fileSize;
    char* fault;
    size_t faultSize;
    IEffectFileVisitor* visitor;

    size_t uSize = 0;
    size_t cursor = 0;
    uint32_t objectCount = 0;
    // Per object id, the type of the value that names it (0: none yet).
    std::vector<uint32_t> objectTypes;
    // Per parameter: its elements and the most sampler states of any element.
    std::vector<uint32_t> parameterElements;
    std::vector<uint32_t> parameterSamplerStates;
    // Per technique, the state count of each pass.
    std::vector<std::vector<uint32_t>> passStates;
};

// The platform reads a string at every name offset, 0 included (block U's
// first word, 0, is the empty name): the length word must be inside block U,
// and a string of some length must end in its NUL inside it.
bool CEffectReader::String(uint32_t offset, const char*& text)
{
    uint32_t length = 0;
    if (!UWord(offset, length, "a string offset outside block U"))
        return false;
    text = "";
    if (length == 0)
        return true;
    if (!InU(offset + 4, length))
        return Fail("a string whose length runs past block U", kHeaderSize + offset);
    const char* first = reinterpret_cast<const char*>(file + kHeaderSize + offset + 4);
    if (first[length - 1] != '\0')
        return Fail("a string that does not end in a NUL", kHeaderSize + offset);
    text = first;
    return true;
}

bool CEffectReader::Type(uint32_t offset, int depth, EffectTypeInfo& info, uint32_t& length)
{
    if (depth > kMaxNesting)
        return Fail("structures nested too deeply", kHeaderSize + offset);
    uint32_t nameOffset = 0, semanticOffset = 0;
    if (!UWord(offset, info.type, "a type description outside block U") ||
        !UWord(offset + 4, info.typeClass, "a type description outside block U") ||
        !UWord(offset + 8, nameOffset, "a type description outside block U") ||
        !UWord(offset + 12, semanticOffset, "a type description outside block U") ||
        !UWord(offset + 16, info.elements, "a type description outside block U"))
        return false;
    if (!String(nameOffset, info.name) || !String(semanticOffset, info.semantic))
        return false;
    if (info.elements > uSize)
        return Fail("an array longer than block U could hold", kHeaderSize + offset);
    length = 20;
    if (IsNumericClass(info.typeClass))
    {
        if (!UWord(offset + 20, info.rows, "a type description outside block U") ||
            !UWord(offset + 24, info.columns, "a type description outside block U"))
            return false;
        if (info.rows < 1 || info.rows > 4 || info.columns < 1 || info.columns > 4 ||
            info.type > kTypeFloat)
            return Fail("a numeric type of a bad size or kind", kHeaderSize + offset);
        length += 8;
    }
    else if (info.typeClass == kClassObject)
    {
        if (info.type < kTypeString || info.type > kTypeVertexFragment)
            return Fail("an object type the format does not know", kHeaderSize + offset);
    }
    else if (info.typeClass == kClassStruct)
    {
        if (!UWord(offset + 20, info.members, "a type description outside block U"))
            return false;
        if (info.members > uSize / 20)
            return Fail("a structure with more members than block U could hold",
                        kHeaderSize + offset);
        length += 4;
        for (uint32_t m = 0; m < info.members; ++m)
        {
            EffectTypeInfo member;
            uint32_t memberLength = 0;
            if (!InU(offset + length, 20))
                return Fail("a structure member outside block U", kHeaderSize + offset);
            if (!Type(offset + length, depth + 1, member, memberLength))
                return false;
            length += memberLength;
        }
    }
    else
    {
        return Fail("a parameter class the format does not know", kHeaderSize + offset);
    }
    return true;
}

bool CEffectReader::ObjectId(uint32_t id, uint32_t type, size_t at)
{
    if (id >= objectCount)
        return Fail("an object id outside the object count", at);
    if (id != 0)
        objectTypes[id] = type;
    return true;
}

bool CEffectReader::SamplerStates(uint32_t offset, uint32_t& length, uint32_t& states)
{
    if (!UWord(offset, states, "a sampler value outside block U"))
        return false;
    if (!InU(offset + 4, 0) || states > (uSize - offset - 4) / kStateRecordSize)
        return Fail("sampler states running past block U", kHeaderSize + offset);
    for (uint32_t s = 0; s < states; ++s)
    {
        if (!State(kHeaderSize + offset + 4 + s * kStateRecordSize, true))
            return false;
    }
    length = 4 + states * static_cast<uint32_t>(kStateRecordSize);
    return true;
}

bool CEffectReader::Value(uint32_t typeOffset, uint32_t valueOffset, int depth, uint32_t& length,
                          uint32_t& samplerStates)
{
    EffectTypeInfo info;
    uint32_t typeLength = 0;
    if (!Type(typeOffset, depth, info, typeLength))
        return false;
    const uint32_t count = info.elements ? info.elements : 1;
    length = 0;
    samplerStates = 0;
    if (IsNumericClass(info.typeClass))
    {
        const uint64_t bytes = 4ull * info.rows * info.columns * count;
        if (bytes > uSize || !InU(valueOffset, static_cast<size_t>(bytes)))
            return Fail("a value running past block U", kHeaderSize + valueOffset);
        length = static_cast<uint32_t>(bytes);
        return true;
    }
    if (info.typeClass == kClassObject && IsSamplerType(info.type))
    {
        for (uint32_t e = 0; e < count; ++e)
        {
            uint32_t elementLength = 0, states = 0;
            if (!SamplerStates(valueOffset + length, elementLength, states))
                return false;
            length += elementLength;
            if (states > samplerStates)
                samplerStates = states;
        }
        return true;
    }
    if (info.typeClass == kClassObject)
    {
        if (!InU(valueOffset, 4ull * count))
            return Fail("object ids running past block U", kHeaderSize + valueOffset);
        for (uint32_t e = 0; e < count; ++e)
        {
            const size_t at = kHeaderSize + valueOffset + 4 * e;
            if (!ObjectId(ReadWord(file + at), info.type, at))
                return false;
        }
        length = 4 * count;
        return true;
    }
    // A structure: each element holds every member's value in turn.
    for (uint32_t e = 0; e < count; ++e)
    {
        uint32_t memberOffset = typeOffset + 24;
        for (uint32_t m = 0; m < info.members; ++m)
        {
            EffectTypeInfo member;
            uint32_t memberTypeLength = 0, memberLength = 0, ignored = 0;
            if (!Type(memberOffset, depth + 1, member, memberTypeLength) ||
                !Value(memberOffset, valueOffset + length, depth + 1, memberLength, ignored))
                return false;
            memberOffset += memberTypeLength;
            length += memberLength;
            if (length > uSize)
                return Fail("a value running past block U", kHeaderSize + valueOffset);
        }
    }
    return true;
}

// A state record at byte at of the file: in block S for a pass, in block U
// for a sampler_state.
bool CEffectReader::State(size_t at, bool inSampler)
{
    if (at > fileSize || fileSize - at < kStateRecordSize)
        return Fail("a state record beyond the end of the file", at);
    EffectStateInfo state;
    state.operation = ReadWord(file + at);
    state.index = ReadWord(file + at + 4);
    const uint32_t typeOffset = ReadWord(file + at + 8);
    const uint32_t valueOffset = ReadWord(file + at + 12);
    state.inSampler = inSampler;
    if (state.operation >= kStateOperations)
        return Fail("a state operation beyond the state table", at);
    uint32_t typeLength = 0, valueLength = 0, samplerStates = 0;
    if (!Type(typeOffset, 0, state.type, typeLength) ||
        !Value(typeOffset, valueOffset, 0, valueLength, samplerStates))
        return false;
    // A state holds one value; the platform reads an array type there as a
    // single value and goes astray.
    if (state.type.elements != 0 || state.type.typeClass == kClassStruct)
        return Fail("a state whose type is an array or a structure", at);
    if (visitor)
        visitor->OnState(state);
    return true;
}

bool CEffectReader::Annotations(uint32_t count)
{
    if (!CountFits(count, 8, "an annotation count larger than the file holds"))
        return false;
    for (uint32_t a = 0; a < count; ++a)
    {
        uint32_t typeOffset = 0, valueOffset = 0, length = 0, states = 0;
        if (!Next(typeOffset, "an annotation beyond the end of the file") ||
            !Next(valueOffset, "an annotation beyond the end of the file") ||
            !Value(typeOffset, valueOffset, 0, length, states))
            return false;
    }
    return true;
}

bool CEffectReader::Parameter()
{
    uint32_t typeOffset = 0, valueOffset = 0, flags = 0, annotations = 0;
    if (!Next(typeOffset, "a parameter beyond the end of the file") ||
        !Next(valueOffset, "a parameter beyond the end of the file") ||
        !Next(flags, "a parameter beyond the end of the file") ||
        !Next(annotations, "a parameter beyond the end of the file"))
        return false;
    EffectTypeInfo info;
    uint32_t typeLength = 0, valueLength = 0, samplerStates = 0;
    if (!Type(typeOffset, 0, info, typeLength) ||
        !Value(typeOffset, valueOffset, 0, valueLength, samplerStates) || !Annotations(annotations))
        return false;
    // The platform looks parameters up by comparing their names.
    if (!*info.name)
        return Fail("a parameter without a name", cursor - 16);
    parameterElements.push_back(info.elements);
    parameterSamplerStates.push_back(samplerStates);
    if (visitor)
        visitor->OnParameter(info, flags, annotations, samplerStates);
    return true;
}

bool CEffectReader::Technique(uint32_t technique)
{
    uint32_t nameOffset = 0, annotations = 0, passes = 0;
    const char* name = "";
    if (!Next(nameOffset, "a technique beyond the end of the file") ||
        !Next(annotations, "a technique beyond the end of the file") ||
        !Next(passes, "a technique beyond the end of the file"))
        return false;
    if (!String(nameOffset, name))
        return false;
    if (!*name)
        return Fail("a technique without a name", cursor - 12);
    if (!Annotations(annotations) ||
        !CountFits(passes, 12, "a pass count larger than the file holds"))
        return false;
    if (visitor)
        visitor->OnTechnique(name, annotations, passes);
    for (uint32_t p = 0; p < passes; ++p)
    {
        uint32_t passName = 0, passAnnotations = 0, states = 0;
        const char* text = "";
        if (!Next(passName, "a pass beyond the end of the file") ||
            !Next(passAnnotations, "a pass beyond the end of the file") ||
            !Next(states, "a pass beyond the end of the file"))
            return false;
        if (!String(passName, text))
            return false;
        if (!*text)
            return Fail("a pass without a name", cursor - 12);
        if (!Annotations(passAnnotations) ||
            !CountFits(states, kStateRecordSize, "a state count larger than the file holds"))
            return false;
        passStates[technique].push_back(states);
        if (visitor)
            visitor->OnPass(text, passAnnotations, states);
        for (uint32_t s = 0; s < states; ++s)
        {
            if (!State(cursor, false))
                return false;
            cursor += kStateRecordSize;
        }
    }
    return true;
}

bool CEffectReader::ObjectEntry()
{
    const size_t at = cursor;
    uint32_t id = 0, size = 0;
    if (!Next(id, "an object entry beyond the end of the file") ||
        !Next(size, "an object entry beyond the end of the file"))
        return false;
    if (id >= objectCount)
        return Fail("an object entry outside the object count", at);
    const uint8_t* data = file + cursor;
    if (!Skip(size, "object data running past the end of the file"))
        return false;
    const uint32_t type = objectTypes[id];
    if (type == kTypeString && (size == 0 || data[size - 1] != '\0'))
        return Fail("a string object that does not end in a NUL", at);
    if ((type == kTypeVertexShader || type == kTypePixelShader) && size != 0 &&
        !CheckShaderCode(data, size, fault, faultSize))
        return false;
    if (visitor)
        visitor->OnObjectEntry(id, size);
    return true;
}

bool CEffectReader::Resource()
{
    const size_t at = cursor;
    EffectResourceInfo resource;
    if (!Next(resource.technique, "a resource beyond the end of the file") ||
        !Next(resource.index, "a resource beyond the end of the file") ||
        !Next(resource.element, "a resource beyond the end of the file") ||
        !Next(resource.state, "a resource beyond the end of the file") ||
        !Next(resource.usage, "a resource beyond the end of the file") ||
        !Next(resource.size, "a resource beyond the end of the file"))
        return false;
    if (resource.technique == kNone)
    {
        if (resource.index >= parameterSamplerStates.size() ||
            resource.state >= parameterSamplerStates[resource.index])
            return Fail("a sampler resource naming no sampler state", at);
        // A sampler array's states are reached through one of its elements,
        // a single sampler's directly; the platform takes either for given.
        const uint32_t elements = parameterElements[resource.index];
        if (elements ? resource.element >= elements : resource.element != kNone)
            return Fail("a sampler resource naming no array element", at);
    }
    else if (resource.technique >= passStates.size() ||
             resource.index >= passStates[resource.technique].size() ||
             resource.state >= passStates[resource.technique][resource.index])
    {
        return Fail("a pass resource naming no pass state", at);
    }
    resource.data = file + cursor;
    if (!Skip(resource.size, "resource data running past the end of the file"))
        return false;
    if (resource.usage == kUsageParameterName)
    {
        if (resource.size == 0 || resource.data[resource.size - 1] != '\0')
            return Fail("a parameter name resource that does not end in a NUL", at);
    }
    else if (resource.usage == kUsageShader)
    {
        if (!CheckShaderCode(resource.data, resource.size, fault, faultSize))
            return false;
    }
    else if (resource.usage != kUsageArraySelector)
    {
        return Fail("a resource of an unknown usage", at);
    }
    if (visitor)
        visitor->OnResource(resource);
    return true;
}

bool CEffectReader::Check()
{
    if (fileSize < kHeaderSize)
        return Fail("shorter than the 8-byte header", 0);
    if (ReadWord(file) != kTag)
        return Fail("no compiled effect tag 0xFEFF0901", 0);
    uSize = ReadWord(file + 4);
    if (uSize % 4 != 0 || uSize > fileSize - kHeaderSize)
        return Fail("block U larger than the file", 4);

    cursor = kHeaderSize + uSize;
    uint32_t parameters = 0, techniques = 0, ignored = 0;
    if (!Next(parameters, "no parameter count after block U") ||
        !Next(techniques, "no technique count after block U") ||
        !Next(ignored, "no pass count after block U") ||
        !Next(objectCount, "no object count after block U"))
        return false;
    // Every object is named by a word of the file.
    if (objectCount > fileSize / 4 + 1)
        return Fail("an object count larger than the file could use", cursor - 4);
    objectTypes.assign(objectCount, 0);
    if (!CountFits(parameters, 16, "a parameter count larger than the file holds") ||
        !CountFits(techniques, 12, "a technique count larger than the file holds"))
        return false;
    for (uint32_t p = 0; p < parameters; ++p)
    {
        if (!Parameter())
            return false;
    }
    passStates.resize(techniques);
    for (uint32_t t = 0; t < techniques; ++t)
    {
        if (!Technique(t))
            return false;
    }
    uint32_t objects = 0, resources = 0;
    if (!Next(objects, "no object entry count") || !Next(resources, "no resource count") ||
        !CountFits(objects, 8, "an object entry count larger than the file holds") ||
        !CountFits(resources, 24, "a resource count larger than the file holds"))
        return false;
    for (uint32_t o = 0; o < objects; ++o)
    {
        if (!ObjectEntry())
            return false;
    }
    for (uint32_t r = 0; r < resources; ++r)
    {
        if (!Resource())
            return false;
    }
    if (visitor)
        visitor->OnTrailingBytes(fileSize - cursor);
    return true;
}

bool CheckConstantTable(const uint8_t* table, size_t size, char* fault, size_t faultSize, size_t at)
{
    auto fail = [&](const char* text)
    {
        SetFault(fault, faultSize, text, at);
        return false;
    };
    auto inTable = [&](uint32_t offset, size_t length)
    { return offset <= size && length <= size - offset; };
    auto isString = [&](uint32_t offset)
    { return inTable(offset, 1) && std::memchr(table + offset, '\0', size - offset) != nullptr; };
    if (size < kConstantTableHeaderSize || ReadWord(table) != kConstantTableHeaderSize)
        return fail("a shader constant table without its header");
    const uint32_t creator = ReadWord(table + 4);
    const uint32_t count = ReadWord(table + 12);
    const uint32_t infoOffset = ReadWord(table + 16);
    const uint32_t target = ReadWord(table + 24);
    if ((creator && !isString(creator)) || (target && !isString(target)))
        return fail("a shader constant table string outside the table");
    if (count > size / kConstantInfoSize || !inTable(infoOffset, count * kConstantInfoSize))
        return fail("shader constants outside their table");
    for (uint32_t c = 0; c < count; ++c)
    {
        const uint8_t* info = table + infoOffset + c * kConstantInfoSize;
        const uint32_t name = ReadWord(info);
        const uint32_t typeInfo = ReadWord(info + 12);
        const uint32_t defaultValue = ReadWord(info + 16);
        if (!isString(name) || !inTable(typeInfo, kConstantTypeSize) ||
            (defaultValue && !inTable(defaultValue, 4)))
            return fail("a shader constant naming a place outside its table");
        // Structure members point back into the table as well.
        const uint16_t members = static_cast<uint16_t>(ReadWord(table + typeInfo + 8) >> 16);
        const uint32_t memberInfo = ReadWord(table + typeInfo + 12);
        if (members && !inTable(memberInfo, members * 8ull))
            return fail("shader constant members outside their table");
    }
    return true;
}

struct ShaderModel
{
    bool pixel;
    uint32_t major;
    uint32_t minor;
};

constexpr uint32_t kOpcodeDcl = 31;
constexpr uint32_t kOpcodeDefB = 47;
constexpr uint32_t kOpcodeDefI = 48;
constexpr uint32_t kOpcodeTexCoord = 64;
constexpr uint32_t kOpcodeTex = 66;
constexpr uint32_t kOpcodeDef = 81;
constexpr uint32_t kOpcodeSinCos = 37;
constexpr uint32_t kOpcodeLast = 96; // breakp
constexpr uint32_t kOpcodePhase = 0xFFFD;
constexpr uint32_t kNoSuchOpcode = 0xFF;

// Parameter tokens of each opcode below kOpcodeLast + 1, as models 1.x give
// them (their instruction tokens carry no length); kNoSuchOpcode marks a gap.
const uint8_t kParameterCounts[kOpcodeLast + 1] = {
    0,    2,    3,    3,    4,    3,    2,    2,    3,    3,    3,    3,    3,    3,    2,
    2, // nop .. log
    2,    3,    4,    2,    3,    3,    3,    3,    3,    1,    2,    2,    0,    0,    1,
    2, // lit .. dcl
    3,    3,    4,    2,    2,    4,    1,    0,    1,    2,    0,    0,    0,    2,    2,
    2, // pow .. defb
    5,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, // defi, gap
    1,    1,    1,    2,    2,    2,    2,    2,    2,    2,    2,    0xFF, 3,    2,    2,
    2, // texcoord .. logp
    4,    5,    2,    2,    2,    2,    2,    1,    4,    3,    4,    2,    2,    5,    3,
    3,  // cnd .. texldl
    1}; // breakp

// How many registers of each register type a model has; 0: none of that type.
uint32_t RegisterLimit(uint32_t type, const ShaderModel& model)
{
    switch (type)
    {
    case 0: // temporary
        return 32;
    case 1: // input
        return 16;
    case 2: // float constant
        if (!model.pixel)
            return 256;
        return model.major >= 3 ? 224 : model.major == 2 ? 32 : 8;
    case 3: // address (vertex) or texture (pixel)
        return model.pixel ? 16 : 1;
    case 4: // rasteriser output
        return 3;
    case 5: // attribute output
        return 2;
    case 6: // texture coordinate output, or output
        return 12;
    case 7:  // integer constant
    case 14: // boolean constant
    case 10: // sampler
    case 16: // half-precision temporary
        return 16;
    case 8: // colour output
        return 4;
    case 9:  // depth output
    case 15: // loop counter
    case 19: // predicate
        return 1;
    case 11: // float constants 2048 to 8191
    case 12:
    case 13:
    case 18: // label
        return 2048;
    case 17: // position and face of a pixel
        return 2;
    default:
        return 0;
    }
}

bool CheckRegister(uint32_t token, const ShaderModel& model, char* fault, size_t faultSize,
                   size_t at)
{
    if (!(token & 0x80000000u))
        return SetFault(fault, faultSize, "a shader parameter without its marker bit", at), false;
    const uint32_t type = ((token >> 28) & 0x7) | ((token >> 8) & 0x18);
    const uint32_t number = token & 0x7FF;
    if (number >= RegisterLimit(type, model))
        return SetFault(fault, faultSize, "a shader register beyond what its model has", at), false;
    return true;
}

// The instructions after the version token: each comment inside the code (a
// constant table well formed), each instruction of a known opcode with its
// parameters inside the code and registers its model has, and the end token
// last of all.
bool CheckInstructions(const uint8_t* code, size_t size, const ShaderModel& model, char* fault,
                       size_t faultSize)
{
    const size_t end = size - 4;
    size_t at = 4;
    while (at < end)
    {
        const uint32_t token = ReadWord(code + at);
        const uint32_t opcode = token & 0xFFFF;
        if (opcode == kCommentOpcode)
        {
            const size_t words = (token >> 16) & 0x7FFF;
            if (words > (end - at - 4) / 4)
                return SetFault(fault, faultSize, "a shader comment running past the code", at),
                       false;
            if (words >= 1 && ReadWord(code + at + 4) == kConstantTableTag &&
                !CheckConstantTable(code + at + 8, (words - 1) * 4, fault, faultSize, at))
                return false;
            at += 4 + words * 4;
            continue;
        }
        if (token & 0x80000000u)
            return SetFault(fault, faultSize, "a shader parameter where an instruction belongs",
                            at),
                   false;
        if (opcode == kOpcodePhase)
        {
            at += 4;
            continue;
        }
        if (opcode > kOpcodeLast || kParameterCounts[opcode] == kNoSuchOpcode)
            return SetFault(fault, faultSize, "a shader instruction of an unknown opcode", at),
                   false;
        size_t parameters = kParameterCounts[opcode];
        if (model.major >= 2)
        {
            // From model 2 on, the instruction token says how many follow.
            parameters = (token >> 24) & 0xF;
        }
        else if (model.pixel && model.minor >= 4 &&
                 (opcode == kOpcodeTex || opcode == kOpcodeTexCoord))
        {
            parameters = 2;
        }
        if (parameters > (end - at - 4) / 4)
            return SetFault(fault, faultSize, "a shader instruction running past the code", at),
                   false;
        // Which parameter tokens name registers: def and its kin carry
        // values after their register, dcl a usage before it.
        size_t first = 0, last = parameters;
        if (opcode == kOpcodeDef || opcode == kOpcodeDefI || opcode == kOpcodeDefB)
            last = parameters > 0 ? 1 : 0;
        else if (opcode == kOpcodeDcl)
            first = 1;
        for (size_t p = first; p < last; ++p)
        {
            if (!CheckRegister(ReadWord(code + at + 4 + 4 * p), model, fault, faultSize,
                               at + 4 + 4 * p))
                return false;
        }
        // Models 1.x count their parameters; a token left over means the
        // count above does not fit this instruction.
        if (model.major < 2 && opcode != kOpcodeSinCos)
        {
            const size_t next = at + 4 + 4 * parameters;
            if (next < end && (ReadWord(code + next) & 0x80000000u) &&
                (ReadWord(code + next) & 0xFFFF) != kCommentOpcode)
                return SetFault(fault, faultSize, "a shader instruction with parameters to spare",
                                next),
                       false;
        }
        at += 4 + 4 * parameters;
    }
    if (at != end)
        return SetFault(fault, faultSize, "shader code whose last instruction covers its end", end),
               false;
    return true;
}
} // namespace

bool CheckShaderCode(const uint8_t* code, size_t size, char* fault, size_t faultSize)
{
    if (size < 8 || size % 4 != 0)
        return SetFault(fault, faultSize, "shader code of a bad size", 0), false;
    const uint32_t versionToken = ReadWord(code);
    const uint32_t version = versionToken >> 16;
    if (version != kVersionVertex && version != kVersionPixel)
        return SetFault(fault, faultSize, "shader code without a version token", 0), false;
    if (ReadWord(code + size - 4) != kEndToken)
        return SetFault(fault, faultSize, "shader code without its end token", size - 4), false;
    const ShaderModel model = {version == kVersionPixel, (versionToken >> 8) & 0xFF,
                               versionToken & 0xFF};
    if (model.major < 1 || model.major > 3)
        return SetFault(fault, faultSize, "shader code of a model other than 1 to 3", 0), false;
    return CheckInstructions(code, size, model, fault, faultSize);
}

bool CheckEffectFile(const void* data, size_t size, char* fault, size_t faultSize,
                     IEffectFileVisitor* visitor)
{
    if (fault && faultSize > 0)
        fault[0] = '\0';
    if (!data)
    {
        SetFault(fault, faultSize, "no data", 0);
        return false;
    }
    CEffectReader reader(static_cast<const uint8_t*>(data), size, fault, faultSize, visitor);
    return reader.Check();
}
