/*
 * Reads effect source by recursive descent and fills an EffectSource with parameters, techniques,
 * passes and states. The parser holds one token of lookahead in current: each parsing method
 * starts with current on its first token and, on success, leaves it on the token behind its last.
 * The first error is stored and passed up as false through every caller. References are resolved
 * during the same single pass, so a parameter has to be declared before a sampler or pass names
 * it.
 */
#include "tools/fxpack/FxParser.h"

#include "effect/EffectLimits.h"
#include "tools/fxpack/FxLexer.h"
#include "tools/fxpack/FxStates.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr unsigned kSamplerStages = EffectLimits::kSamplerStages;
constexpr unsigned kConstantRegisters = EffectLimits::kMostFloatConstantRegisters;
// Braces inside an initialiser: the values and the rows of a matrix.
constexpr int kMaxValueNesting = 2;

bool EqualNoCase(const std::string& a, const char* b)
{
    // With the lengths equal, the loop can index both strings without a further bounds check.
    size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Takes the text by value because the suffix is cut from it: "1.5f" is read as "1.5".
bool ParseFloatText(std::string text, float& value)
{
    if (!text.empty() && (text.back() == 'f' || text.back() == 'F'))
        text.pop_back();
    // strtod would also accept "inf", "nan" and hexadecimal forms; the character set keeps them
    // out.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    double parsed = std::strtod(text.c_str(), &end);
    // Three ways to fail: "1.2.3" leaves text behind the number, 1e999 is beyond a double, and
    // 1e39 fits a double but not a float.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(static_cast<float>(parsed)))
        return false;
    value = static_cast<float>(parsed);
    return true;
}

bool ParseUnsignedText(const std::string& text, uint32_t& value)
{
    // "0x" alone is too short to count as hexadecimal and then fails the decimal digit check on
    // its 'x'. A leading zero does not mean octal: "010" is 10.
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = hex ? "0123456789abcdefABCDEF" : "0123456789";
    size_t first = hex ? 2 : 0;
    if (text.size() <= first || text.find_first_not_of(digits, first) != std::string::npos)
        return false;
    errno = 0;
    unsigned long long parsed = std::strtoull(text.c_str() + first, nullptr, hex ? 16 : 10);
    // Parsed in a wider type so that 4294967296 is seen as too large instead of being cut to 0.
    if (errno == ERANGE || parsed > 0xFFFFFFFFull)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

// The bit pattern of the value, not its rounded integer: 1.0f gives 0x3F800000. memcpy avoids
// reading a float through a pointer of another type.
uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

struct TypeKeyword
{
    const char* keyword;
    ParameterKind kind;
};

const TypeKeyword kTypes[] = {
    {"float", ParameterKind::Float},       {"float4", ParameterKind::Float4},
    {"float4x4", ParameterKind::Float4x4}, {"texture", ParameterKind::Texture},
    {"sampler", ParameterKind::Sampler},
};

// Holds references to the caller's effect and error, which must outlive it. The lexer writes into
// the same error object, so a failed Advance needs no further report.
class CFxParser
{
public:
    CFxParser(const std::string& text, EffectSource& target, SourceError& failure)
        : lexer(text), effect(target), error(failure)
    {
    }

    bool Parse();

private:
    bool Advance() { return lexer.Next(current, error); }
    bool Fail(const std::string& expected);
    bool FailAt(int line, const std::string& text);
    // A declaration whose name an earlier one at earlierLine already has.
    bool FailTaken(const char* what, const std::string& name, int earlierLine);
    // Names are compared with case, and only within the list given: a technique may share its name
    // with a parameter, and passes of different techniques may share theirs.
    template <class Decl>
    bool CheckNameIsNew(const std::vector<Decl>& earlier, const char* what, const std::string& name)
    {
        for (const Decl& other : earlier)
            if (other.name == name)
                return FailTaken(what, name, other.line);
        return true;
    }
    std::string Found() const;
    // Punctuation tokens are one character long, so the first character decides.
    bool IsPunct(char c) const { return current.kind == TokenKind::Punct && current.text[0] == c; }
    bool IsKeyword(const char* keyword) const
    {
        return current.kind == TokenKind::Name && EqualNoCase(current.text, keyword);
    }
    bool Expect(char c, const std::string& context);
    int FindParameter(const std::string& name) const;

    bool ParseParameter(ParameterKind kind);
    bool ParseInitialiser(ParameterDecl& parameter);
    bool ParseNumberList(std::vector<float>& values, int depth);
    bool ParseNumber(float& value);
    bool ParseSamplerState(ParameterDecl& sampler);
    bool ParseTechnique();
    bool ParsePass(TechniqueDecl& technique);
    bool ParseState(PassDecl& pass);
    bool ParseLiteral(const StateInfo& info, const std::string& stateName, StateDecl& state);
    bool ParseReference(const StateInfo& info, const std::string& stateName, StateDecl& state);
    bool ParseShader(const StateInfo& info, const std::string& stateName, StateDecl& state);

    CFxLexer lexer;
    Token current;
    EffectSource& effect;
    SourceError& error;
};

// Returns false so that a caller can record the error and leave in one statement.
bool CFxParser::FailAt(int line, const std::string& text)
{
    error.line = line;
    error.text = text;
    return false;
}

bool CFxParser::FailTaken(const char* what, const std::string& name, int earlierLine)
{
    return FailAt(current.line, std::string("expected a new ") + what + " name, '" + name +
                                    "' is already declared at line " + std::to_string(earlierLine));
}

// Describes the token in current, so it has to be called before Advance moves past the offending
// one.
bool CFxParser::Fail(const std::string& expected)
{
    return FailAt(current.line, "expected " + expected + ", found " + Found());
}

std::string CFxParser::Found() const
{
    if (current.kind == TokenKind::End)
        return "the end of the file";
    return "'" + current.text + "'";
}

bool CFxParser::Expect(char c, const std::string& context)
{
    if (!IsPunct(c))
        return Fail(std::string("'") + c + "' " + context);
    return Advance();
}

// The result stays valid as a referenceIndex because parameters are only appended while parsing.
// Names are unique, so there is at most one match.
int CFxParser::FindParameter(const std::string& name) const
{
    for (size_t i = 0; i < effect.parameters.size(); ++i)
    {
        if (effect.parameters[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

bool CFxParser::Parse()
{
    // Loads the first token; every method below relies on current being filled.
    if (!Advance())
        return false;
    while (current.kind != TokenKind::End)
    {
        if (IsKeyword("technique"))
        {
            if (!ParseTechnique())
                return false;
            continue;
        }
        const TypeKeyword* type = nullptr;
        for (const TypeKeyword& candidate : kTypes)
        {
            // Type names must match in case, unlike the keywords checked with IsKeyword:
            // "Technique" is accepted, "Float4" is not.
            if (current.kind == TokenKind::Name && current.text == candidate.keyword)
                type = &candidate;
        }
        if (!type)
            return Fail("a parameter type (float, float4, float4x4, texture, sampler) or "
                        "'technique'");
        if (!Advance() || !ParseParameter(type->kind))
            return false;
    }
    // An effect without a technique packs into a file that draws nothing.
    if (effect.techniques.empty())
        return FailAt(current.line, "expected a technique with at least one pass, found none "
                                    "before the end of the file");
    return true;
}

bool CFxParser::ParseParameter(ParameterKind kind)
{
    ParameterDecl parameter;
    parameter.kind = kind;
    parameter.line = current.line;
    if (current.kind != TokenKind::Name)
        return Fail("a parameter name");
    parameter.name = current.text;
    if (!CheckNameIsNew(effect.parameters, "parameter", parameter.name))
        return false;
    if (!Advance())
        return false;

    if (IsPunct(':'))
    {
        if (!Advance())
            return false;
        if (current.kind != TokenKind::Name)
            return Fail("a semantic after ':'");
        parameter.semantic = current.text;
        if (!Advance())
            return false;
    }

    // Without an initialiser the parameter keeps these zeros. The size set here is also the number
    // of values that ParseInitialiser demands.
    parameter.values.assign(FloatCount(kind), 0.0f);
    if (IsPunct('='))
    {
        if (kind == ParameterKind::Texture)
            return Fail("';' after the texture '" + parameter.name + "'");
        if (!Advance() || !ParseInitialiser(parameter))
            return false;
    }
    if (!Expect(';', "after the parameter '" + parameter.name + "'"))
        return false;
    // Added only after its ';', so an initialiser cannot refer to the parameter it belongs to.
    effect.parameters.push_back(parameter);
    return true;
}

// A sampler takes a sampler_state block. The numeric kinds take a call with their own type name, a
// braced list or a single number, all gathered in values and counted once at the end.
bool CFxParser::ParseInitialiser(ParameterDecl& parameter)
{
    if (parameter.kind == ParameterKind::Sampler)
    {
        if (!IsKeyword("sampler_state"))
            return Fail("'sampler_state' after '='");
        return Advance() && ParseSamplerState(parameter);
    }

    // Kept because current is past the values when they are counted; the error should name the
    // line where they begin.
    int line = current.line;
    std::vector<float> values;
    const char* typeName = KindName(parameter.kind);
    if (current.kind == TokenKind::Name && current.text == typeName)
    {
        // float4(1, 2, 3, 4)
        if (!Advance() || !Expect('(', std::string("after '") + typeName + "'"))
            return false;
        while (true)
        {
            float value = 0.0f;
            if (!ParseNumber(value))
                return false;
            values.push_back(value);
            if (!IsPunct(','))
                break;
            if (!Advance())
                return false;
        }
        if (!Expect(')', "after the values"))
            return false;
    }
    else if (IsPunct('{'))
    {
        if (!ParseNumberList(values, 1))
            return false;
    }
    else
    {
        float value = 0.0f;
        if (!ParseNumber(value))
            return false;
        values.push_back(value);
    }

    // The count has to match exactly, with no filling up or repeating: a float4 'c' set to { 1, 2,
    // 3 } fails with "expected 4 values for the float4 'c', found 3", and a single number does not
    // spread over a vector.
    if (values.size() != parameter.values.size())
        return FailAt(line, "expected " + std::to_string(parameter.values.size()) +
                                (parameter.values.size() == 1 ? " value" : " values") +
                                " for the " + typeName + " '" + parameter.name + "', found " +
                                std::to_string(values.size()));
    parameter.values = values;
    return true;
}

// { 1, 2, 3, 4 } or { {1, 0, 0, 0}, {0, 1, 0, 0}, ... }, flattened row by row.
bool CFxParser::ParseNumberList(std::vector<float>& values, int depth)
{
    if (!Expect('{', "to open the values"))
        return false;
    while (true)
    {
        // The outer call has depth 1, so one inner level of braces is allowed. At depth 2 another
        // '{' goes to ParseNumber and fails there, which also bounds the recursion.
        if (IsPunct('{') && depth < kMaxValueNesting)
        {
            if (!ParseNumberList(values, depth + 1))
                return false;
        }
        else
        {
            // At least one number is required after '{' and after each comma, so an empty list and
            // a trailing comma are errors.
            float value = 0.0f;
            if (!ParseNumber(value))
                return false;
            values.push_back(value);
        }
        if (!IsPunct(','))
            break;
        if (!Advance())
            return false;
    }
    return Expect('}', "after the values");
}

bool CFxParser::ParseNumber(float& value)
{
    bool negative = false;
    // The lexer delivers a sign as a token of its own, so "-1.5" arrives as '-' and "1.5". Only
    // one sign is accepted.
    if (IsPunct('-') || IsPunct('+'))
    {
        negative = IsPunct('-');
        if (!Advance())
            return false;
    }
    if (current.kind != TokenKind::Number || !ParseFloatText(current.text, value))
        return Fail("a number");
    if (negative)
        value = -value;
    return Advance();
}

bool CFxParser::ParseSamplerState(ParameterDecl& sampler)
{
    if (!Expect('{', "after 'sampler_state'"))
        return false;
    // The end of the file cannot keep this loop running: an End token is not a Name, so info is
    // null and Fail ends it. An empty block is accepted.
    while (!IsPunct('}'))
    {
        const StateInfo* info = current.kind == TokenKind::Name ? FindState(current.text) : nullptr;
        if (!info || (info->stateClass != StateClass::Texture &&
                      info->stateClass != StateClass::SamplerState))
            return Fail("a sampler state (Texture, AddressU, MinFilter, ...) or '}'");
        StateDecl state;
        state.line = current.line;
        state.operation = info->operation;
        std::string stateName = current.text;
        if (!Advance() || !Expect('=', "after '" + stateName + "'"))
            return false;
        // The texture is given as a reference in angle brackets, the other sampler states as
        // literals. No '[stage]' is read here, unlike for sampler states in a pass.
        if (info->stateClass == StateClass::Texture)
        {
            if (!ParseReference(*info, stateName, state))
                return false;
        }
        else if (!ParseLiteral(*info, stateName, state))
        {
            return false;
        }
        if (!Expect(';', "after the state '" + stateName + "'"))
            return false;
        sampler.states.push_back(state);
    }
    return Advance();
}

bool CFxParser::ParseTechnique()
{
    TechniqueDecl technique;
    technique.line = current.line;
    if (!Advance())
        return false;
    if (current.kind != TokenKind::Name)
        return Fail("a technique name");
    technique.name = current.text;
    if (!CheckNameIsNew(effect.techniques, "technique", technique.name))
        return false;
    if (!Advance() || !Expect('{', "after the technique name"))
        return false;
    // Anything but "pass" or '}' fails, the end of the file included, so an unclosed technique is
    // reported instead of looping.
    while (!IsPunct('}'))
    {
        if (!IsKeyword("pass"))
            return Fail("'pass' or '}'");
        if (!ParsePass(technique))
            return false;
    }
    if (technique.passes.empty())
        return FailAt(current.line, "expected a pass in technique '" + technique.name + "'");
    if (!Advance())
        return false;
    // The technique is stored whole, after its '}', so a failure inside it leaves no half-read
    // entry in effect.techniques.
    effect.techniques.push_back(technique);
    return true;
}

bool CFxParser::ParsePass(TechniqueDecl& technique)
{
    PassDecl pass;
    pass.line = current.line;
    if (!Advance())
        return false;
    if (current.kind != TokenKind::Name)
        return Fail("a pass name");
    pass.name = current.text;
    if (!CheckNameIsNew(technique.passes, "pass", pass.name))
        return false;
    if (!Advance() || !Expect('{', "after the pass name"))
        return false;
    // A pass may be empty; ParseTechnique only asks that the pass exists. At the end of the file
    // ParseState fails and ends the loop.
    while (!IsPunct('}'))
    {
        if (!ParseState(pass))
            return false;
    }
    if (!Advance())
        return false;
    technique.passes.push_back(pass);
    return true;
}

bool CFxParser::ParseState(PassDecl& pass)
{
    const StateInfo* info = current.kind == TokenKind::Name ? FindState(current.text) : nullptr;
    // Texture is a state of sampler_state blocks only, so it is turned away here and its case in
    // the switch below is never reached.
    if (!info || info->stateClass == StateClass::Texture)
        return Fail("a pass state (a render state, a sampler state, Sampler, VertexShader, "
                    "PixelShader, VertexShaderConstant4, PixelShaderConstant1, ...) or '}'");
    StateDecl state;
    state.line = current.line;
    state.operation = info->operation;
    std::string stateName = current.text;
    if (!Advance())
        return false;

    // The index is optional for these classes, and without it state.index keeps its initial value.
    // For other states a '[' is met by the check for '=' and reported there.
    bool indexed = info->stateClass == StateClass::SamplerState ||
                   info->stateClass == StateClass::SetSampler ||
                   info->stateClass == StateClass::VertexConstant ||
                   info->stateClass == StateClass::PixelConstant;
    if (indexed && IsPunct('['))
    {
        if (!Advance())
            return false;
        if (current.kind != TokenKind::Number || !ParseUnsignedText(current.text, state.index))
            return Fail("a register or stage number after '['");
        bool stage = info->stateClass == StateClass::SamplerState ||
                     info->stateClass == StateClass::SetSampler;
        if (stage && state.index >= kSamplerStages)
            return Fail("a sampler stage below " + std::to_string(kSamplerStages));
        // Covers only the first register; ParseReference checks where the binding ends once the
        // parameter's size is known. The same limit serves vertex and pixel constants.
        if (!stage && state.index >= kConstantRegisters)
            return Fail("a constant register below " + std::to_string(kConstantRegisters));
        if (!Advance() || !Expect(']', "after the index"))
            return false;
    }
    if (!Expect('=', "after '" + stateName + "'"))
        return false;

    switch (info->stateClass)
    {
    case StateClass::Render:
    case StateClass::SamplerState:
        if (!ParseLiteral(*info, stateName, state))
            return false;
        break;
    case StateClass::SetSampler:
    case StateClass::VertexConstant:
    case StateClass::PixelConstant:
        if (!ParseReference(*info, stateName, state))
            return false;
        break;
    case StateClass::VertexShader:
    case StateClass::PixelShader:
        // Compared by operation, so a vertex and a pixel shader can stand in one pass. Only
        // shaders are checked this way; other states may be repeated and are kept in source order.
        for (const StateDecl& other : pass.states)
        {
            if (other.form == StateForm::Shader && other.operation == state.operation)
                return FailAt(state.line, "expected one " + stateName +
                                              " per pass, another is at "
                                              "line " +
                                              std::to_string(other.line));
        }
        if (!ParseShader(*info, stateName, state))
            return false;
        break;
    case StateClass::Texture:
        break;
    }
    if (!Expect(';', "after the state '" + stateName + "'"))
        return false;
    pass.states.push_back(state);
    return true;
}

bool CFxParser::ParseLiteral(const StateInfo& info, const std::string& stateName, StateDecl& state)
{
    state.form = StateForm::Constant;
    std::string expected = std::string(DescribeValueSet(info.values)) + " for '" + stateName + "'";
    // A named value is looked up in the set that belongs to this state, so a name valid for
    // another state is still an error.
    if (current.kind == TokenKind::Name)
    {
        if (!FindStateValue(info.values, current.text, state.value))
            return Fail(expected);
        return Advance();
    }

    bool negative = false;
    // A '-' must be followed by a number, not a name, and a leading '+' is not accepted here
    // although ParseNumber allows it.
    if (IsPunct('-'))
    {
        negative = true;
        if (!Advance())
            return false;
    }
    if (current.kind != TokenKind::Number)
        return Fail(expected);
    // The state's value set decides the encoding, not the way the number is written: "1" for a
    // float state is stored as 0x3F800000, while "1.0" for any other state is rejected.
    if (info.values == ValueSet::Float)
    {
        float value = 0.0f;
        if (!ParseFloatText(current.text, value))
            return Fail(expected);
        state.value = FloatBits(negative ? -value : value);
    }
    else
    {
        uint32_t value = 0;
        if (!ParseUnsignedText(current.text, value))
            return Fail(expected);
        // Unsigned subtraction wraps, so -1 is stored as 0xFFFFFFFF, its 32-bit two's complement
        // form.
        state.value = negative ? 0u - value : value;
    }
    return Advance();
}

bool CFxParser::ParseReference(const StateInfo& info, const std::string& stateName,
                               StateDecl& state)
{
    state.form = StateForm::Reference;
    const char* wanted = "a numeric parameter";
    if (info.stateClass == StateClass::Texture)
        wanted = "a texture parameter";
    else if (info.stateClass == StateClass::SetSampler)
        wanted = "a sampler parameter";

    if (!IsPunct('<'))
        return Fail(std::string("'<' and the name of ") + wanted);
    if (!Advance())
        return false;
    if (current.kind != TokenKind::Name)
        return Fail(std::string("the name of ") + wanted);
    int found = FindParameter(current.text);
    // Points into effect.parameters, which does not grow before this method returns, so the
    // pointer stays good.
    const ParameterDecl* parameter = found >= 0 ? &effect.parameters[found] : nullptr;
    bool fits = false;
    if (parameter)
    {
        switch (info.stateClass)
        {
        case StateClass::Texture:
            fits = parameter->kind == ParameterKind::Texture;
            break;
        case StateClass::SetSampler:
            fits = parameter->kind == ParameterKind::Sampler;
            break;
        default:
            fits = IsNumeric(parameter->kind);
            break;
        }
    }
    // An unknown name and a parameter of the wrong kind end in the same message. Both are checked
    // while current is still the name, so the error quotes it.
    if (!fits)
        return Fail(std::string("the name of ") + wanted + " declared earlier");

    if (info.stateClass == StateClass::VertexConstant ||
        info.stateClass == StateClass::PixelConstant)
    {
        unsigned registers = RegisterCount(parameter->kind);
        // A zero in info.registers means that the state accepts a parameter of any size; otherwise
        // the sizes must be equal.
        if (info.registers != 0 && info.registers != registers)
            return Fail(std::string("a parameter of ") + std::to_string(info.registers) +
                        (info.registers == 1 ? " register" : " registers") + " for '" + stateName +
                        "' ('" + parameter->name + "' is a " + KindName(parameter->kind) + ")");
        // An end equal to the limit is allowed: 4 registers starting at kConstantRegisters - 4
        // just fit, and one register higher they do not. An explicit index was limited in
        // ParseState, so the sum cannot wrap round.
        if (state.index + registers > kConstantRegisters)
            return Fail("a binding that ends below register " + std::to_string(kConstantRegisters));
    }
    state.reference = current.text;
    state.referenceIndex = found;
    if (!Advance())
        return false;
    if (!IsPunct('>'))
        return Fail("'>' after the parameter name");
    return Advance();
}

bool CFxParser::ParseShader(const StateInfo& info, const std::string& stateName, StateDecl& state)
{
    state.form = StateForm::Shader;
    state.pixelShader = info.stateClass == StateClass::PixelShader;
    if (!IsKeyword("asm"))
        return Fail("'asm {' after '" + stateName + " ='");
    if (!Advance())
        return false;
    // The lexer stands right behind the '{' now: the shader text follows.
    if (!IsPunct('{'))
        return Fail("'{' after 'asm'");
    // No Advance may come between the '{' and this call, as it would read the first piece of
    // assembly as an effect token and the shader text would lack it. shaderLine receives the line
    // where the text starts.
    if (!lexer.ReadShaderText(state.shaderText, state.shaderLine, error))
        return false;
    // current was still the '{'; this loads the token behind the closing '}', where ParseState
    // expects a ';'.
    return Advance();
}
} // namespace

bool ParseEffect(const std::string& text, EffectSource& effect, SourceError& error)
{
    // Clears what an earlier call left, since old names would count as already declared. After a
    // failure effect may hold the declarations read before the error.
    effect = EffectSource();
    CFxParser parser(text, effect, error);
    return parser.Parse();
}
