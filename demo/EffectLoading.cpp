/*
 * Loads a compiled effect in stages and puts each failure into words for the user. LoadEffectFile
 * opens the file as a view, checks its bytes, rewrites them into a buffer of its own and gives
 * D3DX that buffer; the first stage that fails ends the load with a report. CheckTechniqueRuns and
 * CheckEffectContract then take the created effect and ask whether the device can run it and
 * whether it offers what the drawing needs. No state is kept between calls: everything passes
 * through the arguments and the caller's report buffer.
 */
#include "demo/EffectLoading.h"

#include <dxerr9.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "effect/EffectFileCheck.h"
#include "effect/EffectModel.h"
#include "util/ReadOnlyFileView.h"

namespace
{
// Larger than kCompilerTextSize because the compiler's text is placed inside a cause: 319
// characters less 255 leave 64 for the words around it.
constexpr int kCauseSize = 320;
constexpr int kFaultSize = 160;
constexpr int kCompilerTextSize = 256;

const char kTechniqueName[] = "TShader";
// A minimum: a technique with more passes is accepted.
constexpr UINT kContractPasses = 2;

enum class ParameterShape
{
    Matrix4x4,
    Float4,
    Texture
};

struct ContractParameter
{
    const char* name;
    ParameterShape shape;
};

// CheckEffectContract walks this table, so a new row is enough to demand another parameter. A
// parameter that is absent or of the wrong shape counts as one missing item.
const ContractParameter kContractParameters[] = {
    {"mWVP", ParameterShape::Matrix4x4},    {"vLightDir", ParameterShape::Float4},
    {"vColor", ParameterShape::Float4},     {"vEyePos", ParameterShape::Float4},
    {"DecaleTex", ParameterShape::Texture}, {"NormalMap", ParameterShape::Texture},
    {"HeightMap", ParameterShape::Texture},
};

// The article belongs to the words because they complete the sentence "parameter ... is not".
const char* ShapeName(ParameterShape shape)
{
    switch (shape)
    {
    case ParameterShape::Matrix4x4:
        return "a float4x4";
    case ParameterShape::Float4:
        return "a float4";
    default:
        return "a texture";
    }
}

bool HasShape(const D3DXPARAMETER_DESC& desc, ParameterShape shape)
{
    // Elements is nonzero for an array, which is refused even if its elements have the right
    // shape.
    if (desc.Elements != 0)
        return false;
    switch (shape)
    {
    case ParameterShape::Matrix4x4:
        // Either storage order will do; only the 4 by 4 size and the float type are fixed.
        return desc.Type == D3DXPT_FLOAT &&
               (desc.Class == D3DXPC_MATRIX_ROWS || desc.Class == D3DXPC_MATRIX_COLUMNS) &&
               desc.Rows == 4 && desc.Columns == 4;
    case ParameterShape::Float4:
        // A float3 has 3 columns and fails here.
        return desc.Type == D3DXPT_FLOAT && desc.Class == D3DXPC_VECTOR && desc.Columns == 4;
    default:
        // The range relies on D3DX numbering the general texture type and the 1D, 2D, 3D and cube
        // types consecutively.
        return desc.Class == D3DXPC_OBJECT && desc.Type >= D3DXPT_TEXTURE &&
               desc.Type <= D3DXPT_TEXTURECUBE;
    }
}

// Appends text if it fits whole; a report cut in the middle of a line helps
// no one.
void Append(char* report, int reportSize, const char* text)
{
    const size_t used = std::strlen(report);
    // The strict comparison keeps a byte for the terminator: with 600 of 640 bytes used, a line of
    // 39 characters still fits and one of 40 is left out.
    if (used + std::strlen(text) < static_cast<size_t>(reportSize))
        std::memcpy(report + used, text, std::strlen(text) + 1);
}

// Each failure of LoadEffectFile after its argument check is told through here, so the box has the
// same heading and closing line around any cause.
void Report(char* report, int reportSize, const char* fileName, const char* cause)
{
    std::snprintf(report, static_cast<size_t>(reportSize),
                  "The effect file \"%s\" could not be loaded:\n%s\n\n"
                  "The scene is drawn without the teapot.",
                  fileName, cause);
}

// The Win32 error's own words, without the line break the system ends them with.
void SystemText(DWORD error, char* text, int size)
{
    text[0] = '\0';
    // Without IGNORE_INSERTS, a message containing placeholders such as %1 would look for
    // arguments that are not passed.
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, text, static_cast<DWORD>(size), nullptr) == 0)
        std::snprintf(text, static_cast<size_t>(size), "error %lu", error);
    size_t length = std::strlen(text);
    // The full stop goes too, because the caller puts the text in parentheses and ends the
    // sentence itself.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == ' ' || text[length - 1] == '.'))
        text[--length] = '\0';
}

