/*
 * Looks up a format in a fixed table that pairs enumerators with their spelling. FormatToName
 * walks the table until the first match and falls back to a fixed text. The short form is the same
 * string entered further along, so nothing is allocated and callers have nothing to free.
 */
#include "util/FormatNames.h"

#include <cstring>

namespace
{
struct FormatName
{
    D3DFORMAT format;
    const char* name;
};

// The # operator makes a string of the argument as written, so value and name cannot drift apart:
// D3DFMT_L8 yields {D3DFMT_L8, "D3DFMT_L8"}.
#define FORMAT_ENTRY(f)                                                                            \
    {                                                                                              \
        f, #f                                                                                      \
    }

// Searched rather than indexed, because the values are not consecutive: DXT1 and YUY2, for
// example, are four-character codes. D3DFMT_UNKNOWN has its own entry and so gives "UNKNOWN"
// without prefix, not the fallback text.
const FormatName kFormatNames[] = {
    FORMAT_ENTRY(D3DFMT_UNKNOWN),
    FORMAT_ENTRY(D3DFMT_R8G8B8),
    FORMAT_ENTRY(D3DFMT_A8R8G8B8),
    FORMAT_ENTRY(D3DFMT_X8R8G8B8),
    FORMAT_ENTRY(D3DFMT_R5G6B5),
    FORMAT_ENTRY(D3DFMT_X1R5G5B5),
    FORMAT_ENTRY(D3DFMT_A1R5G5B5),
    FORMAT_ENTRY(D3DFMT_A4R4G4B4),
    FORMAT_ENTRY(D3DFMT_R3G3B2),
    FORMAT_ENTRY(D3DFMT_A8),
    FORMAT_ENTRY(D3DFMT_A8R3G3B2),
    FORMAT_ENTRY(D3DFMT_X4R4G4B4),
    FORMAT_ENTRY(D3DFMT_A2B10G10R10),
    FORMAT_ENTRY(D3DFMT_A8B8G8R8),
    FORMAT_ENTRY(D3DFMT_X8B8G8R8),
    FORMAT_ENTRY(D3DFMT_G16R16),
    FORMAT_ENTRY(D3DFMT_A2R10G10B10),
    FORMAT_ENTRY(D3DFMT_A16B16G16R16),
    FORMAT_ENTRY(D3DFMT_A8P8),
    FORMAT_ENTRY(D3DFMT_P8),
    FORMAT_ENTRY(D3DFMT_L8),
    FORMAT_ENTRY(D3DFMT_A8L8),
    FORMAT_ENTRY(D3DFMT_A4L4),
    FORMAT_ENTRY(D3DFMT_V8U8),
    FORMAT_ENTRY(D3DFMT_L6V5U5),
    FORMAT_ENTRY(D3DFMT_X8L8V8U8),
    FORMAT_ENTRY(D3DFMT_Q8W8V8U8),
    FORMAT_ENTRY(D3DFMT_V16U16),
    FORMAT_ENTRY(D3DFMT_A2W10V10U10),
    FORMAT_ENTRY(D3DFMT_D16_LOCKABLE),
    FORMAT_ENTRY(D3DFMT_D32),
    FORMAT_ENTRY(D3DFMT_D15S1),
    FORMAT_ENTRY(D3DFMT_D24S8),
    FORMAT_ENTRY(D3DFMT_D24X8),
    FORMAT_ENTRY(D3DFMT_D24X4S4),
    FORMAT_ENTRY(D3DFMT_D16),
    FORMAT_ENTRY(D3DFMT_L16),
    FORMAT_ENTRY(D3DFMT_VERTEXDATA),
    FORMAT_ENTRY(D3DFMT_INDEX16),
    FORMAT_ENTRY(D3DFMT_INDEX32),
    FORMAT_ENTRY(D3DFMT_Q16W16V16U16),
    FORMAT_ENTRY(D3DFMT_R16F),
    FORMAT_ENTRY(D3DFMT_G16R16F),
    FORMAT_ENTRY(D3DFMT_A16B16G16R16F),
    FORMAT_ENTRY(D3DFMT_R32F),
    FORMAT_ENTRY(D3DFMT_G32R32F),
    FORMAT_ENTRY(D3DFMT_A32B32G32R32F),
    FORMAT_ENTRY(D3DFMT_CxV8U8),
    FORMAT_ENTRY(D3DFMT_MULTI2_ARGB8),
    FORMAT_ENTRY(D3DFMT_DXT1),
    FORMAT_ENTRY(D3DFMT_DXT2),
    FORMAT_ENTRY(D3DFMT_YUY2),
    FORMAT_ENTRY(D3DFMT_DXT3),
    FORMAT_ENTRY(D3DFMT_DXT4),
    FORMAT_ENTRY(D3DFMT_DXT5),
    FORMAT_ENTRY(D3DFMT_UYVY),
};

#undef FORMAT_ENTRY

// Must not contain the prefix, so that the short form returns it whole.
const char kUnknownFormat[] = "Unknown format";
const char kPrefix[] = "D3DFMT_";
} // namespace

const char* FormatToName(D3DFORMAT format, bool withPrefix)
{
    const char* name = kUnknownFormat;
    for (const FormatName& entry : kFormatNames)
    {
        if (entry.format == format)
        {
            name = entry.name;
            break;
        }
    }
    if (withPrefix)
        return name;
    const char* prefix = std::strstr(name, kPrefix);
    // sizeof counts the terminating zero, hence the minus one: 8 - 1 skips the seven characters of
    // "D3DFMT_", and "D3DFMT_R5G6B5" becomes "R5G6B5".
    return prefix ? name + (sizeof(kPrefix) - 1) : name;
}
