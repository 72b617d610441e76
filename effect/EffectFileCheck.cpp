#include "effect/EffectFileCheck.h"

#include "effect/EffectCursor.h"
#include "effect/EffectLimits.h"
#include "effect/ShaderCodeCheck.h"

#include <vector>

using namespace EffectFormat;
using namespace EffectLimits;

namespace
{
// Entries of the state table; an operation at or above it names no state.
constexpr uint32_t kStateOperations = 179;
constexpr size_t kTypeSize = 20;

bool IsNumericClass(uint32_t typeClass)
{
    return typeClass <= kClassMatrixColumns;
}

bool IsSamplerType(uint32_t type)
{
    return type >= kTypeSampler && type <= kTypeSamplerCube;
}

// One type description of block U, read once for each value that names it;
// a structure's members follow it in pre-order.
struct TypeNode
{
    EffectTypeInfo info;
    int depth = 0;
    // This node and its members' nodes.
    size_t nodes = 1;
    // A value of numbers only has a size fixed by its type and is checked in
    // one step; one holding objects or samplers is walked.
    bool numbersOnly = true;
    uint64_t valueBytes = 0;
    // Entries the platform's reader makes for it.
    uint64_t entries = 1;
    // Bytes of the description, its members' included.
    uint64_t length = kTypeSize;
};

// Per sampler element, or per pass, the type of each of its states' values.
using StateTypes = std::vector<std::vector<uint32_t>>;

class CEffectReader
{
public:
    CEffectReader(const uint8_t* bytes, size_t size, EffectCheckState& state,
                  IEffectFileVisitor* visitor)
        : state(state), file(bytes, size, 0, state), u(file), s(file), visitor(visitor)
    {
    }

    bool Check();

private:
    bool Fail(const char* text, size_t at) { return state.Fail(text, at); }
    // The byte of the input at offset of block U; an offset past block U,
    // which some field gave, names the end of the block it runs past.
    size_t UByte(uint64_t offset) const
    {
        return static_cast<size_t>(kHeaderSize + (offset < u.Size() ? offset : u.Size()));
    }

    // A word of block U, at an offset that the word at byte `from` gave.
    bool UWord(uint64_t offset, uint32_t& value, const char* what, size_t from)
    {
        if (!u.Holds(offset, 4))
            return Fail(what, from);
        return u.WordAt(offset, value, what);
    }
    bool String(uint32_t offset, const char*& text, size_t from);
    bool ParseType(uint32_t offset, int depth, size_t from, std::vector<TypeNode>& nodes);
    bool ValueType(uint32_t typeOffset, int depth, size_t from, std::vector<TypeNode>& nodes);
    bool WalkValue(const std::vector<TypeNode>& nodes, size_t node, uint64_t& at,
                   StateTypes* elementStates);
    bool Value(uint32_t typeOffset, uint32_t valueOffset, int depth, size_t from,
               EffectTypeInfo& info, StateTypes* elementStates);
    bool SamplerStates(uint64_t offset, int depth, uint32_t& states, std::vector<uint32_t>* types);
    bool State(const uint32_t record[4], size_t at, int depth, bool inSampler, uint32_t& type);
    bool ObjectId(uint32_t id, uint32_t type, size_t at);
    bool Annotations(uint32_t count, size_t countAt);
    bool Parameter();
    bool Technique(uint32_t technique);
    bool ObjectEntry();
    bool Resource();

    EffectCheckState& state;
    CEffectCursor file;
    CEffectCursor u; // block U, read at offsets
    CEffectCursor s; // block S, read in order
    IEffectFileVisitor* visitor;

