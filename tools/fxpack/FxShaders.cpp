/*
 * Turns the assembly text in an effect's passes into bytecode, then rewrites that bytecode so it
 * carries its own multi-register bindings. AssembleShaders has to run before
 * MoveBindingsIntoShaders: the second step reads the version token at bytecode[0] and puts a table
 * right behind it. Both walk techniques, passes and states in order, change the EffectSource in
 * place and stop at the first problem with a line and text in SourceError, so after a failure the
 * passes already handled stay changed. The constant table is built as bytes, with offsets counted
 * from its own start, and is packed into words only at the end.
 */
#include "tools/fxpack/FxShaders.h"

#include "effect/EffectFormat.h"
#include "effect/EffectLimits.h"
#include "tools/fxpack/FxStates.h"

#include <cctype>
#include <cstdlib>

namespace
{
// The high half of a version token tells vertex from pixel shaders; the low half holds the major
// version in bits 8 to 15 and the minor in bits 0 to 7.
constexpr uint32_t kVersionTagMask = 0xFFFF0000;
const char kCreator[] = "fxpack";

// A pixel token whose low half is 0x0201 gives "ps_2_1". The result goes into error texts and is
// also the target string of the constant table.
std::string VersionName(uint32_t version)
{
    std::string name =
        (version & kVersionTagMask) == EffectFormat::kPixelShaderVersionTag ? "ps_" : "vs_";
    return name + std::to_string((version >> 8) & 0xFF) + "_" + std::to_string(version & 0xFF);
}

// Counts from 1, so text without a line feed is one line and "a\nb" is two.
int CountLines(const std::string& text)
{
    int lines = 1;
    for (char c : text)
    {
        if (c == '\n')
            ++lines;
    }
    return lines;
}

// Carriage returns count as blanks, so a message with CRLF line ends leaves no stray character
// behind.
std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Reads the digits at text[pos], leaving pos behind them; -1 when there are none.
int ReadNumber(const std::string& text, size_t& pos)
{
    size_t start = pos;
    // Nine digits at most keep the value within int for atoi. A tenth digit stays at pos, where
    // the callers look for a colon, comma or parenthesis and so reject the prefix.
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) &&
           pos - start < 9)
        ++pos;
    if (pos == start)
        return -1;
    return std::atoi(text.substr(start, pos - start).c_str());
}

unsigned MajorVersion(uint32_t version)
{
    return (version >> 8) & 0xFF;
}

// Shader model 3 does not mix with earlier models in one pass: a vs_3_0
// needs a ps_3_0 and the other way round. A constant binding must name
// registers the pass's shader has.
bool CheckPassShaders(const EffectSource& effect, const PassDecl& pass, SourceError& error)
{
    // These point into pass.states. If a pass has several shaders of one kind, the last one
    // counts.
    const StateDecl* shaders[2] = {nullptr, nullptr}; // vertex, pixel
    for (const StateDecl& state : pass.states)
    {
        // The empty test guards the reads of bytecode[0] below.
        if (state.form == StateForm::Shader && !state.bytecode.empty())
            shaders[state.pixelShader ? 1 : 0] = &state;
    }
    // Only the side of the model 3 border matters: vs_1_1 with ps_2_0 passes, vs_3_0 with ps_2_0
    // does not. A pass with just one of the shaders has nothing to compare.
    if (shaders[0] && shaders[1] &&
        (MajorVersion(shaders[0]->bytecode[0]) >= 3) !=
            (MajorVersion(shaders[1]->bytecode[0]) >= 3))
    {
        // The error goes to whichever shader stands later in the source, since the earlier one set
        // the model. On the same line the pixel shader is taken.
        const StateDecl* later = shaders[0]->line > shaders[1]->line ? shaders[0] : shaders[1];
        const StateDecl* other = later == shaders[0] ? shaders[1] : shaders[0];
        bool laterIsModel3 = MajorVersion(later->bytecode[0]) >= 3;
        error.line = later->shaderLine;
        error.text = std::string("expected a ") + (later->pixelShader ? "pixel" : "vertex") +
                     " shader of " + (laterIsModel3 ? "model 2 or below" : "model 3") +
                     " to go with the " + VersionName(other->bytecode[0]) +
                     " (shader model 3 does not mix with earlier models), found " +
                     VersionName(later->bytecode[0]);
        return false;
    }
    for (const StateDecl& state : pass.states)
    {
        const StateInfo* info = FindStateByOperation(state.operation);
        if (!info || state.form != StateForm::Reference ||
            (info->stateClass != StateClass::VertexConstant &&
             info->stateClass != StateClass::PixelConstant))
            continue;
        const StateDecl* shader = shaders[info->stateClass == StateClass::PixelConstant ? 1 : 0];
        // Without a shader of that kind there is no register limit to test against.
        // MoveBindingsIntoShaders later refuses such a binding if it needs several registers.
        if (!shader)
            continue;
        // Relies on referenceIndex being resolved already; its default of -1 is no valid index.
        const ParameterDecl& parameter = effect.parameters[state.referenceIndex];
        unsigned count = EffectLimits::FloatConstantRegisters(shader->bytecode[0]);
        // The sum is the first register after the binding, so it may equal the limit. With 32
        // registers a float4x4 at 28 ends at 32 and fits, while one at 29 reaches 33 and is
        // refused.
        if (state.index + RegisterCount(parameter.kind) > count)
        {
            error.line = state.line;
            error.text = "expected a binding that ends below register " + std::to_string(count) +
                         " of " + VersionName(shader->bytecode[0]) + ", found '" + parameter.name +
                         "'";
            return false;
        }
    }
    return true;
}