// The whole file as a read-only view, or a failure code with the cause in words.
HRESULT OpenEffectFile(const char* fileName, CReadOnlyFileView& file, char* cause)
{
    // Asked before opening, because Windows answers an attempt to open a folder as a file with a
    // plain access error that would not tell the user what is wrong.
    const DWORD attributes = GetFileAttributesA(fileName);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        std::snprintf(cause, kCauseSize, "it is a folder, not a file.");
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    HRESULT hr = file.Open(fileName, kMaxEffectFileBytes);
    // Taken before the general failure branches so that the report can give the file's size. The
    // caller receives the invalid data code instead of the Win32 one.
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE))
    {
        std::snprintf(cause, kCauseSize, "it holds %llu bytes, too many for a compiled effect.",
                      file.FileBytes());
        return D3DXERR_INVALIDDATA;
    }
    if (FAILED(hr) && file.FailedStep() == CReadOnlyFileView::Step::Size)
        std::snprintf(cause, kCauseSize, "its size cannot be read.");
    else if (FAILED(hr) && file.FailedStep() == CReadOnlyFileView::Step::Map)
    {
        // The different ways of running out of memory become one code, E_OUTOFMEMORY, for the
        // caller.
        if (hr == HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY) ||
            hr == HRESULT_FROM_WIN32(ERROR_COMMITMENT_LIMIT) || hr == E_OUTOFMEMORY)
        {
            hr = E_OUTOFMEMORY;
            std::snprintf(cause, kCauseSize, "there is not enough memory to read it.");
        }
        else
            std::snprintf(cause, kCauseSize, "it could not be read whole.");
    }
    else if (FAILED(hr))
    {
        const DWORD error = HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : 0;
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        {
            char folder[MAX_PATH] = "";
            GetCurrentDirectoryA(MAX_PATH, folder);
            std::snprintf(cause, kCauseSize, "there is no such file in the folder\n%s.", folder);
        }
        else
        {
            char text[128];
            SystemText(error, text, sizeof(text));
            std::snprintf(cause, kCauseSize, "it cannot be opened (%s).", text);
        }
    }
    else if (file.Size() == 0)
    {
        // Opening succeeded here, so the failure code has to be set by hand; the common exit below
        // then closes the file.
        hr = D3DXERR_INVALIDDATA;
        std::snprintf(cause, kCauseSize, "it is empty.");
    }
    if (FAILED(hr))
        file.Close();
    return hr;
}
} // namespace

void CopyBufferText(ID3DXBuffer* buffer, char* text, int size)
{
    // Without room for even the terminator nothing can be written, so text is left untouched.
    if (!text || size < 1)
        return;
    text[0] = '\0';
    if (!buffer || !buffer->GetBufferPointer())
        return;
    const char* first = static_cast<const char*>(buffer->GetBufferPointer());
    DWORD length = buffer->GetBufferSize();
    // One byte is kept for the terminator: a size of 256 copies at most 255 characters.
    if (length > static_cast<DWORD>(size - 1))
        length = static_cast<DWORD>(size - 1);
    DWORD i = 0;
    for (; i < length && first[i] != '\0'; ++i)
        text[i] = first[i];
    text[i] = '\0';
}

