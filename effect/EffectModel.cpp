/*
 * Turns the bytes of a compiled effect into an EffectSource model, and can write that model out
 * again as a new effect. CModelReader walks the file front to back: parameters, techniques with
 * their passes, objects, then resources. A state's resource comes after the state itself, so
 * states are first kept as RawState records and resolved against the model's parameters once the
 * whole file has been walked. Shader states go through CheckShaderCodeRange with a CShaderRewriter
 * as visitor, which gathers the tokens and constant bindings the new bytecode is built from. What
 * the model cannot hold ends the reading with a message and a byte position.
 */
#include "effect/EffectModel.h"

#include "effect/EffectCursor.h"
#include "effect/EffectFileCheck.h"
#include "effect/EffectFormat.h"
#include "effect/EffectLimits.h"
#include "effect/EffectStateTable.h"
#include "effect/ShaderCodeCheck.h"
#include "tools/fxpack/FxShaders.h"
#include "tools/fxpack/FxWriter.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace EffectFormat;

namespace
{
// Instruction numbers of Direct3D 9 shader code (D3DSIO_LOOP and its kin), compared with the low
// 16 bits of an instruction's first token.
constexpr uint32_t kOpcodeLoop = 27;
constexpr uint32_t kOpcodeEndLoop = 29;
constexpr uint32_t kOpcodeRep = 38;
constexpr uint32_t kOpcodeEndRep = 39;
constexpr uint32_t kOpcodeDefI = 48;
// Must stay a power of two: OnInstruction masks a register number with this less one to index
// loopCounts.
constexpr uint32_t kIntegerConstants = 16; // i0 to i15

// Reported where an offset, count or length leads outside the bytes it must lie in. The other
// texts name content that can be read but that the model has no place for.
const char kUnreadable[] = "a file the effect check did not pass";
const char kWrongValue[] = "a state whose value is not of the kind its state takes";
const char kUnheldConstant[] = "a shader constant of a kind the program's effect does not hold";

// Bytes of text up to its first NUL, at most limit.
size_t TextLength(const char* text, size_t limit)
{
    // Text without a NUL is taken whole, so the result never exceeds limit. For the five bytes
    // "ab", NUL, "cd" it is 2.
    const void* nul = std::memchr(text, '\0', limit);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : limit;
}

// A state as the file gives it, with the resource that completes it.
struct RawState
{
    // The first four fields are the record's words in file order. The two offsets count from the
    // start of block U and are not followed until State or Shader runs.
    uint32_t operation = 0;
    uint32_t index = 0;
    uint32_t typeOffset = 0;
    uint32_t valueOffset = 0;
    size_t at = 0; // the record's byte in the file
    // Decides in State whether the operation must be one a sampler can hold, and whether the index
    // is checked.
    bool inSampler = false;
    bool hasResource = false;
    // Byte of the resource's own header, so that a fault in the binding points there and not at
    // the state record.
    size_t resourceAt = 0;
    std::string name;              // a parameter name resource
    const uint8_t* code = nullptr; // a shader resource
    size_t codeSize = 0;
    size_t codeAt = 0;
};

// A type description out of block U. Rows and columns stay 0 for objects and structures, since
// Type reads them for the numeric classes alone.
struct RawType
{
    uint32_t type = 0, typeClass = 0, name = 0, semantic = 0, elements = 0;
    uint32_t rows = 0, columns = 0;
};

// A stretch of the file: data points into the reader's input and owns nothing, and at is the same
// place as a byte offset for fault messages. Null data means that no entry filled the object.
struct ObjectData
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

// Shader code re-emitted from what the shader check walked: its instructions
// as they are, no comment but the bindings of its constant table, which the
// packer's InsertConstantTable writes anew.
class CShaderRewriter : public IShaderCodeVisitor
{
public:
    // Holds a reference to model, whose parameters must already be complete: Table looks constant
    // names up in them.
    explicit CShaderRewriter(const EffectSource& model) : model(model) {}

