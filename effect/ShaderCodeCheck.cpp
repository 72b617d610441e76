#include "effect/ShaderCodeCheck.h"

#include "effect/EffectFormat.h"
#include "effect/EffectLimits.h"

using namespace EffectFormat;
using namespace EffectLimits;

namespace
{
constexpr uint32_t kVersionVertex = kVertexShaderVersionTag >> 16;
constexpr uint32_t kVersionPixel = kPixelShaderVersionTag >> 16;

// The constant table's records (D3DXSHADER_CONSTANTTABLE, _CONSTANTINFO,
// _TYPEINFO, _STRUCTMEMBERINFO); offsets count from the table's start.
constexpr uint32_t kConstantTableHeaderSize = 28;
constexpr uint32_t kConstantInfoSize = 20;
constexpr uint32_t kConstantTypeSize = 16;
constexpr uint32_t kMemberInfoSize = 8;
constexpr uint32_t kRegisterSetBool = 0;
constexpr uint32_t kRegisterSetInt4 = 1;
constexpr uint32_t kRegisterSetSampler = 3;
constexpr uint32_t kConstantClassStruct = 5;
// Registers of the sets other than float4 that a constant may name.
constexpr uint32_t kOtherSetRegisters = 16;

uint16_t Low(uint32_t word)
{
    return static_cast<uint16_t>(word & 0xFFFF);
}

uint16_t High(uint32_t word)
{
    return static_cast<uint16_t>(word >> 16);
}

// The constant table of a shader, read the way the platform's reader walks
// it: every constant's type by recursion into array elements and structure
// members, its default value as one run of bytes over all of them.
class CConstantTable
{
public:
    CConstantTable(const CEffectCursor& table, uint32_t version) : table(table), version(version) {}

    bool Check()
    {
        uint32_t headerSize = 0, creator = 0, count = 0, infoOffset = 0, target = 0, ignored = 0;
        if (!table.Holds(0, kConstantTableHeaderSize))
            return table.Fail("a shader constant table without its header", 0);
        if (!table.WordAt(0, headerSize, "") || !table.WordAt(4, creator, "") ||
            !table.WordAt(8, ignored, "") || !table.WordAt(12, count, "") ||
            !table.WordAt(16, infoOffset, "") || !table.WordAt(24, target, ""))
            return false;
        if (headerSize != kConstantTableHeaderSize)
            return table.Fail("a shader constant table without its header", 0);
        if ((creator && !table.EndsInNul(creator, kStringOutside, 4)) ||
            (target && !table.EndsInNul(target, kStringOutside, 24)))
            return false;
        if (count > table.Size() / kConstantInfoSize ||
            !table.Holds(infoOffset, uint64_t(count) * kConstantInfoSize))
            return table.Fail("shader constants outside their table", 12);
        for (uint32_t c = 0; c < count; ++c)
        {
            if (!Constant(infoOffset + c * kConstantInfoSize))
                return false;
        }
        return true;
    }

private:
    static constexpr const char* kStringOutside =
        "a shader constant table string outside the table";
    static constexpr const char* kPlaceOutside =
        "a shader constant naming a place outside its table";

    bool Constant(uint32_t at)
    {
        uint32_t name = 0, registers = 0, count = 0, typeInfo = 0, defaultValue = 0;
        if (!table.WordAt(at, name, "") || !table.WordAt(at + 4, registers, "") ||
            !table.WordAt(at + 8, count, "") || !table.WordAt(at + 12, typeInfo, "") ||
            !table.WordAt(at + 16, defaultValue, ""))
            return false;
        if (!table.EndsInNul(name, kPlaceOutside, at))
            return false;
        // The platform sets the registers a constant names on the device.
        const uint32_t set = Low(registers);
        const uint32_t first = High(registers);
        const uint32_t length = Low(count);
        if (set > kRegisterSetSampler)
            return table.Fail("a shader constant of an unknown register set", at + 4);
        const uint32_t available =
            set == kRegisterSetBool || set == kRegisterSetInt4 || set == kRegisterSetSampler
                ? kOtherSetRegisters
                : FloatConstantRegisters(version);
        if (uint64_t(first) + length > available)
            return table.Fail("a shader constant beyond the registers of its model", at + 4);
        uint64_t bytes = 0, entries = 0;
        if (!Type(typeInfo, at + 12, false, 0, bytes, entries))
            return false;
        if (!table.Expand(entries, at + 12))
            return false;
        // The default value is read for the constant's whole size.
        if (defaultValue && !table.Holds(defaultValue, bytes))
            return table.Fail("a shader constant default value running past its table", at + 16);
        return true;
    }

