// Textures from image files, read with care: the platform's image readers
// trust the sizes in a file's header, and a damaged BMP or DDS crashes or
// hangs them. The file is mapped into memory read-only, as the platform's
// file loader maps it (kMaxImageFileBytes at most), checked by the program's
// own readers (image/ImageFileCheck.h), and only then handed to the
// platform's in-memory loader, with the arguments of the file loader it
// stands in for.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

// As D3DXCreateTextureFromFileA(device, fileName, texture), with its
// defaults: size, format and a full mip chain from the file, the managed
// pool. A file that cannot be opened or read, or that the check refuses,
// fails with D3DXERR_INVALIDDATA, the platform loader's own answer to a file
// it cannot read, so that callers show what they show for any medium that
// cannot be loaded; a refusal also writes one line to the debugger output
// naming the file, the fault and its byte. *texture is null on failure.
HRESULT CreateCheckedTextureFromFile(IDirect3DDevice9* device, const char* fileName,
                                     IDirect3DTexture9** texture);

// The refusal line of fileName, or "" when the bytes pass the check; for
// tests and the trace. line holds lineSize bytes, always terminated.
bool DescribeImageRefusal(const char* fileName, const void* bytes, size_t size, char* line,
                          size_t lineSize);