    // Copies one instruction of the given number of words into tokens, checking its operands on
    // the way, then follows loop nesting. The order in which instructions arrive matters, as a
    // `defi` has to be seen before the loop that uses its count.
    bool OnInstruction(const CEffectCursor& code, size_t at, size_t words) override
    {
        uint32_t opcode = 0;
        if (!code.WordAt(at, opcode, kUnreadable))
            return false;
        // The first token goes in without the comment test below, which applies to the operand
        // tokens after it.
        tokens.push_back(opcode);
        for (size_t t = 1; t < words; ++t)
        {
            uint32_t token = 0;
            if (!code.WordAt(at + 4 * t, token, kUnreadable))
                return false;
            // The platform looks for the constant table in every token, so
            // such a value would begin a comment that no check has seen.
            if ((token & 0xFFFF) == kCommentOpcode)
                return code.Fail("a shader token that the platform's search for the constant "
                                 "table would read as a comment",
                                 at + 4 * t);
            tokens.push_back(token);
        }
        // The operands of the instruction just copied, without its opcode token. The pointer goes
        // into tokens, so it holds only until the next push_back.
        const uint32_t* parameters = &tokens[tokens.size() - words + 1];
        switch (opcode & 0xFFFF)
        {
        case kOpcodeDefI:
            // A `defi` holds its destination register and then x, y, z, w. Both parameters[0] and
            // parameters[1] are read below, which takes three words with the opcode.
            if (words < 3)
                break;
            // x is compared unsigned, so a negative count such as -1 (0xFFFFFFFF) is refused as
            // well. The limit applies to each `defi`, whether or not a loop uses its register.
            if (parameters[1] > EffectLimits::kMaxLoopCount)
            {
                char text[96];
                std::snprintf(text, sizeof(text),
                              "a loop count above the %u iterations a loop may take",
                              static_cast<unsigned>(EffectLimits::kMaxLoopCount));
                // The x component lies two words past the opcode, hence at + 8.
                return code.Fail(text, at + 8);
            }
            // A register number below 16 passes the mask unchanged. A second `defi` of the same
            // register replaces the count of the first.
            if (IsIntegerRegister(parameters[0]))
                loopCounts[parameters[0] & (kIntegerConstants - 1)] = parameters[1];
            break;
        case kOpcodeRep:
        case kOpcodeLoop:
            return EnterLoop(code, at, words, parameters);
        case kOpcodeEndRep:
        case kOpcodeEndLoop:
            // pop_back on an empty vector is undefined, so an end without an open loop is passed
            // over here.
            if (!nestedIterations.empty())
                nestedIterations.pop_back();
            break;
        default:
            break;
        }
        return true;
    }

    // Returning true without touching tokens is what drops a comment from the new code. A constant
    // table is the one kind looked into, and it too survives only as bindings.
    bool OnComment(const CEffectCursor& code, size_t at, size_t words) override
    {
        uint32_t tag = 0;
        // words counts the comment token itself, so a comment with fewer than two words has no
        // room for a tag.
        if (words < 2 || !code.WordAt(at + 4, tag, kUnreadable) || tag != kConstantTableTag)
            return true;
        if (tableSeen)
            return code.Fail("shader code with two constant tables", at);
        tableSeen = true;
        // Offsets inside the table count from the word after the tag, so the range starts there. A
        // comment of 10 words leaves a table of 32 bytes.
        return Table(code.Range(at + 8, (words - 2) * 4));
    }

    // The results, for the caller to take once the check has succeeded: instruction tokens without
    // version or end token, and the constants in table order.
    std::vector<uint32_t> tokens;
    std::vector<ConstantBinding> bindings;

private:
    static uint16_t Half(uint32_t word, bool high)
    {
        // The constant table packs two 16-bit fields into a word, the first of them in the low
        // half.
        return static_cast<uint16_t>(high ? word >> 16 : word & 0xFFFF);
    }

    // Only the shape the packer writes: float4 registers of a float, a
    // float4 or a column-major 4 by 4 matrix that names a parameter of the
    // effect of that kind.
    bool Table(const CEffectCursor& table)
    {
        // Words 3 and 4 of the table's header: the number of constants and the offset of their
        // records.
        uint32_t count = 0, infoOffset = 0;
        if (!table.WordAt(12, count, kUnreadable) || !table.WordAt(16, infoOffset, kUnreadable))
            return false;
        for (uint32_t c = 0; c < count; ++c)
        {
            // Constant records are 20 bytes long. With infoOffset 28 the third one (c = 2) starts
            // at 68; the sum is made in 64 bits so that a large offset cannot wrap back into the
            // table.
            const uint64_t at = uint64_t(infoOffset) + 20ull * c;
            uint32_t name = 0, registers = 0, length = 0, typeInfo = 0;
            uint32_t classAndType = 0, shape = 0, arrayAndMembers = 0;
            if (!table.WordAt(at, name, kUnreadable) ||
                !table.WordAt(at + 4, registers, kUnreadable) ||
                !table.WordAt(at + 8, length, kUnreadable) ||
                !table.WordAt(at + 12, typeInfo, kUnreadable) ||
                !table.WordAt(typeInfo, classAndType, kUnreadable) ||
                !table.WordAt(uint64_t(typeInfo) + 4, shape, kUnreadable) ||
                !table.WordAt(uint64_t(typeInfo) + 8, arrayAndMembers, kUnreadable))
                return false;
            const size_t entryAt = static_cast<size_t>(at);
            // The type record begins with class and type, then rows and columns, then element and
            // member counts, two to a word.
            const uint16_t typeClass = Half(classAndType, false), type = Half(classAndType, true);
            const uint16_t rows = Half(shape, false), columns = Half(shape, true);
            ConstantBinding binding;
            // Dimensions here are rows first, so a float4 is 1 by 4 and a matrix is of the column
            // class. Parameter meets the same kinds as 4 by 1 and as the row class; the two tests
            // must not be merged.
            if (type == kTypeFloat && typeClass == kClassScalar && rows == 1 && columns == 1)
                binding.kind = ParameterKind::Float;
            else if (type == kTypeFloat && typeClass == kClassVector && rows == 1 && columns == 4)
                binding.kind = ParameterKind::Float4;
            else if (type == kTypeFloat && typeClass == kClassMatrixColumns && rows == 4 &&
                     columns == 4)
                binding.kind = ParameterKind::Float4x4;
            else
                return table.Fail(kUnheldConstant, entryAt);
            // arrayAndMembers equals 1 when the element count is 1 and the member count 0, which
            // leaves out arrays and structures in one comparison. The register count has to be the
            // full one of the kind, so a table listing part of a parameter's registers is refused.
            if (Half(registers, false) != kRegisterSetFloat4 || arrayAndMembers != 1 ||
                Half(length, false) != RegisterCount(binding.kind))
                return table.Fail(kUnheldConstant, entryAt);
            // Keeps table.Size() - name below from wrapping, and gives the name at least one byte
            // to be looked for in.
            if (name >= table.Size())
                return table.Fail(kUnreadable, entryAt);
            const char* text = reinterpret_cast<const char*>(table.Data(name));
            binding.name.assign(text, TextLength(text, table.Size() - name));
            binding.firstRegister = Half(registers, true);
            // Name and kind have to match in the same parameter; a constant that shares a
            // parameter's name but not its kind is refused.
            bool found = false;
            for (const ParameterDecl& parameter : model.parameters)
                found = found || (parameter.name == binding.name && parameter.kind == binding.kind);
            if (!found)
                return table.Fail("a shader constant naming no parameter of its kind", entryAt);
            bindings.push_back(binding);
        }
        return true;
    }

