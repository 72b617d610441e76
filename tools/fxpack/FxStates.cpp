/*
 * Looks up effect states and the words they accept in two constant tables. A state is found by its
 * name in the source or, once only the operation number is kept in a StateDecl, by that number;
 * the shader steps use the second way to tell constant bindings from other states. The value set
 * in a state's row then selects which words are valid for it and which number each stands for. All
 * searches run through the tables from the top and change nothing, so they need no setup and no
 * order of calls.
 */
#include "tools/fxpack/FxStates.h"

#include <cctype>

namespace
{
using C = StateClass;
using V = ValueSet;

// Operation numbers are fixed by the compiled format: render states 0..102 in
// D3DRS order, texture-stage states 103..120 (not offered), and so on.
const StateInfo kStates[] = {
    {"ZENABLE", 0, C::Render, V::Bool, 0},
    {"FILLMODE", 1, C::Render, V::Fill, 0},
    {"SHADEMODE", 2, C::Render, V::Shade, 0},
    {"ZWRITEENABLE", 3, C::Render, V::Bool, 0},
    {"ALPHATESTENABLE", 4, C::Render, V::Bool, 0},
    {"LASTPIXEL", 5, C::Render, V::Bool, 0},
    {"SRCBLEND", 6, C::Render, V::Blend, 0},
    {"DESTBLEND", 7, C::Render, V::Blend, 0},
    {"CULLMODE", 8, C::Render, V::Cull, 0},
    {"ZFUNC", 9, C::Render, V::Compare, 0},
    {"ALPHAREF", 10, C::Render, V::Int, 0},
    {"ALPHAFUNC", 11, C::Render, V::Compare, 0},
    {"DITHERENABLE", 12, C::Render, V::Bool, 0},
    {"ALPHABLENDENABLE", 13, C::Render, V::Bool, 0},
    {"FOGENABLE", 14, C::Render, V::Bool, 0},
    {"SPECULARENABLE", 15, C::Render, V::Bool, 0},
    {"FOGCOLOR", 16, C::Render, V::Int, 0},
    {"FOGTABLEMODE", 17, C::Render, V::Fog, 0},
    {"FOGSTART", 18, C::Render, V::Float, 0},
    {"FOGEND", 19, C::Render, V::Float, 0},
    {"FOGDENSITY", 20, C::Render, V::Float, 0},
    {"RANGEFOGENABLE", 21, C::Render, V::Bool, 0},
    {"STENCILENABLE", 22, C::Render, V::Bool, 0},
    {"STENCILFAIL", 23, C::Render, V::StencilOp, 0},
    {"STENCILZFAIL", 24, C::Render, V::StencilOp, 0},
    {"STENCILPASS", 25, C::Render, V::StencilOp, 0},
    {"STENCILFUNC", 26, C::Render, V::Compare, 0},
    {"STENCILREF", 27, C::Render, V::Int, 0},
    {"STENCILMASK", 28, C::Render, V::Int, 0},
    {"STENCILWRITEMASK", 29, C::Render, V::Int, 0},
    {"TEXTUREFACTOR", 30, C::Render, V::Int, 0},
    {"WRAP0", 31, C::Render, V::Int, 0},
    {"WRAP1", 32, C::Render, V::Int, 0},
    {"WRAP2", 33, C::Render, V::Int, 0},
    {"WRAP3", 34, C::Render, V::Int, 0},
    {"WRAP4", 35, C::Render, V::Int, 0},
    {"WRAP5", 36, C::Render, V::Int, 0},
    {"WRAP6", 37, C::Render, V::Int, 0},
    {"WRAP7", 38, C::Render, V::Int, 0},
    {"WRAP8", 39, C::Render, V::Int, 0},
    {"WRAP9", 40, C::Render, V::Int, 0},
    {"WRAP10", 41, C::Render, V::Int, 0},
    {"WRAP11", 42, C::Render, V::Int, 0},
    {"WRAP12", 43, C::Render, V::Int, 0},
    {"WRAP13", 44, C::Render, V::Int, 0},
    {"WRAP14", 45, C::Render, V::Int, 0},
    {"WRAP15", 46, C::Render, V::Int, 0},
    {"CLIPPING", 47, C::Render, V::Bool, 0},
    {"LIGHTING", 48, C::Render, V::Bool, 0},
    {"AMBIENT", 49, C::Render, V::Int, 0},
    {"FOGVERTEXMODE", 50, C::Render, V::Fog, 0},
    {"COLORVERTEX", 51, C::Render, V::Bool, 0},
    {"LOCALVIEWER", 52, C::Render, V::Bool, 0},
    {"NORMALIZENORMALS", 53, C::Render, V::Bool, 0},
    {"DIFFUSEMATERIALSOURCE", 54, C::Render, V::Int, 0},
    {"SPECULARMATERIALSOURCE", 55, C::Render, V::Int, 0},
    {"AMBIENTMATERIALSOURCE", 56, C::Render, V::Int, 0},
    {"EMISSIVEMATERIALSOURCE", 57, C::Render, V::Int, 0},
    {"VERTEXBLEND", 58, C::Render, V::Int, 0},
    {"CLIPPLANEENABLE", 59, C::Render, V::Int, 0},
    {"POINTSIZE", 60, C::Render, V::Float, 0},
    {"POINTSIZE_MIN", 61, C::Render, V::Float, 0},
    {"POINTSIZE_MAX", 62, C::Render, V::Float, 0},
    {"POINTSPRITEENABLE", 63, C::Render, V::Bool, 0},
    {"POINTSCALEENABLE", 64, C::Render, V::Bool, 0},
    {"POINTSCALE_A", 65, C::Render, V::Float, 0},
    {"POINTSCALE_B", 66, C::Render, V::Float, 0},
    {"POINTSCALE_C", 67, C::Render, V::Float, 0},
    {"MULTISAMPLEANTIALIAS", 68, C::Render, V::Bool, 0},
    {"MULTISAMPLEMASK", 69, C::Render, V::Int, 0},
    {"PATCHEDGESTYLE", 70, C::Render, V::Int, 0},
    {"DEBUGMONITORTOKEN", 71, C::Render, V::Int, 0},
    {"INDEXEDVERTEXBLENDENABLE", 72, C::Render, V::Bool, 0},
    {"COLORWRITEENABLE", 73, C::Render, V::Int, 0},
    {"TWEENFACTOR", 74, C::Render, V::Float, 0},
    {"BLENDOP", 75, C::Render, V::BlendOp, 0},
    {"POSITIONDEGREE", 76, C::Render, V::Int, 0},
    {"NORMALDEGREE", 77, C::Render, V::Int, 0},
    {"SCISSORTESTENABLE", 78, C::Render, V::Bool, 0},
    {"SLOPESCALEDEPTHBIAS", 79, C::Render, V::Float, 0},
    {"ANTIALIASEDLINEENABLE", 80, C::Render, V::Bool, 0},
    {"MINTESSELLATIONLEVEL", 81, C::Render, V::Float, 0},
    {"MAXTESSELLATIONLEVEL", 82, C::Render, V::Float, 0},
    {"ADAPTIVETESS_X", 83, C::Render, V::Float, 0},
    {"ADAPTIVETESS_Y", 84, C::Render, V::Float, 0},
    {"ADAPTIVETESS_Z", 85, C::Render, V::Float, 0},
    {"ADAPTIVETESS_W", 86, C::Render, V::Float, 0},
    {"ENABLEADAPTIVETESSELLATION", 87, C::Render, V::Bool, 0},
    {"TWOSIDEDSTENCILMODE", 88, C::Render, V::Bool, 0},
    {"CCW_STENCILFAIL", 89, C::Render, V::StencilOp, 0},
    {"CCW_STENCILZFAIL", 90, C::Render, V::StencilOp, 0},
    {"CCW_STENCILPASS", 91, C::Render, V::StencilOp, 0},
    {"CCW_STENCILFUNC", 92, C::Render, V::Compare, 0},
    {"COLORWRITEENABLE1", 93, C::Render, V::Int, 0},
    {"COLORWRITEENABLE2", 94, C::Render, V::Int, 0},
    {"COLORWRITEENABLE3", 95, C::Render, V::Int, 0},
    {"BLENDFACTOR", 96, C::Render, V::Int, 0},
    {"SRGBWRITEENABLE", 97, C::Render, V::Bool, 0},
    {"DEPTHBIAS", 98, C::Render, V::Float, 0},
    {"SEPARATEALPHABLENDENABLE", 99, C::Render, V::Bool, 0},
    {"SRCBLENDALPHA", 100, C::Render, V::Blend, 0},
    {"DESTBLENDALPHA", 101, C::Render, V::Blend, 0},
    {"BLENDOPALPHA", 102, C::Render, V::BlendOp, 0},

    {"VERTEXSHADER", 146, C::VertexShader, V::None, 0},
    {"PIXELSHADER", 147, C::PixelShader, V::None, 0},
    {"VERTEXSHADERCONSTANTF", 148, C::VertexConstant, V::None, 0},
    {"VERTEXSHADERCONSTANT", 151, C::VertexConstant, V::None, 0},
    {"VERTEXSHADERCONSTANT1", 152, C::VertexConstant, V::None, 1},
    {"VERTEXSHADERCONSTANT2", 153, C::VertexConstant, V::None, 2},
    {"VERTEXSHADERCONSTANT3", 154, C::VertexConstant, V::None, 3},
    {"VERTEXSHADERCONSTANT4", 155, C::VertexConstant, V::None, 4},
    {"PIXELSHADERCONSTANTF", 156, C::PixelConstant, V::None, 0},
    {"PIXELSHADERCONSTANT", 159, C::PixelConstant, V::None, 0},
    {"PIXELSHADERCONSTANT1", 160, C::PixelConstant, V::None, 1},
    {"PIXELSHADERCONSTANT2", 161, C::PixelConstant, V::None, 2},
    {"PIXELSHADERCONSTANT3", 162, C::PixelConstant, V::None, 3},
    {"PIXELSHADERCONSTANT4", 163, C::PixelConstant, V::None, 4},

    {"TEXTURE", 164, C::Texture, V::None, 0},
    {"ADDRESSU", 165, C::SamplerState, V::Address, 0},
    {"ADDRESSV", 166, C::SamplerState, V::Address, 0},
    {"ADDRESSW", 167, C::SamplerState, V::Address, 0},
    {"BORDERCOLOR", 168, C::SamplerState, V::Int, 0},
    {"MAGFILTER", 169, C::SamplerState, V::Filter, 0},
    {"MINFILTER", 170, C::SamplerState, V::Filter, 0},
    {"MIPFILTER", 171, C::SamplerState, V::Filter, 0},
    {"MIPMAPLODBIAS", 172, C::SamplerState, V::Float, 0},
    {"MAXMIPLEVEL", 173, C::SamplerState, V::Int, 0},
    {"MAXANISOTROPY", 174, C::SamplerState, V::Int, 0},
    {"SRGBTEXTURE", 175, C::SamplerState, V::Bool, 0},
    {"ELEMENTINDEX", 176, C::SamplerState, V::Int, 0},
    {"DMAPOFFSET", 177, C::SamplerState, V::Int, 0},
    {"SAMPLER", 178, C::SetSampler, V::None, 0},
};

// One accepted word. The set is part of the key because the same word has different numbers in
// different sets: NONE is 1 as a cull mode but 0 as a fog mode or filter, and ZERO is 1 as a blend
// factor but 2 as a stencil operation.
struct NamedValue
{
    ValueSet set;
    const char* name;
    // Written out in each row because it does not follow from the position: cull modes start at 1,
    // fog modes at 0, and filters jump from 3 to 6.
    uint32_t value;
};

// The D3D enumeration values behind the names.
const NamedValue kValues[] = {
    {V::Bool, "FALSE", 0},
    {V::Bool, "TRUE", 1},

    {V::Cull, "NONE", 1},
    {V::Cull, "CW", 2},
    {V::Cull, "CCW", 3},

    {V::Fill, "POINT", 1},
    {V::Fill, "WIREFRAME", 2},
    {V::Fill, "SOLID", 3},

    {V::Shade, "FLAT", 1},
    {V::Shade, "GOURAUD", 2},
    {V::Shade, "PHONG", 3},

    {V::Compare, "NEVER", 1},
    {V::Compare, "LESS", 2},
    {V::Compare, "EQUAL", 3},
    {V::Compare, "LESSEQUAL", 4},
    {V::Compare, "GREATER", 5},
    {V::Compare, "NOTEQUAL", 6},
    {V::Compare, "GREATEREQUAL", 7},
    {V::Compare, "ALWAYS", 8},

    {V::Blend, "ZERO", 1},
    {V::Blend, "ONE", 2},
    {V::Blend, "SRCCOLOR", 3},
    {V::Blend, "INVSRCCOLOR", 4},
    {V::Blend, "SRCALPHA", 5},
    {V::Blend, "INVSRCALPHA", 6},
    {V::Blend, "DESTALPHA", 7},
    {V::Blend, "INVDESTALPHA", 8},
    {V::Blend, "DESTCOLOR", 9},
    {V::Blend, "INVDESTCOLOR", 10},
    {V::Blend, "SRCALPHASAT", 11},
    {V::Blend, "BOTHSRCALPHA", 12},
    {V::Blend, "BOTHINVSRCALPHA", 13},
    {V::Blend, "BLENDFACTOR", 14},
    {V::Blend, "INVBLENDFACTOR", 15},

    {V::BlendOp, "ADD", 1},
    {V::BlendOp, "SUBTRACT", 2},
    {V::BlendOp, "REVSUBTRACT", 3},
    {V::BlendOp, "MIN", 4},
    {V::BlendOp, "MAX", 5},

    {V::StencilOp, "KEEP", 1},
    {V::StencilOp, "ZERO", 2},
    {V::StencilOp, "REPLACE", 3},
    {V::StencilOp, "INCRSAT", 4},
    {V::StencilOp, "DECRSAT", 5},
    {V::StencilOp, "INVERT", 6},
    {V::StencilOp, "INCR", 7},
    {V::StencilOp, "DECR", 8},

    {V::Fog, "NONE", 0},
    {V::Fog, "EXP", 1},
    {V::Fog, "EXP2", 2},
    {V::Fog, "LINEAR", 3},

    {V::Filter, "NONE", 0},
    {V::Filter, "POINT", 1},
    {V::Filter, "LINEAR", 2},
    {V::Filter, "ANISOTROPIC", 3},
    {V::Filter, "PYRAMIDALQUAD", 6},
    {V::Filter, "GAUSSIANQUAD", 7},

    {V::Address, "WRAP", 1},
    {V::Address, "MIRROR", 2},
    {V::Address, "CLAMP", 3},
    {V::Address, "BORDER", 4},
    {V::Address, "MIRRORONCE", 5},
};

// Compares whole names without regard to case, so "ZEnable" and "zenable" both match ZENABLE. An
// empty name matches no table entry, as none of them is empty.
bool EqualNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    // Stops at the end of the shorter text, so b is not read past its terminating zero.
    for (; i < a.size() && b[i]; ++i)
    {
        // The casts matter because toupper is undefined for negative values, which a plain char
        // above 127 can have.
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    // Both texts must end together, otherwise a prefix would match: "WRAP1" against "WRAP10" stops
    // at i = 5 with '0' still to come in b, and the answer is false.
    return i == a.size() && b[i] == '\0';
}
} // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// must not free it. Names are matched without any prefix, so "D3DRS_ZENABLE" is not found.
const StateInfo* FindState(const std::string& name)
{
    for (const StateInfo& state : kStates)
    {
        // Names in the table are unique and compared in full, so the order of the rows does not
        // affect the result.
        if (EqualNoCase(name, state.name))
            return &state;
    }
    // Null is the answer for an unknown name, so callers must test it before reading the row.
    return nullptr;
}