    // The type description at offset (named by the word at from): its size
    // in bytes and the entries the platform makes for it.
    bool Type(uint32_t offset, size_t from, bool isElement, int depth, uint64_t& bytes,
              uint64_t& entries)
    {
        if (depth > kMaxNesting)
            return table.Fail("shader constant types nested too deeply", from);
        if (!table.Holds(offset, kConstantTypeSize))
            return table.Fail(kPlaceOutside, from);
        uint32_t classAndType = 0, shape = 0, arrayAndMembers = 0, memberInfo = 0;
        if (!table.WordAt(offset, classAndType, "") || !table.WordAt(offset + 4, shape, "") ||
            !table.WordAt(offset + 8, arrayAndMembers, "") ||
            !table.WordAt(offset + 12, memberInfo, ""))
            return false;
        const uint32_t rows = Low(shape), columns = High(shape);
        const uint32_t elements = isElement ? 1 : Low(arrayAndMembers);
        const uint32_t members = High(arrayAndMembers);
        if (elements > 1)
        {
            // Each element is the same type once more, read as one element.
            uint64_t elementBytes = 0, elementEntries = 0;
            if (!Type(offset, from, true, depth + 1, elementBytes, elementEntries))
                return false;
            bytes = SaturatedProduct(elements, elementBytes);
            entries = SaturatedSum(elements, SaturatedProduct(elements, elementEntries));
            return true;
        }
        if (Low(classAndType) == kConstantClassStruct && members)
        {
            if (!table.Holds(memberInfo, uint64_t(members) * kMemberInfoSize))
                return table.Fail("shader constant members outside their table", offset + 12);
            bytes = 0;
            entries = members;
            for (uint32_t m = 0; m < members; ++m)
            {
                const uint32_t member = memberInfo + m * kMemberInfoSize;
                uint32_t name = 0, type = 0;
                uint64_t memberBytes = 0, memberEntries = 0;
                if (!table.WordAt(member, name, "") || !table.WordAt(member + 4, type, "") ||
                    !table.EndsInNul(name, kPlaceOutside, member) ||
                    !Type(type, member + 4, false, depth + 1, memberBytes, memberEntries))
                    return false;
                bytes = SaturatedSum(bytes, memberBytes);
                entries = SaturatedSum(entries, memberEntries);
            }
            return true;
        }
        bytes = SaturatedProduct(SaturatedProduct(4, elements), SaturatedProduct(rows, columns));
        entries = 0;
        return true;
    }