    // A loop's count is that of its integer register (i#.x), from the `defi`
    // before it; one the code does not define counts as the longest.
    bool EnterLoop(const CEffectCursor& code, size_t at, size_t words, const uint32_t* parameters)
    {
        // `rep` has the integer register as its first operand, while `loop` has aL first and the
        // integer register second. tokens.size() - words is where this instruction's opcode was
        // stored.
        const size_t counter = (tokens[tokens.size() - words] & 0xFFFF) == kOpcodeRep ? 0 : 1;
        uint64_t count = EffectLimits::kMaxLoopCount;
        // Without the operand the longest count stays in force, and parameters is not read past
        // the instruction.
        if (words > counter + 1)
        {
            // The low 11 bits of a register token hold its number.
            const uint32_t number = parameters[counter] & 0x7FF;
            if (number < kIntegerConstants && loopCounts[number] != kUndefined)
                count = loopCounts[number];
        }
        const uint64_t outer = nestedIterations.empty() ? 1 : nestedIterations.back();
        // A count of 0 is taken as 1, since a product of 0 would hide whatever is nested inside.
        // 32 within 32 gives 1024 and passes, 33 within 32 gives 1056 and fails; an undefined
        // count allows an outer loop of 4 (1020) but not of 5 (1275).
        const uint64_t inner = outer * (count ? count : 1);
        if (inner > EffectLimits::kMaxNestedLoopIterations)
        {
            char text[96];
            std::snprintf(text, sizeof(text), "loops nested into more than %u iterations",
                          static_cast<unsigned>(EffectLimits::kMaxNestedLoopIterations));
            return code.Fail(text, at);
        }
        // Pushed even for a loop that counts as 1, so that the matching end instruction takes off
        // its own entry and not an outer loop's.
        nestedIterations.push_back(inner);
        return true;
    }

    static bool IsIntegerRegister(uint32_t token)
    {
        // A register token splits its type: bits 28 to 30 are the low three bits, and bits 11 and
        // 12 become bits 3 and 4. 0xF00F0003 gives type 7, number 3, which is i3; with bit 11 set
        // as well the type would be 15, the loop register.
        const uint32_t type = ((token >> 28) & 0x7) | ((token >> 8) & 0x18);
        return type == EffectLimits::kRegisterConstInt && (token & 0x7FF) < kIntegerConstants;
    }

    // Cannot be mistaken for a defined count, since those stop at kMaxLoopCount.
    static constexpr uint32_t kUndefined = 0xFFFFFFFF;
    const EffectSource& model;
    bool tableSeen = false;
    // Per integer register, the count its `defi` gives (kUndefined: none).
    uint32_t loopCounts[kIntegerConstants] = {kUndefined, kUndefined, kUndefined, kUndefined,
                                              kUndefined, kUndefined, kUndefined, kUndefined,
                                              kUndefined, kUndefined, kUndefined, kUndefined,
                                              kUndefined, kUndefined, kUndefined, kUndefined};
    // Per open loop, the iterations of its body.
    std::vector<uint64_t> nestedIterations;
};

// Reads one effect; the gathered states and objects are not cleared, so an instance serves a
// single Read. RawState and ObjectData point into bytes, which must stay in place until Read
// returns. samplerStates runs parallel to model.parameters and passStates to the techniques and
// their passes, and Resource and Read index them on that footing.
class CModelReader
{
public:
    CModelReader(const uint8_t* bytes, size_t size, EffectCheckState& state)
        : bytes(bytes), size(size), state(state)
    {
    }

    bool Read(EffectSource& model);

private:
    bool Fail(const char* text, size_t at) { return state.Fail(text, at); }

