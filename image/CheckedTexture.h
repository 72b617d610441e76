// Textures from image files, read with care: the platform's image readers
// trust the sizes in a file's header, and BMP or DDS files, damaged or
// merely unusual, crash or hang them. So no file's bytes reach them: the file
// is mapped into memory read-only (kMaxImageFileBytes at most), checked by
// the program's own readers (image/ImageFileCheck.h) and decoded by its own
// decoders (image/ImageDecode.h); the texture is made with the size, format
// and mip chain the platform's file loader would choose, its levels filled
// from the decoded pixels and the rest of the chain filtered as that loader
// filters it. A user's PNG, JPEG or TGA texture goes the same way, bounded
// by its header and decoded by stb_image (image/UserImage.h).
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

// As D3DXCreateTextureFromFileA(device, fileName, texture), with its
// defaults: size, format and a full mip chain from the file, the managed
// pool. A file that cannot be opened or read, that the check refuses or
// whose pixels have a format the platform's loader knows no texture for,
// fails with D3DXERR_INVALIDDATA, the platform loader's own answer to a file
// it cannot read, so that callers show what they show for any medium that
// cannot be loaded; a refusal or an unknown format also writes one line to
// the debugger output naming the file, the fault and its byte. Pixels that
// no texture format of the device can hold fail with E_NOTIMPL, as the
// platform's loader fails. *texture is null on failure.
HRESULT CreateCheckedTextureFromFile(IDirect3DDevice9* device, const char* fileName,
                                     IDirect3DTexture9** texture);

// The refusal line of fileName, or "" when the bytes pass the check; for
// tests and the trace. line holds lineSize bytes, always terminated.
bool DescribeImageRefusal(const char* fileName, const void* bytes, size_t size, char* line,
                          size_t lineSize);
