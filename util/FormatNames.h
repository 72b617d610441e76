// Printable names of Direct3D 9 surface formats.
// FormatToName returns a static string: the full enumerator name
// ("D3DFMT_X8R8G8B8") with withPrefix, or the same string without its
// "D3DFMT_" prefix ("X8R8G8B8"), which is a pointer into the full name.
// Formats without a name give "Unknown format" in both forms.
#pragma once

#include <d3d9.h>

const char* FormatToName(D3DFORMAT format, bool withPrefix);