    // Reads a word at any byte of the file. Comparing size - at after at > size is ruled out
    // avoids a sum that could wrap: in a file of 100 bytes, 96 is the last offset that passes.
    // memcpy is used because the offset need not be aligned.
    bool FileWord(uint64_t at, uint32_t& value)
    {
        if (at > size || size - at < 4)
            return Fail(kUnreadable, static_cast<size_t>(at < size ? at : size));
        std::memcpy(&value, bytes + at, 4);
        return true;
    }
    // Offsets in the format count from block U, which follows the 8-byte header: offset 12 is file
    // byte 20. uSize has to be set first, or no offset passes.
    bool UWord(uint64_t offset, uint32_t& value)
    {
        if (offset > uSize || uSize - offset < 4)
            return Fail(kUnreadable, kHeaderSize);
        return FileWord(kHeaderSize + offset, value);
    }
    // The sequential side of reading, for what follows block U. The position moves on success
    // only, and reads through UWord leave it alone.
    bool Next(uint32_t& value)
    {
        if (!FileWord(position, value))
            return false;
        position += 4;
        return true;
    }
    bool String(uint32_t offset, std::string& text);
    bool Type(uint32_t offset, RawType& type);
    bool StateRecord(uint64_t at, bool inSampler, std::vector<RawState>& states);
    bool Parameter(EffectSource& model);
    bool Annotations(uint32_t count, std::vector<AnnotationDecl>& annotations);
    bool Texts(std::vector<AnnotationDecl>& annotations);
    bool Head(std::string& name, uint32_t& count, std::vector<AnnotationDecl>& annotations);
    bool Technique(EffectSource& model);
    bool Resource();
    bool State(const RawState& raw, const EffectSource& model, StateDecl& out);
    bool Shader(const RawState& raw, const EffectSource& model, StateDecl& out);

