/*
 * Builds compiled effects as vectors of 32-bit words, deriving counts and sizes itself but
 * checking none of the ids and offsets it is given, so a test can also write ill-formed files.
 * Items of block U are appended at once and return their byte offset, which later calls take as
 * plain numbers. Parameters, techniques, object entries and resources each gather in their own
 * vector, so calls of different kinds may interleave; Bytes() joins them behind the header.
 * ShaderWithConstantTable stands apart: WordBytes turns its code into bytes fit for a resource's
 * data.
 */
#include "tests/unit/effect/EffectFileWriter.h"

#include <cstring>

namespace
{
constexpr uint32_t kTag = 0xFEFF0901;
// Classes below this one are numeric, and only they carry rows and columns.
constexpr uint32_t kClassObject = 4;
constexpr uint32_t kClassStruct = 5;
constexpr uint32_t kConstantClassStruct = 5;

// Byte size of the words so far, which is also where the next one lands: after three words, 12.
uint32_t Offset(const std::vector<uint32_t>& words)
{
    return static_cast<uint32_t>(words.size() * 4);
}

// Rounds up to whole words and leaves the spare bytes zero: 6 bytes take two words, the last two
// bytes being padding. Callers write the unpadded size themselves.
void AppendBytes(std::vector<uint32_t>& words, const uint8_t* bytes, size_t size)
{
    const size_t first = words.size();
    words.resize(first + (size + 3) / 4, 0);
    // With no bytes nothing was added, so words[first] would lie past the end.
    if (size > 0)
        std::memcpy(&words[first], bytes, size);
}

// The terminating NUL is part of the text: "P0" is 3 bytes and fills one word, "light" is 6 and
// fills two.
void AppendText(std::vector<uint32_t>& words, const std::string& text)
{
    AppendBytes(words, reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1);
}

// The length depends on the class: an object takes 5 words, a numeric type 7, a structure 6
// followed by its members in full. Members are inline, not offsets, hence the recursion.
void AppendType(std::vector<uint32_t>& u, const EffectType& type)
{
    u.insert(u.end(), {type.type, type.typeClass, type.name, type.semantic, type.elements});
    if (type.typeClass < kClassObject)
    {
        u.insert(u.end(), {type.rows, type.columns});
    }
    else if (type.typeClass == kClassStruct)
    {
        u.push_back(static_cast<uint32_t>(type.members.size()));
        for (const EffectType& member : type.members)
            AppendType(u, member);
    }
}

// Writes only the 8-byte pairs; the caller must already have written their count.
void AppendAnnotations(std::vector<uint32_t>& s, const std::vector<EffectAnnotation>& annotations)
{
    for (const EffectAnnotation& annotation : annotations)
        s.insert(s.end(), {annotation.type, annotation.value});
}

// Packs two 16-bit fields into one word, the first at the lower address once stored little-endian:
// Pair(1, 3) is 0x00030001.
uint32_t Pair(uint16_t low, uint16_t high)
{
    return low | (uint32_t(high) << 16);
}

// The constant table's parts, laid out as ShaderWithConstantTable says.
struct TableLayout
{
    std::vector<uint32_t> types; // type trees, from typesAt on
    std::vector<std::string> strings;
    // Indices rather than pointers, since types may reallocate while it grows.
    std::vector<size_t> stringWords; // per string, the word that takes its offset
    std::vector<bool> stringInTypes; // that word is in types (else in the records)
};

// Appends a type tree at the end of layout.types; the strings its members
// name are noted for later. Returns the offset of the type from typesAt.
uint32_t AppendConstantType(TableLayout& layout, uint32_t typesAt, const ShaderConstantType& type)
{
    std::vector<uint32_t>& t = layout.types;
    const uint32_t at = typesAt + Offset(t);
    t.insert(t.end(), {Pair(type.typeClass, type.type), Pair(type.rows, type.columns),
                       Pair(type.elements, static_cast<uint16_t>(type.members.size())), 0});
    // The member offset stays 0 for anything but a structure with members.
    if (type.typeClass != kConstantClassStruct || type.members.empty())
        return at;
    const size_t memberInfoWord = t.size() - 1;
    t[memberInfoWord] = typesAt + Offset(t);
    const size_t firstMember = t.size();
    // All member records are reserved before any member's type is appended, which keeps them
    // contiguous. With typesAt 48, a structure of two plain members has its records at 64 and 72
    // and its member types at 80 and 96.
    t.resize(t.size() + 2 * type.members.size(), 0);
    for (size_t m = 0; m < type.members.size(); ++m)
    {
        layout.strings.push_back(type.members[m].first);
        layout.stringWords.push_back(firstMember + 2 * m);
        layout.stringInTypes.push_back(true);
        // The recursion may reallocate t, so the result is held in a local before t is indexed.
        const uint32_t memberType = AppendConstantType(layout, typesAt, type.members[m].second);
        t[firstMember + 2 * m + 1] = memberType;
    }
    return at;
}
} // namespace