bool CheckShader(const StateDecl& state, SourceError& error)
{
    const std::vector<uint32_t>& code = state.bytecode;
    uint32_t wanted = state.pixelShader ? EffectFormat::kPixelShaderVersionTag
                                        : EffectFormat::kVertexShaderVersionTag;
    const char* stateName = state.pixelShader ? "PixelShader" : "VertexShader";
    // Set before the tests, so error.line changes even when the shader passes.
    error.line = state.shaderLine;
    // The smallest accepted shader is a version token and an end token. Testing the size first
    // keeps back() and code[0] within the vector.
    if (code.size() < 2 || code.back() != EffectFormat::kEndToken)
    {
        error.text =
            std::string("expected assembly that gives a complete shader for '") + stateName + "'";
        return false;
    }
    if ((code[0] & kVersionTagMask) != wanted)
    {
        error.text = std::string("expected a ") + (state.pixelShader ? "pixel" : "vertex") +
                     " shader for '" + stateName + "', found " + VersionName(code[0]);
        return false;
    }
    return true;
}

// Low byte first whatever the host's byte order: 0x11223344 is stored as 44 33 22 11. It
// overwrites existing bytes, so the four at this offset must be there already.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutHalf(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Returns where the text starts, counted from the table's start, and ends it with a zero byte. The
// vector may move as it grows, so callers keep offsets and not pointers.
uint32_t AppendString(std::vector<uint8_t>& bytes, const std::string& text)
{
    uint32_t offset = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return offset;
}

struct TableType
{
    uint16_t typeClass, rows, columns;
};

// MoveBindingsIntoShaders passes on only kinds of two or more registers, which leaves Float4x4;
// the scalar and vector cases serve direct callers of InsertConstantTable.
TableType TableTypeOf(ParameterKind kind)
{
    switch (kind)
    {
    case ParameterKind::Float:
        return {EffectFormat::kClassScalar, 1, 1};
    case ParameterKind::Float4:
        return {EffectFormat::kClassVector, 1, 4};
    default:
        // Column-major in the shader: m4x4 with the rows of the table's registers
        // then gives the row-vector product with the effect's row-major matrix.
        return {EffectFormat::kClassMatrixColumns, 4, 4};
    }
}
} // namespace