    const uint8_t* bytes;
    size_t size;
    EffectCheckState& state;
    // Size of block U, and the byte of the file that Next reads from. Read compares uSize with the
    // file's size before anything is looked up in the block.
    uint64_t uSize = 0;
    uint64_t position = 0;
    std::vector<std::vector<RawState>> samplerStates;           // per parameter
    std::vector<std::vector<std::vector<RawState>>> passStates; // per technique, per pass
    // Indexed by object id. Filled after the parameters and techniques, so string annotations and
    // shader states that name an object wait until then.
    std::vector<ObjectData> objects;
};

// A string in block U is a length word followed by its characters; length 0 gives an empty text.
bool CModelReader::String(uint32_t offset, std::string& text)
{
    uint32_t length = 0;
    if (!UWord(offset, length))
        return false;
    text.clear();
    if (length == 0)
        return true;
    // Past the header and the length word: for offset 20 the characters start at file byte 32.
    const uint64_t first = kHeaderSize + uint64_t(offset) + 4;
    if (first > size || length > size - first)
        return Fail(kUnreadable, kHeaderSize + offset);
    // The platform takes the string up to its first NUL.
    const char* chars = reinterpret_cast<const char*>(bytes + first);
    text.assign(chars, TextLength(chars, length));
    return true;
}

// Fills the common five words, then the dimensions if the class is numeric. The words after the
// fifth mean something else for objects and structures, so rows and columns keep what the caller's
// RawType held.
bool CModelReader::Type(uint32_t offset, RawType& type)
{
    if (!UWord(offset, type.type) || !UWord(uint64_t(offset) + 4, type.typeClass) ||
        !UWord(uint64_t(offset) + 8, type.name) || !UWord(uint64_t(offset) + 12, type.semantic) ||
        !UWord(uint64_t(offset) + 16, type.elements))
        return false;
    if (type.typeClass <= kClassMatrixColumns)
        return UWord(uint64_t(offset) + 20, type.rows) &&
               UWord(uint64_t(offset) + 24, type.columns);
    return true;
}

// Keeps the four words of a record without judging them. It leaves the reading position alone, so
// Technique steps over the record itself.
bool CModelReader::StateRecord(uint64_t at, bool inSampler, std::vector<RawState>& states)
{
    RawState raw;
    raw.at = static_cast<size_t>(at);
    raw.inSampler = inSampler;
    if (!FileWord(at, raw.operation) || !FileWord(at + 4, raw.index) ||
        !FileWord(at + 8, raw.typeOffset) || !FileWord(at + 12, raw.valueOffset))
        return false;
    states.push_back(raw);
    return true;
}

// Reads one parameter from the stream. Its annotations follow directly after the four head words
// and have to be consumed here, or the next parameter would be read from the wrong place. The
// flags are stepped over and do not enter the model.
bool CModelReader::Parameter(EffectSource& model)
{
    const size_t at = static_cast<size_t>(position);
    uint32_t typeOffset = 0, valueOffset = 0, flags = 0, annotations = 0;
    if (!Next(typeOffset) || !Next(valueOffset) || !Next(flags) || !Next(annotations))
        return false;
    RawType type;
    ParameterDecl parameter;
    if (!Annotations(annotations, parameter.annotations) || !Type(typeOffset, type) ||
        !String(type.name, parameter.name) || !String(type.semantic, parameter.semantic))
        return false;
    if (type.elements)
        return Fail("an array parameter, which the program's effect does not hold", at);
    if (type.typeClass == kClassStruct)
        return Fail("a structure parameter, which the program's effect does not hold", at);
    // Made for each parameter, sampler or not, because resources address sampler states by
    // parameter number.
    samplerStates.emplace_back();
    if (type.typeClass == kClassObject)
    {
        if (type.type == kTypeTexture)
        {
            parameter.kind = ParameterKind::Texture;
        }
        else if (type.type == kTypeSampler)
        {
            parameter.kind = ParameterKind::Sampler;
            uint32_t states = 0;
            // A sampler's value is a count of states followed by their 16-byte records. For
            // valueOffset 40 the third record (n = 2) is at 8 + 40 + 4 + 32 = 84. A count that is
            // too large ends the loop at the first record starting past block U.
            if (!UWord(valueOffset, states))
                return false;
            for (uint32_t n = 0; n < states; ++n)
            {
                const uint64_t record =
                    kHeaderSize + uint64_t(valueOffset) + 4 + kStateRecordSize * n;
                if (record > kHeaderSize + uSize ||
                    !StateRecord(record, true, samplerStates.back()))
                    return Fail(kUnreadable, at);
            }
        }
        else
        {
            return Fail("an object parameter of a kind the program's effect does not hold", at);
        }
        model.parameters.push_back(parameter);
        return true;
    }
    // Numeric parameters have to be float; integer and boolean ones fall through to the refusal.
    if (type.type == kTypeFloat && type.typeClass == kClassScalar && type.rows == 1 &&
        type.columns == 1)
        parameter.kind = ParameterKind::Float;
    else if (type.type == kTypeFloat && type.typeClass == kClassVector && type.rows == 4 &&
             type.columns == 1)
        parameter.kind = ParameterKind::Float4; // a vector's type gives columns first
    else if (type.type == kTypeFloat && type.typeClass == kClassMatrixRows && type.rows == 4 &&
             type.columns == 4)
        parameter.kind = ParameterKind::Float4x4;
    else
        return Fail("a numeric parameter of a shape the program's effect does not hold", at);
    for (unsigned v = 0; v < FloatCount(parameter.kind); ++v)
    {
        uint32_t word = 0;
        if (!UWord(uint64_t(valueOffset) + 4 * v, word))
            return false;
        // The word already holds the float's bits, so it is copied and not converted.
        float value = 0.0f;
        std::memcpy(&value, &word, 4);
        parameter.values.push_back(value);
    }
    model.parameters.push_back(parameter);
    return true;
}

// count annotations from the reading position on: names present (the
// platform takes the length of each), numbers or a string. A string's text
// is an object, read later: until then its words hold the object's id and
// the byte of the annotation.
bool CModelReader::Annotations(uint32_t count, std::vector<AnnotationDecl>& annotations)
{
    // An annotation takes two words in the stream, so with 100 bytes left at most 12 can follow.
    // The subtraction relies on position not being past the end, which holds after a successful
    // Next.
    if (count > (size - position) / 8)
        return Fail(kUnreadable, static_cast<size_t>(position));
    for (uint32_t a = 0; a < count; ++a)
    {
        const size_t at = static_cast<size_t>(position);
        uint32_t typeOffset = 0, valueOffset = 0;
        RawType type;
        AnnotationDecl annotation;
        if (!Next(typeOffset) || !Next(valueOffset) || !Type(typeOffset, type) ||
            !String(type.name, annotation.name))
            return false;
        if (annotation.name.empty())
            return Fail("an annotation without a name", at);
        // Types 1 to 3, of which kTypeFloat is the last, in a scalar, vector or matrix class.
        const bool numbers =
            type.typeClass <= kClassMatrixColumns && type.type >= 1 && type.type <= kTypeFloat;
        const bool text = type.typeClass == kClassObject && type.type == kTypeString;
        if (type.elements != 0 || !(numbers || text))
            return Fail("an annotation of a kind the program's effect does not hold", at);
        annotation.type = type.type;
        // Type reads no dimensions for an object, so a text is given fixed ones: class 0, one by
        // one.
        annotation.typeClass = text ? 0 : type.typeClass;
        annotation.rows = text ? 1 : type.rows;
        annotation.columns = text ? 1 : type.columns;
        if (text)
        {
            uint32_t id = 0;
            if (!UWord(valueOffset, id))
                return false;
            annotation.words = {id, static_cast<uint32_t>(at)};
            annotations.push_back(annotation);
            continue;
        }
        for (uint32_t w = 0; w < type.rows * type.columns; ++w)
        {
            uint32_t word = 0;
            if (!UWord(uint64_t(valueOffset) + 4 * w, word))
                return false;
            annotation.words.push_back(word);
        }
        annotations.push_back(annotation);
    }
    return true;
}

// The texts of the string annotations, from the objects their ids name.
bool CModelReader::Texts(std::vector<AnnotationDecl>& annotations)
{
    // Needs the object table to be complete, and runs once per list: it clears the two words it
    // works from, so a second pass would find none. Number annotations are left as they are.
    for (AnnotationDecl& annotation : annotations)
    {
        if (annotation.type != kTypeString)
            continue;
        const uint32_t id = annotation.words[0];
        // Refuses an id past the table, an object that no entry filled, and one of no bytes. An
        // object holding just a NUL passes and gives an empty text.
        if (id >= objects.size() || !objects[id].data || objects[id].size == 0)
            return Fail("a string annotation without its text", annotation.words[1]);
        const char* chars = reinterpret_cast<const char*>(objects[id].data);
        annotation.text.assign(chars, TextLength(chars, objects[id].size));
        annotation.words.clear();
    }
    return true;
}

// A technique's or a pass's head: its name, its annotations, the count of
// what follows.
bool CModelReader::Head(std::string& name, uint32_t& count,
                        std::vector<AnnotationDecl>& annotations)
{
    uint32_t nameOffset = 0, annotationCount = 0;
    // The && chain fixes the order of reading: three words, then the annotations that follow them
    // in the stream. String looks into block U and does not disturb the position.
    return Next(nameOffset) && Next(annotationCount) && Next(count) && String(nameOffset, name) &&
           Annotations(annotationCount, annotations);
}

// The pass count needs no bound of its own, since each pass reads at least its three head words
// and the loop stops where the file ends.
bool CModelReader::Technique(EffectSource& model)
{
    TechniqueDecl technique;
    uint32_t passes = 0;
    if (!Head(technique.name, passes, technique.annotations))
        return false;
    passStates.emplace_back();
    for (uint32_t p = 0; p < passes; ++p)
    {
        const size_t passAt = static_cast<size_t>(position);
        PassDecl pass;
        uint32_t states = 0;
        if (!Head(pass.name, states, pass.annotations))
            return false;
        // With 40 bytes left at most two records fit. The fault points at the count, the third
        // word of the pass head.
        if (states > (size - position) / kStateRecordSize)
            return Fail(kUnreadable, passAt + 8);
        // Added even for a pass without states, so that the list's index remains the pass number.
        passStates.back().emplace_back();
        for (uint32_t n = 0; n < states; ++n)
        {
            if (!StateRecord(position, false, passStates.back().back()))
                return false;
            position += kStateRecordSize;
        }
        technique.passes.push_back(pass);
    }
    model.techniques.push_back(technique);
    return true;
}

// Attaches one resource to the state record it completes. All parameters and techniques must have
// been read before, as the target is found by its indices. The element word is read but plays no
// part.
bool CModelReader::Resource()
{
    const size_t at = static_cast<size_t>(position);
    uint32_t technique = 0, index = 0, element = 0, stateIndex = 0, usage = 0, length = 0;
    if (!Next(technique) || !Next(index) || !Next(element) || !Next(stateIndex) || !Next(usage) ||
        !Next(length))
        return false;
    const uint64_t dataAt = position;
    if (dataAt > size || length > size - dataAt)
        return Fail(kUnreadable, at);
    // Data is padded to whole words: a length of 5 moves the position by 8. The padding can carry
    // it past the end of the file, which the next bounded read then reports.
    position += (uint64_t(length) + 3) & ~uint64_t(3);
    if (usage == kUsageArraySelector)
        return Fail("an array selector, which the program's effect does not hold", at);
    RawState* target = nullptr;
    // Without a technique, index is a parameter number and stateIndex one of its sampler states.
    // Otherwise the three numbers are technique, pass and state.
    if (technique == kNone)
    {
        if (index < samplerStates.size() && stateIndex < samplerStates[index].size())
            target = &samplerStates[index][stateIndex];
    }
    else if (technique < passStates.size() && index < passStates[technique].size() &&
             stateIndex < passStates[technique][index].size())
    {
        target = &passStates[technique][index][stateIndex];
    }
    if (!target)
        return Fail(kUnreadable, at);
    // A RawState has room for one resource, and a second would silently replace or mix with the
    // first.
    if (target->hasResource)
        return Fail("a state given two resources", at);
    target->hasResource = true;
    target->resourceAt = at;
    if (usage == kUsageParameterName)
    {
        // The name is copied up to its first NUL, while code stays in the file's bytes and is only
        // pointed at.
        const char* chars = reinterpret_cast<const char*>(bytes + dataAt);
        target->name.assign(chars, TextLength(chars, length));
    }
    else
    {
        target->code = bytes + dataAt;
        target->codeSize = length;
        target->codeAt = static_cast<size_t>(dataAt);
    }
    return true;
}

// Turns a shader state into fresh bytecode. Code attached by a resource takes precedence over an
// object named in block U.
bool CModelReader::Shader(const RawState& raw, const EffectSource& model, StateDecl& out)
{
    RawType type;
    if (!Type(raw.typeOffset, type))
        return false;
    // The operation says which kind of shader is due; the value's type and the version token of
    // the code must both agree with it.
    const bool pixel = raw.operation == EffectStates::kOperationPixelShader;
    if (type.typeClass != kClassObject ||
        type.type != (pixel ? kTypePixelShader : kTypeVertexShader))
        return Fail(kWrongValue, raw.at + 8);
    // The second half catches a resource that brought an empty name: it left neither a name nor
    // code.
    if (!raw.name.empty() || (raw.hasResource && !raw.code))
        return Fail("a shader state bound to a parameter, which the program's effect does not "
                    "hold",
                    raw.at);
    ObjectData code = {raw.code, raw.codeSize, raw.codeAt};
    if (!code.data)
    {
        // Code can also come as the object the state's value names.
        uint32_t id = 0;
        if (!UWord(raw.valueOffset, id))
            return false;
        // An id past the table leaves code empty, to be refused just below.
        if (id < objects.size())
            code = objects[id];
    }
    if (!code.data || code.size == 0)
        return Fail("a shader state without shader code", raw.at);
    uint32_t version = 0;
    if (code.size < 4 || !FileWord(code.at, version))
        return Fail(kUnreadable, code.at);
    if (EffectLimits::IsPixelShader(version) != pixel)
        return Fail("shader code of the other kind than its state", code.at);
    CEffectCursor cursor(bytes + code.at, code.size, code.at, state);
    // One rewriter per shader, since loop counts and the table-seen flag must not carry over from
    // another.
    CShaderRewriter rewriter(model);
    // Tokens and bindings are complete only when the whole check succeeds, so the bytecode is not
    // begun before.
    if (!CheckShaderCodeRange(cursor, &rewriter))
        return false;
    out.form = StateForm::Shader;
    out.pixelShader = pixel;
    out.bytecode.clear();
    // The rewriter's tokens hold instructions alone; the version token goes in front of them and
    // the end token behind. A constant table is inserted only if there are bindings to put in it.
    out.bytecode.push_back(version);
    out.bytecode.insert(out.bytecode.end(), rewriter.tokens.begin(), rewriter.tokens.end());
    out.bytecode.push_back(kEndToken);
    if (!rewriter.bindings.empty())
        InsertConstantTable(out.bytecode, rewriter.bindings);
    return true;
}

// Resolves a gathered record into a StateDecl by the rule for its operation. Shader states go on
// to Shader, plain values are finished in the first switch, and states that take a parameter
// continue below it.
bool CModelReader::State(const RawState& raw, const EffectSource& model, StateDecl& out)
{
    // Comes before RuleOf, so that the rule is asked for known operations only.
    if (raw.operation >= EffectStates::kOperations)
        return Fail(kUnreadable, raw.at);
    const StateRule rule = EffectStates::RuleOf(raw.operation);
    out.operation = raw.operation;
    out.index = raw.index;
    if (raw.inSampler && !rule.samplerState)
        return Fail("a state that does not belong among a sampler's states", raw.at);
    // Inside a sampler the platform ignores the index.
    if (!raw.inSampler && raw.index >= rule.indices)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "a state index past the %u its state has",
                      static_cast<unsigned>(rule.indices));
        return Fail(text, raw.at + 4);
    }
    switch (rule.kind)
    {
    case StateValueKind::Unheld:
        return Fail("an integer or boolean constant state, which the program's effect does not "
                    "hold",
                    raw.at);
    case StateValueKind::VertexShader:
    case StateValueKind::PixelShader:
        return Shader(raw, model, out);
    case StateValueKind::Word:
    {
        // The value of such a state lies in block U, so a resource has nothing to complete here.
        if (raw.hasResource)
            return Fail("a state that takes a value of its own bound to a parameter",
                        raw.resourceAt);
        RawType type;
        if (!Type(raw.typeOffset, type))
            return false;
        if (type.typeClass != kClassScalar || type.rows != 1 || type.columns != 1 ||
            type.elements != 0)
            return Fail(kWrongValue, raw.at + 8);
        out.form = StateForm::Constant;
        // The 32 bits are kept as they are; whether they stand for a float or an integer is not
        // looked at.
        return UWord(raw.valueOffset, out.value);
    }
    default:
        break;
    }
    // The rest take a parameter, named by a resource.
    if (raw.name.empty())
        return Fail(kWrongValue, raw.at + 8);
    // Takes the first parameter of that name, should several share it.
    int found = -1;
    for (size_t p = 0; p < model.parameters.size() && found < 0; ++p)
    {
        if (model.parameters[p].name == raw.name)
            found = static_cast<int>(p);
    }
    if (found < 0)
        return Fail("a state bound to a parameter the effect does not have", raw.resourceAt);
    const ParameterKind kind = model.parameters[found].kind;
    bool fits = false;
    switch (rule.kind)
    {
    case StateValueKind::Vector:
        fits = kind == ParameterKind::Float4;
        break;
    case StateValueKind::Matrix:
        fits = kind == ParameterKind::Float4x4;
        break;
    case StateValueKind::Texture:
        fits = kind == ParameterKind::Texture;
        break;
    case StateValueKind::Sampler:
        fits = kind == ParameterKind::Sampler;
        break;
    default: // shader constants
        // A rule with registers 0 accepts any numeric kind; otherwise the parameter must fill
        // exactly that many.
        fits = IsNumeric(kind) && (rule.registers == 0 || rule.registers == RegisterCount(kind));
        // The index alone can be in range while the last register is not. With 256 indices, a
        // parameter of four registers fits at 252 (ending at 256) but not at 253.
        if (fits && uint64_t(raw.index) + RegisterCount(kind) > rule.indices)
        {
            char text[96];
            std::snprintf(text, sizeof(text), "a constant binding past register %u",
                          static_cast<unsigned>(rule.indices));
            return Fail(text, raw.at + 4);
        }
        break;
    }
    if (!fits)
        return Fail("a state bound to a parameter of another kind than its state takes",
                    raw.resourceAt);
    out.form = StateForm::Reference;
    // The reference is kept both by name and by position in model.parameters, so reordering the
    // parameters afterwards would break the second.
    out.reference = raw.name;
    out.referenceIndex = found;
    return true;
}