HRESULT LoadEffectFile(IDirect3DDevice9* device, const char* fileName, ID3DXEffect** effect,
                       char* report, int reportSize)
{
    if (!effect || !fileName || !report || reportSize < 1)
        return E_INVALIDARG;
    *effect = nullptr;
    report[0] = '\0';

    char cause[kCauseSize] = "";
    CReadOnlyFileView file;
    HRESULT hr = OpenEffectFile(fileName, file, cause);
    if (FAILED(hr))
    {
        Report(report, reportSize, fileName, cause);
        return hr;
    }

    const BYTE* bytes = file.Bytes();
    const size_t size = file.Size();
    char fault[kFaultSize] = "";
    if (!CheckEffectFile(bytes, size, fault, sizeof(fault)))
    {
        // The tag separates a file of another kind from a damaged effect. A file shorter than four
        // bytes leaves it 0 and is told as not being a compiled effect; the checker's own fault
        // text is used only when the tag matches.
        DWORD tag = 0;
        if (size >= sizeof(tag))
            std::memcpy(&tag, bytes, sizeof(tag));
        if (tag != EffectFormat::kTag)
            std::snprintf(cause, kCauseSize,
                          "it is not a compiled effect (it does not start with\n"
                          "the tag 0xFEFF0901 that the packer writes).");
        else
            std::snprintf(cause, kCauseSize, "it is a damaged compiled effect:\n%s.", fault);
        Report(report, reportSize, fileName, cause);
        return D3DXERR_INVALIDDATA;
    }

    // D3DX reads only what our own writer makes of what the check passed.
    std::vector<uint8_t> rewritten;
    // The result is acted on only after the view is closed. That is possible because neither the
    // rewritten bytes nor the fault text lie in the view.
    const bool held = RewriteCheckedEffect(bytes, size, rewritten, fault, sizeof(fault));
    file.Close();
    if (!held)
    {
        std::snprintf(cause, kCauseSize, "it holds what the program's effect cannot:\n%s.", fault);
        Report(report, reportSize, fileName, cause);
        return D3DXERR_INVALIDDATA;
    }

    ID3DXBuffer* errors = nullptr;
    hr = D3DXCreateEffect(device, rewritten.data(), static_cast<UINT>(rewritten.size()), nullptr,
                          nullptr, 0, nullptr, effect, &errors);
    if (FAILED(hr))
    {
        *effect = nullptr;
        char compilerText[kCompilerTextSize] = "";
        CopyBufferText(errors, compilerText, kCompilerTextSize);
        const char* name = DXGetErrorString9A(hr);
        // D3DX may fail without a message buffer. CopyBufferText then leaves the text empty, and
        // the sentence ends in a full stop instead of a colon and a new line.
        std::snprintf(cause, kCauseSize, "D3DX refused it with %s (0x%08lX)%s%s", name ? name : "",
                      static_cast<unsigned long>(hr), compilerText[0] ? ":\n" : ".", compilerText);
        Report(report, reportSize, fileName, cause);
    }
    // Released outside the failure branch because D3DX can also return messages, such as warnings,
    // with a successful result.
    if (errors)
        errors->Release();
    return hr;
}