void SplitAssemblerMessage(const std::string& message, std::string& text, int& line)
{
    line = 0;
    std::string first;
    size_t start = 0;
    // Skips blank lines ahead of the first one with text. A last line without a line feed ends at
    // the message's size, which also ends the loop.
    while (start < message.size() && first.empty())
    {
        size_t end = message.find('\n', start);
        if (end == std::string::npos)
            end = message.size();
        first = Trim(message.substr(start, end - start));
        start = end + 1;
    }
    if (first.empty())
    {
        text = "the assembler gave no reason";
        return;
    }
    // The whole line is the fallback; it is replaced only once a complete prefix with a positive
    // number has been read.
    text = first;

    size_t pos = 0;
    if (first.compare(0, 5, "Line ") == 0)
    {
        pos = 5;
        int number = ReadNumber(first, pos);
        if (number > 0 && pos < first.size() && first[pos] == ':')
        {
            line = number;
            text = Trim(first.substr(pos + 1));
        }
        return;
    }
    size_t open = first.find('(');
    // A parenthesis after the first colon belongs to the message itself, not to a position prefix.
    // With no colon at all, find gives npos and the later search for "):" fails.
    if (open != std::string::npos && open < first.find(':'))
    {
        pos = open + 1;
        int number = ReadNumber(first, pos);
        size_t close = first.find("):", pos);
        // Accepts a line alone or a line with a column: "(5,3): error" gives 5 and "error", the
        // column being dropped.
        if (number > 0 && close != std::string::npos && pos < first.size() &&
            (first[pos] == ')' || first[pos] == ','))
        {
            line = number;
            text = Trim(first.substr(close + 2));
        }
    }
}

bool AssembleShaders(EffectSource& effect, IShaderAssembler& assembler, SourceError& error)
{
    for (TechniqueDecl& technique : effect.techniques)
    {
        for (PassDecl& pass : technique.passes)
        {
            for (StateDecl& state : pass.states)
            {
                if (state.form != StateForm::Shader)
                    continue;
                std::string message;
                // Starts from empty, so a second run does not add to earlier bytecode.
                state.bytecode.clear();
                if (!assembler.Assemble(state.shaderText, state.bytecode, message))
                {
                    std::string reason;
                    int line = 0;
                    SplitAssemblerMessage(message, reason, line);
                    int lastLine = CountLines(state.shaderText);
                    // An assembler may name a line past the end of the text; for a three-line
                    // shader, 9 becomes 3, so the report stays inside the asm block.
                    if (line > lastLine)
                        line = lastLine;
                    error.line = state.shaderLine + (line > 0 ? line - 1 : 0);
                    error.text = "expected valid shader assembly (" + reason + ")";
                    return false;
                }
                if (!CheckShader(state, error))
                    return false;
            }
            // Waits until all states of the pass are assembled, because a binding may stand before
            // its shader and the model check needs both shaders.
            if (!CheckPassShaders(effect, pass, error))
                return false;
        }
    }
    return true;
}

// Layout: header, one info record per binding, one type record per binding, then the strings. With
// two bindings the types start at 28 + 40 = 68 and the strings at 68 + 32 = 100. The bytecode must
// hold at least its version token.
void InsertConstantTable(std::vector<uint32_t>& bytecode,
                         const std::vector<ConstantBinding>& bindings)
{
    const size_t kHeaderSize = 28;
    const size_t kInfoSize = 20;
    const size_t kTypeSize = 16;
    size_t count = bindings.size();
    size_t infoStart = kHeaderSize;
    size_t typeStart = infoStart + kInfoSize * count;

    // Zero filling matters: fields not written below, such as the default value's offset and the
    // struct members, then read as absent.
    std::vector<uint8_t> table(typeStart + kTypeSize * count, 0);
    for (size_t i = 0; i < count; ++i)
    {
        const ConstantBinding& binding = bindings[i];
        size_t info = infoStart + kInfoSize * i;
        size_t type = typeStart + kTypeSize * i;
        TableType tableType = TableTypeOf(binding.kind);

        // The string is appended before PutWord's body runs, so the write goes into the vector as
        // it is after growing.
        PutWord(table, info + 0, AppendString(table, binding.name));
        PutHalf(table, info + 4, EffectFormat::kRegisterSetFloat4);
        PutHalf(table, info + 6, static_cast<uint16_t>(binding.firstRegister));
        PutHalf(table, info + 8, static_cast<uint16_t>(RegisterCount(binding.kind)));
        PutWord(table, info + 12, static_cast<uint32_t>(type));

        PutHalf(table, type + 0, tableType.typeClass);
        PutHalf(table, type + 2, EffectFormat::kTypeFloat);
        PutHalf(table, type + 4, tableType.rows);
        PutHalf(table, type + 6, tableType.columns);
        // One element, meaning the constant is not an array.
        PutHalf(table, type + 8, 1);
    }
    uint32_t creator = AppendString(table, kCreator);
    uint32_t target = AppendString(table, VersionName(bytecode[0]));
    // Pads to whole words for the packing below, so 101 bytes become 104. All strings must be in
    // by now.
    table.resize((table.size() + 3) & ~size_t(3), 0);

    // The header comes last because the creator and target offsets are known only after their
    // strings are appended.
    PutWord(table, 0, kHeaderSize);
    PutWord(table, 4, creator);
    PutWord(table, 8, bytecode[0]);
    PutWord(table, 12, static_cast<uint32_t>(count));
    PutWord(table, 16, static_cast<uint32_t>(infoStart));
    PutWord(table, 20, 0);
    PutWord(table, 24, target);

    std::vector<uint32_t> comment;
    // The comment's length counts the tag and the table but not the opcode word: a 112-byte table
    // gives 1 + 28 = 29.
    uint32_t length = static_cast<uint32_t>(1 + table.size() / 4);
    comment.push_back(EffectFormat::kCommentOpcode | (length << 16));
    comment.push_back(EffectFormat::kConstantTableTag);
    for (size_t i = 0; i < table.size(); i += 4)
    {
        comment.push_back(uint32_t(table[i]) | uint32_t(table[i + 1]) << 8 |
                          uint32_t(table[i + 2]) << 16 | uint32_t(table[i + 3]) << 24);
    }
    // Position 1 keeps the version token first, where readers of the bytecode expect it.
    bytecode.insert(bytecode.begin() + 1, comment.begin(), comment.end());
}