EffectType EffectType::Float(uint32_t name, uint32_t elements)
{
    EffectType type;
    type.type = 3;
    type.typeClass = 0;
    type.name = name;
    type.elements = elements;
    return type;
}

EffectType EffectType::Float4(uint32_t name, uint32_t elements)
{
    EffectType type = Float(name, elements);
    type.typeClass = 1;
    type.rows = 4; // a vector's columns come first
    type.columns = 1;
    return type;
}

EffectType EffectType::Object(uint32_t objectType, uint32_t name, uint32_t elements)
{
    EffectType type;
    type.type = objectType;
    type.typeClass = kClassObject;
    type.name = name;
    type.elements = elements;
    return type;
}

EffectType EffectType::Struct(std::vector<EffectType> members, uint32_t name, uint32_t elements)
{
    EffectType type;
    type.type = 0;
    type.typeClass = kClassStruct;
    type.name = name;
    type.elements = elements;
    type.members = std::move(members);
    return type;
}

// The leading zero word takes offset 0, so the first item added gets offset 4.
CEffectFileWriter::CEffectFileWriter() : u(1, 0) {}

// The offset is that of the length word, not of the characters. "tex" at 4 takes a length of 4 and
// one word of text, so the next item starts at 12.
uint32_t CEffectFileWriter::String(const std::string& text)
{
    const uint32_t at = Offset(u);
    u.push_back(static_cast<uint32_t>(text.size() + 1));
    AppendText(u, text);
    return at;
}

uint32_t CEffectFileWriter::Type(const EffectType& type)
{
    const uint32_t at = Offset(u);
    AppendType(u, type);
    return at;
}

uint32_t CEffectFileWriter::Words(const std::vector<uint32_t>& words)
{
    const uint32_t at = Offset(u);
    u.insert(u.end(), words.begin(), words.end());
    return at;
}

// Writes one sampler. For a sampler array, call it once per element with nothing added to block U
// in between, and use the first offset as the value.
uint32_t CEffectFileWriter::SamplerValue(const std::vector<EffectState>& states)
{
    const uint32_t at = Offset(u);
    u.push_back(static_cast<uint32_t>(states.size()));
    for (const EffectState& state : states)
        u.insert(u.end(), {state.operation, state.index, state.type, state.value});
    return at;
}

// The record is 16 bytes plus 8 per annotation, so two annotations make it 32. Flags come before
// the annotation count in the file, though last in the arguments.
void CEffectFileWriter::Parameter(uint32_t type, uint32_t value,
                                  const std::vector<EffectAnnotation>& annotations, uint32_t flags)
{
    parameters.insert(parameters.end(),
                      {type, value, flags, static_cast<uint32_t>(annotations.size())});
    AppendAnnotations(parameters, annotations);
    ++parameterCount;
}

// Passes are nested in the technique's record, each with its own 12-byte head, annotations and
// 16-byte states.
void CEffectFileWriter::Technique(uint32_t name, const std::vector<EffectPass>& passes,
                                  const std::vector<EffectAnnotation>& annotations)
{
    techniques.insert(techniques.end(), {name, static_cast<uint32_t>(annotations.size()),
                                         static_cast<uint32_t>(passes.size())});
    AppendAnnotations(techniques, annotations);
    for (const EffectPass& pass : passes)
    {
        techniques.insert(techniques.end(),
                          {pass.name, static_cast<uint32_t>(pass.annotations.size()),
                           static_cast<uint32_t>(pass.states.size())});
        AppendAnnotations(techniques, pass.annotations);
        for (const EffectState& state : pass.states)
            techniques.insert(techniques.end(),
                              {state.operation, state.index, state.type, state.value});
    }
    ++techniqueCount;
    // Block S states one pass total over all techniques, besides the count in each.
    passCount += static_cast<uint32_t>(passes.size());
}

// The count starts at 1 for the scratch id, so it is both the next free id and the total: after
// ids 1 and 2 it is 3.
uint32_t CEffectFileWriter::NewObject()
{
    return objectCount++;
}

// The id is written as given and does not raise objectCount, so an entry may name an object that
// no value uses.
void CEffectFileWriter::ObjectEntry(uint32_t id, const std::vector<uint8_t>& data)
{
    objects.insert(objects.end(), {id, static_cast<uint32_t>(data.size())});
    AppendBytes(objects, data.data(), data.size());
    ++objectEntries;
}