// Follows the file's layout, and the order of steps matters: objects before Texts, and all
// parameters and resources before any State. On failure the model keeps what had been read so far.
bool CModelReader::Read(EffectSource& model)
{
    model = EffectSource();
    uint32_t word = 0;
    if (!FileWord(4, word))
        return false;
    uSize = word;
    // Relies on size being at least kHeaderSize, which ReadEffectModel makes sure of; otherwise
    // the subtraction would wrap.
    if (uSize > size - kHeaderSize)
        return Fail(kUnreadable, 4);
    position = kHeaderSize + uSize;
    // The third count is stepped over to reach the fourth, which gives the number of object ids.
    uint32_t parameters = 0, techniques = 0, ignored = 0, objectCount = 0;
    if (!Next(parameters) || !Next(techniques) || !Next(ignored) || !Next(objectCount))
        return false;
    // The check bounds each count by the file's size.
    if (parameters > size / 16 || techniques > size / 12 || objectCount > size / 4 + 1)
        return Fail(kUnreadable, static_cast<size_t>(position));
    for (uint32_t p = 0; p < parameters; ++p)
    {
        if (!Parameter(model))
            return false;
    }
    for (uint32_t t = 0; t < techniques; ++t)
    {
        if (!Technique(model))
            return false;
    }
    uint32_t objectEntries = 0, resources = 0;
    if (!Next(objectEntries) || !Next(resources))
        return false;
    // Least sizes in the stream: an object entry has two words before its data, a resource six.
    if (objectEntries > size / 8 || resources > size / 24)
        return Fail(kUnreadable, static_cast<size_t>(position));
    // Entries fill their slots in any order, and ids without an entry keep null data.
    objects.assign(objectCount, ObjectData());
    for (uint32_t o = 0; o < objectEntries; ++o)
    {
        const size_t at = static_cast<size_t>(position);
        uint32_t id = 0, length = 0;
        if (!Next(id) || !Next(length))
            return false;
        if (position > size || length > size - position || id >= objectCount)
            return Fail(kUnreadable, at);
        // If two entries give the same id, the later one stays.
        objects[id] = {bytes + position, length, static_cast<size_t>(position)};
        position += (uint64_t(length) + 3) & ~uint64_t(3);
    }
    for (uint32_t r = 0; r < resources; ++r)
    {
        if (!Resource())
            return false;
    }
    for (ParameterDecl& parameter : model.parameters)
    {
        if (!Texts(parameter.annotations))
            return false;
    }
    for (TechniqueDecl& technique : model.techniques)
    {
        if (!Texts(technique.annotations))
            return false;
        for (PassDecl& pass : technique.passes)
        {
            if (!Texts(pass.annotations))
                return false;
        }
    }
    // Left until every parameter is known, because a sampler state may name a texture declared
    // after the sampler.
    for (size_t p = 0; p < model.parameters.size(); ++p)
    {
        for (const RawState& raw : samplerStates[p])
        {
            StateDecl decl;
            if (!State(raw, model, decl))
                return false;
            // Appended after State succeeds. Only the parameter's own list grows, so
            // model.parameters keeps its positions while referenceIndex values refer to them.
            model.parameters[p].states.push_back(decl);
        }
    }
    for (size_t t = 0; t < model.techniques.size(); ++t)
    {
        for (size_t p = 0; p < model.techniques[t].passes.size(); ++p)
        {
            for (const RawState& raw : passStates[t][p])
            {
                StateDecl decl;
                if (!State(raw, model, decl))
                    return false;
                model.techniques[t].passes[p].states.push_back(decl);
            }
        }
    }
    return true;
}
} // namespace

