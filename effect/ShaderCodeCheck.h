// A bounds-checking reader of Direct3D 9 shader bytecode (models 1 to 3), as
// a compiled effect carries it: the version token, each instruction of a
// known opcode with its parameters inside the code and naming registers its
// model has (EffectLimits.h), comment tokens inside the code, the end token
// last. A constant table ('CTAB' comment) is checked as the platform reads
// it: its strings, each constant's name, type, registers and whole default
// value, structure members' names and types, nested no deeper and expanded
// into no more entries than the limits allow.
// A visitor, if given, is told what the check understood, in code order.
// Plain C++ with no platform headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/EffectCursor.h"

// Each instruction and each comment after the version token, as the check
// walked them: `at` is the byte of the code where it starts, `words` its
// tokens (the instruction or comment token included). Returning false
// refuses the code; the visitor names the fault with code.Fail.
class IShaderCodeVisitor
{
public:
    virtual ~IShaderCodeVisitor() = default;
    virtual bool OnInstruction(const CEffectCursor& code, size_t at, size_t words) = 0;
    virtual bool OnComment(const CEffectCursor& code, size_t at, size_t words) = 0;
};

// True when the size bytes at code form shader bytecode the platform can
// read safely. On false, fault (faultSize bytes, always terminated) holds the
// first fault, naming the byte of the code at which it was found. fault may
// be null.
bool CheckShaderCode(const uint8_t* code, size_t size, char* fault, size_t faultSize);

// The same check on the whole range of code, inside a larger check whose
// budgets and fault it shares; faults name the byte of that check's input.
bool CheckShaderCodeRange(const CEffectCursor& code, IShaderCodeVisitor* visitor = nullptr);