    uint32_t objectCount = 0;
    // Per object id, the type of the value that names it (0: none yet).
    std::vector<uint32_t> objectTypes;
    // Per parameter: its elements and the sampler states of each element.
    std::vector<uint32_t> parameterElements;
    std::vector<StateTypes> parameterSamplerStates;
    // Per technique, the states of each pass.
    std::vector<StateTypes> passStates;
};

// The platform reads a string at every name offset, 0 included (block U's
// first word, 0, is the empty name): the length word must be inside block U,
// and a string of some length must end in its NUL inside it.
bool CEffectReader::String(uint32_t offset, const char*& text, size_t from)
{
    uint32_t length = 0;
    if (!UWord(offset, length, "a string offset outside block U", from))
        return false;
    text = "";
    if (length == 0)
        return true;
    if (!u.Holds(uint64_t(offset) + 4, length))
        return Fail("a string whose length runs past block U", UByte(offset));
    const char* first = reinterpret_cast<const char*>(u.Data(offset + 4));
    if (first[length - 1] != '\0')
        return Fail("a string that does not end in a NUL", UByte(offset));
    text = first;
    return true;
}

// Appends the type description at offset and, for a structure, its members'.
bool CEffectReader::ParseType(uint32_t offset, int depth, size_t from, std::vector<TypeNode>& nodes)
{
    if (depth > kMaxNesting)
        return Fail("structures nested too deeply", UByte(offset));
    const char* outside = "a type description outside block U";
    const size_t index = nodes.size();
    nodes.emplace_back();
    TypeNode node;
    node.depth = depth;
    EffectTypeInfo& info = node.info;
    uint32_t nameOffset = 0, semanticOffset = 0;
    if (!UWord(offset, info.type, outside, from) ||
        !UWord(uint64_t(offset) + 4, info.typeClass, outside, from) ||
        !UWord(uint64_t(offset) + 8, nameOffset, outside, from) ||
        !UWord(uint64_t(offset) + 12, semanticOffset, outside, from) ||
        !UWord(uint64_t(offset) + 16, info.elements, outside, from))
        return false;
    if (!String(nameOffset, info.name, UByte(offset) + 8) ||
        !String(semanticOffset, info.semantic, UByte(offset) + 12))
        return false;
    if (info.elements > u.Size())
        return Fail("an array longer than block U could hold", UByte(offset));
    const uint64_t count = info.elements ? info.elements : 1;
    // Per element: its bytes, and the entries of its members.
    uint64_t elementBytes = 0, elementEntries = 0;
    if (IsNumericClass(info.typeClass))
    {
        if (!UWord(uint64_t(offset) + 20, info.rows, outside, from) ||
            !UWord(uint64_t(offset) + 24, info.columns, outside, from))
            return false;
        if (info.rows < 1 || info.rows > 4 || info.columns < 1 || info.columns > 4 ||
            info.type > kTypeFloat)
            return Fail("a numeric type of a bad size or kind", UByte(offset));
        elementBytes = 4ull * info.rows * info.columns;
        node.length += 8;
    }
    else if (info.typeClass == kClassObject)
    {
        if (info.type < kTypeString || info.type > kTypeVertexFragment)
            return Fail("an object type the format does not know", UByte(offset));
        node.numbersOnly = false;
    }
    else if (info.typeClass == kClassStruct)
    {
        if (!UWord(uint64_t(offset) + 20, info.members, outside, from))
            return false;
        node.length += 4;
        if (info.members > u.Size() / kTypeSize)
            return Fail("a structure with more members than block U could hold", UByte(offset));
        uint64_t memberOffset = uint64_t(offset) + 24;
        for (uint32_t m = 0; m < info.members; ++m)
        {
            if (!u.Holds(memberOffset, kTypeSize))
                return Fail("a structure member outside block U", UByte(offset));
            const size_t member = nodes.size();
            if (!ParseType(static_cast<uint32_t>(memberOffset), depth + 1, UByte(offset), nodes))
                return false;
            const TypeNode& parsed = nodes[member];
            // A member's own members follow it inline.
            memberOffset += parsed.length;
            node.numbersOnly = node.numbersOnly && parsed.numbersOnly;
            elementBytes = SaturatedSum(elementBytes, parsed.valueBytes);
            elementEntries = SaturatedSum(elementEntries, parsed.entries);
            node.length += parsed.length;
        }
    }
    else
    {
        return Fail("a parameter class the format does not know", UByte(offset));
    }
    node.nodes = nodes.size() - index;
    node.valueBytes = SaturatedProduct(elementBytes, count);
    // An array is an entry with one per element, each with its members.
    node.entries = info.elements
                       ? SaturatedSum(1, SaturatedProduct(count, SaturatedSum(1, elementEntries)))
                       : SaturatedSum(1, elementEntries);
    nodes[index] = node;
    return true;
}

// The type of a value, with the entries the platform makes for it counted.
bool CEffectReader::ValueType(uint32_t typeOffset, int depth, size_t from,
                              std::vector<TypeNode>& nodes)
{
    if (!ParseType(typeOffset, depth, from, nodes))
        return false;
    return file.Expand(nodes[0].entries, UByte(typeOffset));
}

bool CEffectReader::ObjectId(uint32_t id, uint32_t type, size_t at)
{
    if (id >= objectCount)
        return Fail("an object id outside the object count", at);
    // The platform gives the object to the last value that names it.
    objectTypes[id] = type;
    return true;
}

// The states of one sampler value: a count, then state records inside block U.
bool CEffectReader::SamplerStates(uint64_t offset, int depth, uint32_t& states,
                                  std::vector<uint32_t>* types)
{
    if (depth > kMaxNesting)
        return Fail("sampler states nested too deeply", UByte(offset));
    if (!UWord(offset, states, "a sampler value outside block U", UByte(offset)))
        return false;
    if (states > (u.Size() - offset - 4) / kStateRecordSize)
        return Fail("sampler states running past block U", UByte(offset));
    if (!file.Expand(states, UByte(offset)))
        return false;
    for (uint32_t n = 0; n < states; ++n)
    {
        const uint64_t at = offset + 4 + n * kStateRecordSize;
        uint32_t record[4] = {};
        for (int w = 0; w < 4; ++w)
        {
            if (!u.WordAt(at + 4 * w, record[w], "a state record beyond block U"))
                return false;
        }
        uint32_t type = 0;
        if (!State(record, UByte(at), depth, true, type))
            return false;
        if (types)
            types->push_back(type);
    }
    return true;
}

// The value at `at` of block U for nodes[node], stepping `at` past it.
bool CEffectReader::WalkValue(const std::vector<TypeNode>& nodes, size_t node, uint64_t& at,
                              StateTypes* elementStates)
{
    const TypeNode& type = nodes[node];
    const EffectTypeInfo& info = type.info;
    const uint32_t count = info.elements ? info.elements : 1;
    if (type.numbersOnly)
    {
        if (!u.Holds(at, type.valueBytes))
            return Fail("a value running past block U", UByte(at));
        at += type.valueBytes;
        return true;
    }
    if (info.typeClass == kClassObject && IsSamplerType(info.type))
    {
        for (uint32_t e = 0; e < count; ++e)
        {
            uint32_t states = 0;
            std::vector<uint32_t>* types = nullptr;
            if (elementStates)
            {
                elementStates->emplace_back();
                types = &elementStates->back();
            }
            if (!SamplerStates(at, type.depth + 1, states, types))
                return false;
            at += 4 + uint64_t(states) * kStateRecordSize;
        }
        return true;
    }
    if (info.typeClass == kClassObject)
    {
        if (!u.Holds(at, 4ull * count))
            return Fail("object ids running past block U", UByte(at));
        for (uint32_t e = 0; e < count; ++e)
        {
            uint32_t id = 0;
            if (!u.WordAt(at, id, "object ids running past block U") ||
                !ObjectId(id, info.type, UByte(at)))
                return false;
            at += 4;
        }
        return true;
    }
    // A structure holding objects: each element holds every member's value
    // in turn. Each element costs a step of its own, so that elements with
    // no bytes cannot make the walk longer than the budget.
    for (uint32_t e = 0; e < count; ++e)
    {
        if (!file.Spend(1, UByte(at)))
            return false;
        size_t member = node + 1;
        for (uint32_t m = 0; m < info.members; ++m)
        {
            if (!WalkValue(nodes, member, at, nullptr))
                return false;
            member += nodes[member].nodes;
        }
    }
    return true;
}

bool CEffectReader::Value(uint32_t typeOffset, uint32_t valueOffset, int depth, size_t from,
                          EffectTypeInfo& info, StateTypes* elementStates)
{
    std::vector<TypeNode> nodes;
    if (!ValueType(typeOffset, depth, from, nodes))
        return false;
    info = nodes[0].info;
    uint64_t at = valueOffset;
    return WalkValue(nodes, 0, at, elementStates);
}

// A state record {operation, index, type, value} at byte at of the file: in
// block S for a pass, in block U for a sampler_state.
bool CEffectReader::State(const uint32_t record[4], size_t at, int depth, bool inSampler,
                          uint32_t& type)
{
    EffectStateInfo info;
    info.operation = record[0];
    info.index = record[1];
    info.inSampler = inSampler;
    if (info.operation >= kStateOperations)
        return Fail("a state operation beyond the state table", at);
    std::vector<TypeNode> nodes;
    if (!ValueType(record[2], depth, at + 8, nodes))
        return false;
    info.type = nodes[0].info;
    type = info.type.type;
    // A state holds one value; the platform reads an array type there as a
    // single value and goes astray.
    if (info.type.elements != 0 || info.type.typeClass == kClassStruct)
        return Fail("a state whose type is an array or a structure", at);
    uint64_t valueAt = record[3];
    if (!WalkValue(nodes, 0, valueAt, nullptr))
        return false;
    if (visitor)
        visitor->OnState(info);
    return true;
}

// count annotations, from the word at byte countAt of block S.
bool CEffectReader::Annotations(uint32_t count, size_t countAt)
{
    if (!s.CountFits(count, 8, "an annotation count larger than the file holds", countAt))
        return false;
    for (uint32_t a = 0; a < count; ++a)
    {
        const size_t at = s.InputOffset(s.Position());
        uint32_t typeOffset = 0, valueOffset = 0;
        EffectTypeInfo info;
        if (!s.Next(typeOffset, "an annotation beyond the end of the file") ||
            !s.Next(valueOffset, "an annotation beyond the end of the file") ||
            !Value(typeOffset, valueOffset, 0, at, info, nullptr))
            return false;
    }
    return true;
}

bool CEffectReader::Parameter()
{
    const size_t start = s.Position();
    const size_t at = s.InputOffset(start);
    uint32_t typeOffset = 0, valueOffset = 0, flags = 0, annotations = 0;
    if (!s.Next(typeOffset, "a parameter beyond the end of the file") ||
        !s.Next(valueOffset, "a parameter beyond the end of the file") ||
        !s.Next(flags, "a parameter beyond the end of the file") ||
        !s.Next(annotations, "a parameter beyond the end of the file"))
        return false;
    EffectTypeInfo info;
    StateTypes elementStates;
    if (!Value(typeOffset, valueOffset, 0, at, info, &elementStates) ||
        !Annotations(annotations, start + 12))
        return false;
    // The platform looks parameters up by comparing their names.
    if (!*info.name)
        return Fail("a parameter without a name", at);
    uint32_t mostStates = 0;
    for (const std::vector<uint32_t>& states : elementStates)
        mostStates = states.size() > mostStates ? static_cast<uint32_t>(states.size()) : mostStates;
    parameterElements.push_back(info.elements);
    parameterSamplerStates.push_back(std::move(elementStates));
    if (visitor)
        visitor->OnParameter(info, flags, annotations, mostStates);
    return true;
}

bool CEffectReader::Technique(uint32_t technique)
{
    const size_t start = s.Position();
    const size_t at = s.InputOffset(start);
    uint32_t nameOffset = 0, annotations = 0, passes = 0;
    const char* name = "";
    if (!s.Next(nameOffset, "a technique beyond the end of the file") ||
        !s.Next(annotations, "a technique beyond the end of the file") ||
        !s.Next(passes, "a technique beyond the end of the file"))
        return false;
    if (!String(nameOffset, name, at))
        return false;
    if (!*name)
        return Fail("a technique without a name", at);
    if (!Annotations(annotations, start + 4) ||
        !s.CountFits(passes, 12, "a pass count larger than the file holds", start + 8))
        return false;
    if (visitor)
        visitor->OnTechnique(name, annotations, passes);
    for (uint32_t p = 0; p < passes; ++p)
    {
        const size_t passStart = s.Position();
        const size_t passAt = s.InputOffset(passStart);
        uint32_t passName = 0, passAnnotations = 0, states = 0;
        const char* text = "";
        if (!s.Next(passName, "a pass beyond the end of the file") ||
            !s.Next(passAnnotations, "a pass beyond the end of the file") ||
            !s.Next(states, "a pass beyond the end of the file"))
            return false;
        if (!String(passName, text, passAt))
            return false;
        if (!*text)
            return Fail("a pass without a name", passAt);
        if (!Annotations(passAnnotations, passStart + 4) ||
            !s.CountFits(states, kStateRecordSize, "a state count larger than the file holds",
                         passStart + 8))
            return false;
        passStates[technique].emplace_back();
        if (visitor)
            visitor->OnPass(text, passAnnotations, states);
        for (uint32_t n = 0; n < states; ++n)
        {
            const size_t stateAt = s.InputOffset(s.Position());
            uint32_t record[4] = {};
            for (int w = 0; w < 4; ++w)
            {
                if (!s.Next(record[w], "a state record beyond the end of the file"))
                    return false;
            }
            uint32_t type = 0;
            if (!State(record, stateAt, 0, false, type))
                return false;
            passStates[technique].back().push_back(type);
        }
    }
    return true;
}

bool CEffectReader::ObjectEntry()
{
    const size_t at = s.InputOffset(s.Position());
    uint32_t id = 0, size = 0;
    if (!s.Next(id, "an object entry beyond the end of the file") ||
        !s.Next(size, "an object entry beyond the end of the file"))
        return false;
    if (id >= objectCount)
        return Fail("an object entry outside the object count", at);
    const size_t dataAt = s.Position();
    if (!s.Skip(size, "object data running past the end of the file"))
        return false;
    const uint8_t* data = s.Data(dataAt);
    const uint32_t type = objectTypes[id];
    // The platform hands the data to the value that names the id, and has
    // none to hand it to otherwise.
    if (type == 0)
        return Fail("an object entry for an id that no value names", at);
    if (type == kTypeString && (size == 0 || data[size - 1] != '\0'))
        return Fail("a string object that does not end in a NUL", at);
    if ((type == kTypeVertexShader || type == kTypePixelShader) && size != 0 &&
        !CheckShaderCodeRange(s.Range(dataAt, size)))
        return false;
    if (visitor)
        visitor->OnObjectEntry(id, size);
    return true;
}

bool CEffectReader::Resource()
{
    const size_t at = s.InputOffset(s.Position());
    EffectResourceInfo resource;
    if (!s.Next(resource.technique, "a resource beyond the end of the file") ||
        !s.Next(resource.index, "a resource beyond the end of the file") ||
        !s.Next(resource.element, "a resource beyond the end of the file") ||
        !s.Next(resource.state, "a resource beyond the end of the file") ||
        !s.Next(resource.usage, "a resource beyond the end of the file") ||
        !s.Next(resource.size, "a resource beyond the end of the file"))
        return false;
    // The type of the state the resource is for.
    uint32_t stateType = 0;
    if (resource.technique == kNone)
    {
        if (resource.index >= parameterSamplerStates.size())
            return Fail("a sampler resource naming no sampler state", at);
        // A sampler array's states are reached through one of its elements,
        // a single sampler's directly; the platform takes either for given
        // and indexes that element's own states.
        const uint32_t elements = parameterElements[resource.index];
        if (elements ? resource.element >= elements : resource.element != kNone)
            return Fail("a sampler resource naming no array element", at);
        const StateTypes& states = parameterSamplerStates[resource.index];
        const uint32_t element = elements ? resource.element : 0;
        if (element >= states.size() || resource.state >= states[element].size())
            return Fail("a sampler resource naming no sampler state", at);
        stateType = states[element][resource.state];
    }
    else
    {
        if (resource.technique >= passStates.size() ||
            resource.index >= passStates[resource.technique].size() ||
            resource.state >= passStates[resource.technique][resource.index].size())
            return Fail("a pass resource naming no pass state", at);
        stateType = passStates[resource.technique][resource.index][resource.state];
    }
    const size_t dataAt = s.Position();
    if (!s.Skip(resource.size, "resource data running past the end of the file"))
        return false;
    resource.data = s.Data(dataAt);
    if (resource.usage == kUsageParameterName)
    {
        if (resource.size == 0 || resource.data[resource.size - 1] != '\0')
            return Fail("a parameter name resource that does not end in a NUL", at);
    }
    else if (resource.usage == kUsageShader)
    {
        // The platform makes a shader of the data for a shader state, and
        // reads it as an expression of its own for any other.
        if (stateType != kTypeVertexShader && stateType != kTypePixelShader)
            return Fail("shader code for a state that holds no shader", at);
        if (!CheckShaderCodeRange(s.Range(dataAt, resource.size)))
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
    const size_t fileSize = file.Size();
    if (fileSize < kHeaderSize)
        return Fail("shorter than the 8-byte header", 0);
    uint32_t tag = 0, uSize = 0;
    if (!file.WordAt(0, tag, "shorter than the 8-byte header") ||
        !file.WordAt(4, uSize, "shorter than the 8-byte header"))
        return false;
    if (tag != kTag)
        return Fail("no compiled effect tag 0xFEFF0901", 0);
    if (uSize % 4 != 0 || uSize > fileSize - kHeaderSize)
        return Fail("block U larger than the file", 4);
    u = file.Range(kHeaderSize, uSize);
    s = file.Range(kHeaderSize + uSize, fileSize - kHeaderSize - uSize);

    uint32_t parameters = 0, techniques = 0, ignored = 0;
    if (!s.Next(parameters, "no parameter count after block U") ||
        !s.Next(techniques, "no technique count after block U") ||
        !s.Next(ignored, "no pass count after block U") ||
        !s.Next(objectCount, "no object count after block U"))
        return false;
    // Every object is named by a word of the file.
    if (objectCount > fileSize / 4 + 1)
        return Fail("an object count larger than the file could use", s.InputOffset(12));
    objectTypes.assign(objectCount, 0);
    if (parameters > s.Left() / 16)
        return Fail("a parameter count larger than the file holds", s.InputOffset(0));
    if (techniques > s.Left() / 12)
        return Fail("a technique count larger than the file holds", s.InputOffset(4));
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
    if (!s.Next(objects, "no object entry count") || !s.Next(resources, "no resource count"))
        return false;
    if (objects > s.Left() / 8)
        return Fail("an object entry count larger than the file holds",
                    s.InputOffset(s.Position() - 8));
    if (!s.CountFits(resources, 24, "a resource count larger than the file holds",
                     s.Position() - 4))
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
        visitor->OnTrailingBytes(s.Left());
    return true;
}
} // namespace

bool CheckEffectFile(const void* data, size_t size, char* fault, size_t faultSize,
                     IEffectFileVisitor* visitor)
{
    EffectCheckState state(size, fault, faultSize);
    if (!data)
        return state.Fail("no data", 0);
    CEffectReader reader(static_cast<const uint8_t*>(data), size, state, visitor);
    return reader.Check();
}