// Expects data that has passed CheckEffectFile, which it does not run itself. Null data or fewer
// than 8 bytes are refused before model is touched; after a later failure model may be partly
// filled and should not be used.
bool ReadEffectModel(const void* data, size_t size, EffectSource& model, char* fault,
                     size_t faultSize)
{
    EffectCheckState state(size, fault, faultSize);
    if (!data || size < kHeaderSize)
        return state.Fail(kUnreadable, 0);
    CModelReader reader(static_cast<const uint8_t*>(data), size, state);
    return reader.Read(model);
}

// Reads the effect into a model, writes it anew and checks the result as a file of its own. On
// false, rewritten is empty; on true it holds bytes built by WriteEffect and not copied from the
// input.
bool RewriteCheckedEffect(const void* data, size_t size, std::vector<uint8_t>& rewritten,
                          char* fault, size_t faultSize)
{
    rewritten.clear();
    EffectSource model;
    if (!ReadEffectModel(data, size, model, fault, faultSize))
        return false;
    rewritten = WriteEffect(model);
    // A buffer apart from fault, because the message is formatted into fault with this text as its
    // argument, and the two must not overlap.
    char check[160] = "";
    if (!CheckEffectFile(rewritten.data(), rewritten.size(), check, sizeof(check)))
    {
        if (fault && faultSize > 0)
            std::snprintf(fault, faultSize, "the effect written anew fails the check: %s", check);
        rewritten.clear();
        return false;
    }
    return true;
}