bool MoveBindingsIntoShaders(EffectSource& effect, SourceError& error)
{
    for (TechniqueDecl& technique : effect.techniques)
    {
        for (PassDecl& pass : technique.passes)
        {
            // These stay valid through the loop because pass.states is replaced only at the very
            // end of the pass.
            StateDecl* vertexShader = nullptr;
            StateDecl* pixelShader = nullptr;
            for (StateDecl& state : pass.states)
            {
                if (state.form == StateForm::Shader)
                    (state.pixelShader ? pixelShader : vertexShader) = &state;
            }

            std::vector<ConstantBinding> vertexBindings;
            std::vector<ConstantBinding> pixelBindings;
            std::vector<bool> moved(pass.states.size(), false);
            for (size_t i = 0; i < pass.states.size(); ++i)
            {
                const StateDecl& state = pass.states[i];
                const StateInfo* info = FindStateByOperation(state.operation);
                bool constant = info && (info->stateClass == StateClass::VertexConstant ||
                                         info->stateClass == StateClass::PixelConstant);
                // The register count is tested last, since only a Reference has a parameter index
                // to look up. Float and float4 bindings fill one register and remain states.
                if (!constant || state.form != StateForm::Reference ||
                    RegisterCount(effect.parameters[state.referenceIndex].kind) < 2)
                    continue;
                const ParameterDecl& parameter = effect.parameters[state.referenceIndex];
                bool vertex = info->stateClass == StateClass::VertexConstant;
                // Unlike in CheckPassShaders, a missing shader is an error here, as the table
                // would have nowhere to go.
                if (!(vertex ? vertexShader : pixelShader))
                {
                    error.line = state.line;
                    error.text = std::string("expected a ") +
                                 (vertex ? "VertexShader" : "PixelShader") +
                                 " in this pass to take the binding of '" + parameter.name + "' (" +
                                 std::to_string(RegisterCount(parameter.kind)) + " registers)";
                    return false;
                }
                ConstantBinding binding;
                binding.name = parameter.name;
                binding.firstRegister = state.index;
                binding.kind = parameter.kind;
                (vertex ? vertexBindings : pixelBindings).push_back(binding);
                moved[i] = true;
            }
            // Inserted once all bindings are collected, so each shader gets a single table listing
            // them in source order.
            if (!vertexBindings.empty())
                InsertConstantTable(vertexShader->bytecode, vertexBindings);
            if (!pixelBindings.empty())
                InsertConstantTable(pixelShader->bytecode, pixelBindings);
            // Copied after the insertion, so the kept shader states take the new tables along. The
            // other states keep their order.
            std::vector<StateDecl> kept;
            for (size_t i = 0; i < pass.states.size(); ++i)
            {
                if (!moved[i])
                    kept.push_back(pass.states[i]);
            }
            pass.states = kept;
        }
    }
    return true;
}
