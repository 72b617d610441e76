// The demo's effect, read from its file with care: the platform's effect
// reader trusts every offset and count in a compiled effect, so the file is
// read into memory and checked by the program's own reader, then read into
// the program's model of an effect and written anew by the packer's writer;
// D3DX sees only those bytes. Whatever stops the load is
// told in words that name the file and the cause, for the "ERROR" box and the
// debugger output. A loaded effect is checked against what the demo draws
// with: technique "TShader" with its two passes and the seven parameters.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

// Far above any compiled effect; a bigger file is surely not one.
constexpr DWORD kMaxEffectFileBytes = 16 * 1024 * 1024;

// Reads fileName, checks it and creates the effect on device. On success
// *effect holds one reference and report is empty. On failure *effect is
// null, the result is the failure code and report (reportSize bytes, always
// terminated) holds the text of the box: the file, and what is wrong.
HRESULT LoadEffectFile(IDirect3DDevice9* device, const char* fileName, ID3DXEffect** effect,
                       char* report, int reportSize);

// Whether the device runs `technique` of the effect made on it: a technique
// whose shaders the device could not make does not validate. S_OK with an
// empty report when it runs (or when there is no such technique, which
// CheckEffectContract names); otherwise the result of ValidateTechnique and
// the text of the box, naming fileName, the technique and the device's
// shader versions.
HRESULT CheckTechniqueRuns(IDirect3DDevice9* device, ID3DXEffect* effect, D3DXHANDLE technique,
                           const char* fileName, char* report, int reportSize);

// What of the demo's contract the effect lacks, one line each, after a
// heading naming fileName; report is empty and the result 0 when it lacks
// nothing. Returns the number of missing or unfit items.
int CheckEffectContract(ID3DXEffect* effect, const char* fileName, char* report, int reportSize);

// The text of a buffer of compiler messages, which need not end in a NUL:
// at most the buffer's size, up to a NUL if there is one, always terminated.
void CopyBufferText(ID3DXBuffer* buffer, char* text, int size);