void CEffectFileWriter::Resource(const EffectResource& resource)
{
    resources.insert(resources.end(),
                     {resource.technique, resource.index, resource.element, resource.state,
                      resource.usage, static_cast<uint32_t>(resource.data.size())});
    AppendBytes(resources, resource.data.data(), resource.data.size());
    ++resourceCount;
}

// Changes no state, so it can be called again after more items are added.
std::vector<uint8_t> CEffectFileWriter::Bytes() const
{
    // The second header word is block U's size in bytes, including its leading zero word; block S
    // therefore starts at 8 plus that size.
    std::vector<uint32_t> words = {kTag, Offset(u)};
    words.insert(words.end(), u.begin(), u.end());
    words.insert(words.end(), {parameterCount, techniqueCount, passCount, objectCount});
    words.insert(words.end(), parameters.begin(), parameters.end());
    words.insert(words.end(), techniques.begin(), techniques.end());
    // Both counts precede both lists, so the object entries separate the resource count from the
    // resources.
    words.insert(words.end(), {objectEntries, resourceCount});
    words.insert(words.end(), objects.begin(), objects.end());
    words.insert(words.end(), resources.begin(), resources.end());
    return WordBytes(words);
}

// Copies the words in the machine's own byte order, which gives little-endian bytes on a
// little-endian machine.
std::vector<uint8_t> WordBytes(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    if (!words.empty())
        std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// Each part's place depends on the size of those before it, so types are built first, then
// strings, then default values, and offsets are filled into the records along the way.
std::vector<uint32_t> ShaderWithConstantTable(uint32_t version,
                                              const std::vector<ShaderConstant>& constants,
                                              const std::vector<uint32_t>& instructions)
{
    constexpr uint32_t kHeaderSize = 28;
    constexpr uint32_t kRecordSize = 20;
    const uint32_t count = static_cast<uint32_t>(constants.size());
    // Five words per constant: name offset, register set and index, register count, type offset,
    // default offset. The size is final here, so pointers into it stay valid.
    std::vector<uint32_t> records(5 * count, 0);
    TableLayout layout;
    const uint32_t typesAt = kHeaderSize + kRecordSize * count;
    for (uint32_t c = 0; c < count; ++c)
    {
        const ShaderConstant& constant = constants[c];
        uint32_t* record = &records[5 * c];
        record[1] = Pair(constant.registerSet, constant.registerIndex);
        record[2] = Pair(constant.registerCount, 0);
        layout.strings.push_back(constant.name);
        layout.stringWords.push_back(5 * c);
        layout.stringInTypes.push_back(false);
        record[3] = AppendConstantType(layout, typesAt, constant.type);
    }
    // Strings: the creator first, then the names in the order noted.
    const uint32_t stringsAt = typesAt + Offset(layout.types);
    std::vector<uint32_t> strings;
    AppendText(strings, "writer");
    for (size_t n = 0; n < layout.strings.size(); ++n)
    {
        // Taken before the text is appended, so it is the string's start; the noted word in the
        // records or types then receives it.
        const uint32_t at = stringsAt + Offset(strings);
        AppendText(strings, layout.strings[n]);
        (layout.stringInTypes[n] ? layout.types : records)[layout.stringWords[n]] = at;
    }
    std::vector<uint32_t> defaults;
    const uint32_t defaultsAt = stringsAt + Offset(strings);
    for (uint32_t c = 0; c < count; ++c)
    {
        // The record's default offset stays 0, meaning none.
        if (constants[c].defaultValue.empty())
            continue;
        records[5 * c + 4] = defaultsAt + Offset(defaults);
        defaults.insert(defaults.end(), constants[c].defaultValue.begin(),
                        constants[c].defaultValue.end());
    }
    std::vector<uint32_t> table = {kHeaderSize, stringsAt, version, count, kHeaderSize, 0, 0};
    table.insert(table.end(), records.begin(), records.end());
    table.insert(table.end(), layout.types.begin(), layout.types.end());
    table.insert(table.end(), strings.begin(), strings.end());
    table.insert(table.end(), defaults.begin(), defaults.end());

    // The comment's length counts the tag word as well as the table, but not its own token: a
    // 172-byte table is 43 words, giving 44 and the token 0x002CFFFE. The length field has 15
    // bits, so the table must stay below 32767 words.
    const uint32_t commentWords = 1 + static_cast<uint32_t>(table.size());
    std::vector<uint32_t> code = {version, 0xFFFE | (commentWords << 16), 0x42415443};
    code.insert(code.end(), table.begin(), table.end());
    code.insert(code.end(), instructions.begin(), instructions.end());
    code.push_back(0x0000FFFF);
    return code;
}