HRESULT CheckTechniqueRuns(IDirect3DDevice9* device, ID3DXEffect* effect, D3DXHANDLE technique,
                           const char* fileName, char* report, int reportSize)
{
    if (!report || reportSize < 1)
        return E_INVALIDARG;
    report[0] = '\0';
    if (!effect || !technique)
        return S_OK;
    const HRESULT hr = effect->ValidateTechnique(technique);
    if (SUCCEEDED(hr))
        return S_OK;

    // Zeroed first, so that if the query fails the name is null and prints as an empty string.
    D3DXTECHNIQUE_DESC desc = {};
    effect->GetTechniqueDesc(technique, &desc);
    // Stays zero without a device, and the report then shows shader versions 0.0.
    D3DCAPS9 caps = {};
    if (device)
        device->GetDeviceCaps(&caps);
    const char* name = DXGetErrorString9A(hr);
    std::snprintf(report, static_cast<size_t>(reportSize),
                  "The effect file \"%s\" cannot be used on this device:\n"
                  "its technique \"%s\" does not validate (%s, 0x%08lX).\n"
                  "The device runs vertex shaders %lu.%lu and pixel shaders %lu.%lu.\n\n"
                  "The scene is drawn without the teapot.",
                  fileName, desc.Name ? desc.Name : "", name ? name : "",
                  static_cast<unsigned long>(hr),
                  static_cast<unsigned long>(D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion)),
                  static_cast<unsigned long>(D3DSHADER_VERSION_MINOR(caps.VertexShaderVersion)),
                  static_cast<unsigned long>(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion)),
                  static_cast<unsigned long>(D3DSHADER_VERSION_MINOR(caps.PixelShaderVersion)));
    return hr;
}

int CheckEffectContract(ID3DXEffect* effect, const char* fileName, char* report, int reportSize)
{
    if (!report || reportSize < 1)
        return 0;
    report[0] = '\0';
    if (!effect)
        return 0;

    // At most eight lines arise, one for the technique and seven for the parameters, so 640 bytes
    // leave about 79 characters for each. A line that did not fit would be left out of the text
    // but still counted.
    char lines[kCauseSize * 2] = "";
    char line[96];
    int missing = 0;
    D3DXHANDLE technique = effect->GetTechniqueByName(kTechniqueName);
    D3DXTECHNIQUE_DESC techniqueDesc = {};
    if (!technique)
    {
        std::snprintf(line, sizeof(line), "- no technique \"%s\"\n", kTechniqueName);
        Append(lines, sizeof(lines), line);
        // The technique counts once, whether it is absent or has too few passes.
        ++missing;
    }
    else if (FAILED(effect->GetTechniqueDesc(technique, &techniqueDesc)) ||
             techniqueDesc.Passes < kContractPasses)
    {
        std::snprintf(line, sizeof(line), "- technique \"%s\" has %u pass%s, not %u\n",
                      kTechniqueName, techniqueDesc.Passes, techniqueDesc.Passes == 1 ? "" : "es",
                      kContractPasses);
        Append(lines, sizeof(lines), line);
        ++missing;
    }
    for (const ContractParameter& parameter : kContractParameters)
    {
        // The null parent makes this a search among the effect's top-level parameters.
        D3DXHANDLE handle = effect->GetParameterByName(nullptr, parameter.name);
        D3DXPARAMETER_DESC desc = {};
        // The handle is tested before its description is asked for. Only a parameter that is
        // present and of the right shape takes the continue, which skips the line and the count
        // below.
        if (!handle)
            std::snprintf(line, sizeof(line), "- no parameter \"%s\"\n", parameter.name);
        else if (FAILED(effect->GetParameterDesc(handle, &desc)) ||
                 !HasShape(desc, parameter.shape))
            std::snprintf(line, sizeof(line), "- parameter \"%s\" is not %s\n", parameter.name,
                          ShapeName(parameter.shape));
        else
            continue;
        Append(lines, sizeof(lines), line);
        ++missing;
    }
    if (missing == 0)
        return 0;
    // This is a warning rather than a refusal: the effect is neither released nor changed, and the
    // caller gets the count.
    std::snprintf(report, static_cast<size_t>(reportSize),
                  "The effect file \"%s\" lacks what the program draws with:\n%s\n"
                  "The scene is drawn with what the effect offers.",
                  fileName, lines);
    return missing;
}