    CEffectCursor table;
    uint32_t version;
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

bool CheckRegister(const CEffectCursor& code, size_t at, uint32_t version)
{
    uint32_t token = 0;
    if (!code.WordAt(at, token, "a shader instruction running past the code", at))
        return false;
    if (!(token & 0x80000000u))
        return code.Fail("a shader parameter without its marker bit", at);
    const uint32_t type = ((token >> 28) & 0x7) | ((token >> 8) & 0x18);
    const uint32_t number = token & 0x7FF;
    if (number >= RegisterCount(type, version))
        return code.Fail("a shader register beyond what its model has", at);
    return true;
}

// The instructions after the version token: each comment inside the code (a
// constant table well formed), each instruction of a known opcode with its
// parameters inside the code and registers its model has, and the end token
// last of all.
bool CheckInstructions(const CEffectCursor& code, uint32_t version, IShaderCodeVisitor* visitor)
{
    const bool pixel = IsPixelShader(version);
    const uint32_t major = MajorVersion(version), minor = MinorVersion(version);
    const size_t end = code.Size() - 4;
    size_t at = 4;
    while (at < end)
    {
        uint32_t token = 0;
        if (!code.WordAt(at, token, "a shader instruction running past the code", at))
            return false;
        const uint32_t opcode = token & 0xFFFF;
        if (opcode == kCommentOpcode)
        {
            const size_t words = (token >> 16) & 0x7FFF;
            if (words > (end - at - 4) / 4)
                return code.Fail("a shader comment running past the code", at);
            uint32_t tag = 0;
            if (words >= 1 && !code.WordAt(at + 4, tag, "", at))
                return false;
            if (words >= 1 && tag == kConstantTableTag)
            {
                CConstantTable table(code.Range(at + 8, (words - 1) * 4), version);
                if (!table.Check())
                    return false;
            }
            if (visitor && !visitor->OnComment(code, at, 1 + words))
                return false;
            at += 4 + words * 4;
            continue;
        }
        if (token & 0x80000000u)
            return code.Fail("a shader parameter where an instruction belongs", at);
        if (opcode == kOpcodePhase)
        {
            if (visitor && !visitor->OnInstruction(code, at, 1))
                return false;
            at += 4;
            continue;
        }
        if (opcode > kOpcodeLast || kParameterCounts[opcode] == kNoSuchOpcode)
            return code.Fail("a shader instruction of an unknown opcode", at);
        size_t parameters = kParameterCounts[opcode];
        if (major >= 2)
        {
            // From model 2 on, the instruction token says how many follow.
            parameters = (token >> 24) & 0xF;
        }
        else if (pixel && minor >= 4 && (opcode == kOpcodeTex || opcode == kOpcodeTexCoord))
        {
            parameters = 2;
        }
        if (parameters > (end - at - 4) / 4)
            return code.Fail("a shader instruction running past the code", at);
        // Which parameter tokens name registers: def and its kin carry
        // values after their register, dcl a usage before it.
        size_t first = 0, last = parameters;
        if (opcode == kOpcodeDef || opcode == kOpcodeDefI || opcode == kOpcodeDefB)
            last = parameters > 0 ? 1 : 0;
        else if (opcode == kOpcodeDcl)
            first = 1;
        for (size_t p = first; p < last; ++p)
        {
            if (!CheckRegister(code, at + 4 + 4 * p, version))
                return false;
        }
        // Models 1.x count their parameters; a token left over means the
        // count above does not fit this instruction.
        if (major < 2 && opcode != kOpcodeSinCos)
        {
            const size_t next = at + 4 + 4 * parameters;
            uint32_t following = 0;
            if (next < end && !code.WordAt(next, following, "", next))
                return false;
            if (next < end && (following & 0x80000000u) && (following & 0xFFFF) != kCommentOpcode)
                return code.Fail("a shader instruction with parameters to spare", next);
        }
        if (visitor && !visitor->OnInstruction(code, at, 1 + parameters))
            return false;
        at += 4 + 4 * parameters;
    }
    if (at != end)
        return code.Fail("shader code whose last instruction covers its end", end);
    return true;
}
} // namespace

bool CheckShaderCodeRange(const CEffectCursor& code, IShaderCodeVisitor* visitor)
{
    const size_t size = code.Size();
    if (size < 8 || size % 4 != 0)
        return code.Fail("shader code of a bad size", 0);
    uint32_t version = 0, endToken = 0;
    if (!code.WordAt(0, version, "shader code of a bad size", 0) ||
        !code.WordAt(size - 4, endToken, "shader code of a bad size", 0))
        return false;
    if (version >> 16 != kVersionVertex && version >> 16 != kVersionPixel)
        return code.Fail("shader code without a version token", 0);
    if (endToken != kEndToken)
        return code.Fail("shader code without its end token", size - 4);
    if (MajorVersion(version) < 1 || MajorVersion(version) > 3)
        return code.Fail("shader code of a model other than 1 to 3", 0);
    return CheckInstructions(code, version, visitor);
}

bool CheckShaderCode(const uint8_t* code, size_t size, char* fault, size_t faultSize)
{
    EffectCheckState state(size, fault, faultSize);
    if (!code)
        return state.Fail("no data", 0);
    return CheckShaderCodeRange(CEffectCursor(code, size, 0, state));
}
