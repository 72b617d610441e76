// Writes a CImage as a DDS texture in X8R8G8B8 with its whole mip chain, each
// level the 2 x 2 box average of the one above. A texture loader takes the
// levels as they are, in the format the device uses, so it neither converts
// pixels nor filters a chain of its own at load time.
#pragma once

#include "tools/mediagen/Image.h"

#include <windows.h>

// E_INVALIDARG for a size that is not a power of two, E_FAIL when the file
// cannot be written; a message goes to stderr.
HRESULT SaveMipmappedDds(const CImage& image, const char* path);