// The way back from a StateDecl, which stores the operation but not the class. CheckPassShaders
// and MoveBindingsIntoShaders call it for each state of a pass.
const StateInfo* FindStateByOperation(unsigned operation)
{
    for (const StateInfo& state : kStates)
    {
        // Searched rather than used as an index, because the numbers have gaps: after 102 comes
        // 146, so VERTEXSHADER with operation 146 is in row 103 counted from 0. Each number stands
        // in one row only.
        if (state.operation == operation)
            return &state;
    }
    // Reached for numbers in the gaps, such as 103 to 145 or 149, and for those above 178.
    return nullptr;
}

// Translates a word only within the given set: LINEAR gives 3 for Fog and 2 for Filter. The sets
// None, Int and Float have no rows, so for them every name gives false and literals have to be
// read in another way.
bool FindStateValue(ValueSet set, const std::string& name, uint32_t& value)
{
    for (const NamedValue& entry : kValues)
    {
        // The cheap set comparison comes first, so names are compared only within the wanted set.
        if (entry.set == set && EqualNoCase(name, entry.name))
        {
            value = entry.value;
            return true;
        }
    }
    // value is left as the caller had it, so it must not be read after a false result.
    return false;
}

// Gives the wording for a message about what a state accepts. The results are string literals, so
// they need no freeing and stay valid. The lists are written by hand: a word added to kValues has
// to be added here as well.
const char* DescribeValueSet(ValueSet set)
{
    switch (set)
    {
    // States with this set take no literal: the shaders, shader constants, TEXTURE and SAMPLER
    // rows carry it.
    case V::None:
        return "a reference or a shader";
    // Covers colours, masks and references alike, and also states such as VERTEXBLEND whose named
    // D3D values have no rows in kValues.
    case V::Int:
        return "an integer";
    case V::Float:
        return "a number";
    case V::Bool:
        return "TRUE or FALSE";
    case V::Cull:
        return "a cull mode (NONE, CW, CCW)";
    case V::Fill:
        return "a fill mode (POINT, WIREFRAME, SOLID)";
    case V::Shade:
        return "a shade mode (FLAT, GOURAUD, PHONG)";
    case V::Compare:
        return "a comparison (NEVER, LESS, EQUAL, LESSEQUAL, GREATER, NOTEQUAL, GREATEREQUAL, "
               "ALWAYS)";
    // The one list cut short, since fifteen names would swamp a message; the other sets are
    // spelled out in full.
    case V::Blend:
        return "a blend factor (ZERO, ONE, SRCCOLOR, SRCALPHA, INVSRCALPHA, ...)";
    case V::BlendOp:
        return "a blend operation (ADD, SUBTRACT, REVSUBTRACT, MIN, MAX)";
    case V::StencilOp:
        return "a stencil operation (KEEP, ZERO, REPLACE, INCRSAT, DECRSAT, INVERT, INCR, DECR)";
    case V::Fog:
        return "a fog mode (NONE, EXP, EXP2, LINEAR)";
    case V::Filter:
        return "a filter (NONE, POINT, LINEAR, ANISOTROPIC, PYRAMIDALQUAD, GAUSSIANQUAD)";
    case V::Address:
        return "an address mode (WRAP, MIRROR, CLAMP, BORDER, MIRRORONCE)";
    }
    // Reached only by a value outside the cases above, so the caller gets usable text and not a
    // null pointer.
    return "a value";
}
