/*
 * Copies, resamples and converts texture pixels, and unpacks DXT blocks into 32-bit words.
 * ConvertPixels asks CanConvertPixels first, then either copies whole rows or samples one source
 * pixel per destination pixel. A sampled pixel is moved as raw bytes or channel by channel, by a
 * plan PlanChannels makes once for the image and MovePixel applies to each pixel. DecodeBlocks is
 * a separate path: it fills a block's colours first, then lays the alpha over them. No state is
 * kept between calls, and the caller owns the buffers.
 */
#include "image/PixelConvert.h"

#include <cstring>

namespace
{
// The first byte becomes the low one whatever the host's byte order, so bytes 10 20 30 (hex) give
// 0x302010 and the layout's masks apply directly. A word holds 4 bytes, so the loop stops there.
uint32_t ReadPixel(const uint8_t* p, uint32_t bytes)
{
    uint32_t value = 0;
    for (uint32_t k = 0; k < bytes && k < 4; ++k)
        value |= uint32_t(p[k]) << (8 * k);
    return value;
}

void WritePixel(uint8_t* p, uint32_t value, uint32_t bytes)
{
    for (uint32_t k = 0; k < bytes && k < 4; ++k)
        p[k] = static_cast<uint8_t>(value >> (8 * k));
}

bool HasMasks(const PixelLayout& layout)
{
    return layout.masks[0] || layout.masks[1] || layout.masks[2] || layout.masks[3];
}

// The position of the mask's lowest set bit: 0x7E0 gives 5. An empty mask would run to the cap of
// 31, so callers test for 0 first.
uint32_t Shift(uint32_t mask)
{
    uint32_t shift = 0;
    while (shift < 31 && !((mask >> shift) & 1))
        ++shift;
    return shift;
}

// value (0..fromTop) to 0..toTop, to the nearest step.
uint32_t Rescale(uint32_t value, uint32_t fromTop, uint32_t toTop)
{
    if (fromTop == toTop)
        return value;
    // Adding half of fromTop before dividing rounds to nearest; doubling both sides keeps that
    // half whole. 16 of 31 to 255 is (8160 + 31) / 62 = 132. The product needs 64 bits for wide
    // channels, and fromTop is never 0 because it comes from a non-empty mask.
    return static_cast<uint32_t>((uint64_t(value) * toTop * 2 + fromTop) / (2 * uint64_t(fromTop)));
}

// One channel's plan: where it is read and where it goes.
struct ChannelMove
{
    uint32_t fromMask = 0;
    uint32_t fromShift = 0;
    uint32_t toMask = 0;
    uint32_t toShift = 0;
    bool opaque = false; // no source: the channel's top value
};

// Fails when either side has no masks, or when colour would have to become grey, since one mask
// cannot supply a mix of three channels.
bool PlanChannels(const PixelLayout& from, const PixelLayout& to, ChannelMove moves[4])
{
    if (!HasMasks(from) || !HasMasks(to) || (to.luminance && !from.luminance))
        return false;
    for (int k = 0; k < 4; ++k)
    {
        ChannelMove& move = moves[k];
        move = ChannelMove();
        move.toMask = to.masks[k];
        if (!move.toMask)
            continue;
        move.toShift = Shift(move.toMask);
        uint32_t source = from.masks[k];
        // A grey source feeds red, green and blue from its single mask; alpha keeps its own.
        if (from.luminance && !to.luminance && k < 3)
            source = from.masks[0];
        if (source)
        {
            move.fromMask = source;
            move.fromShift = Shift(source);
        }
        else
        {
            // Only a missing alpha becomes full. A missing colour channel stays 0.
            move.opaque = k == 3;
        }
    }
    return true;
}

// Needs a plan from PlanChannels. With fromMask 0xF800 and toMask 0xFF0000, pixel 0x8000 reads as
// 16 of 31, rescales to 132 and lands as 0x840000.
uint32_t MovePixel(uint32_t pixel, const ChannelMove moves[4])
{
    uint32_t result = 0;
    for (int k = 0; k < 4; ++k)
    {
        const ChannelMove& move = moves[k];
        if (!move.toMask)
            continue;
        const uint32_t toTop = move.toMask >> move.toShift;
        uint32_t value = 0;
        if (move.fromMask)
            value = Rescale((pixel & move.fromMask) >> move.fromShift,
                            move.fromMask >> move.fromShift, toTop);
        else if (move.opaque)
            value = toTop;
        result |= (value << move.toShift) & move.toMask;
    }
    return result;
}

uint32_t Expand565(uint32_t colour)
{
    const uint32_t r = colour >> 11 & 31, g = colour >> 5 & 63, b = colour & 31;
    // Repeating the top bits in the low ones makes the range reach both ends: 31 becomes 248 | 7 =
    // 255, and 0 stays 0.
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Blends the three colour bytes separately, rounding down. The top byte comes out 0, so callers
// set alpha again.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t weightA, uint32_t weightB, uint32_t total)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8)
        result |= (((a >> shift & 0xFF) * weightA + (b >> shift & 0xFF) * weightB) / total)
                  << shift;
    return result;
}

// The 16 colours of a DXT colour block, opaque; DXT1's three-colour blocks
// end in transparent black.
void ColourBlock(const uint8_t* block, bool threeColours, uint32_t out[16])
{
    const uint32_t c0 = ReadPixel(block, 2), c1 = ReadPixel(block + 2, 2);
    uint32_t colours[4] = {Expand565(c0) | 0xFF000000, Expand565(c1) | 0xFF000000, 0, 0};
    // The order of the two stored colours selects the DXT1 mode, so they are compared as raw 565
    // values, before expansion. The other DXT formats always use four colours.
    if (!threeColours || c0 > c1)
    {
        colours[2] = Mix(colours[0], colours[1], 2, 1, 3) | 0xFF000000;
        colours[3] = Mix(colours[0], colours[1], 1, 2, 3) | 0xFF000000;
    }
    else
    {
        colours[2] = Mix(colours[0], colours[1], 1, 1, 2) | 0xFF000000;
        colours[3] = 0;
    }
    const uint32_t indices = ReadPixel(block + 4, 4);
    // Two bits per pixel, lowest first, row by row: pixel 5 uses bits 10 and 11.
    for (int k = 0; k < 16; ++k)
        out[k] = colours[indices >> (2 * k) & 3];
}

void ExplicitAlpha(const uint8_t* block, uint32_t out[16])
{
    for (int k = 0; k < 16; ++k)
    {
        // The low nibble of each byte is the earlier pixel. Times 17 spreads 0..15 over 0..255
        // exactly.
        const uint32_t value = block[k / 2] >> (k % 2 ? 4 : 0) & 0xF;
        out[k] = (out[k] & 0xFFFFFF) | (value * 17) << 24;
    }
}

void InterpolatedAlpha(const uint8_t* block, uint32_t out[16])
{
    const uint32_t a0 = block[0], a1 = block[1];
    // When a0 > a1, six blends fill entries 2 to 7, overwriting the 255. Otherwise four blends
    // fill 2 to 5, and entries 6 and 7 stay 0 and 255. For a0 = 70 and a1 = 0, entry 2 is 6 * 70 /
    // 7 = 60.
    uint32_t alphas[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
    if (a0 > a1)
        for (uint32_t i = 1; i < 7; ++i)
            alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    else
        for (uint32_t i = 1; i < 5; ++i)
            alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    // Sixteen 3-bit indices take 48 bits and some straddle bytes, so they are gathered into one
    // 64-bit value.
    uint64_t indices = 0;
    for (int k = 0; k < 6; ++k)
        indices |= uint64_t(block[2 + k]) << (8 * k);
    for (int k = 0; k < 16; ++k)
        out[k] = (out[k] & 0xFFFFFF) | alphas[indices >> (3 * k) & 7] << 24;
}
} // namespace

bool IsBlockFormat(uint32_t format)
{
    return format == kFormatDxt1 || format == kFormatDxt2 || format == kFormatDxt3 ||
           format == kFormatDxt4 || format == kFormatDxt5;
}

bool CanConvertPixels(const PixelRect& from, const PixelRect& to)
{
    PixelLayout source, target;
    if (!LayoutOfFormat(from.format, source) || !LayoutOfFormat(to.format, target))
        return false;
    // An exact match is a plain copy, so it comes before the block test: blocks can be copied but
    // not resized or converted.
    if (from.format == to.format && from.width == to.width && from.height == to.height)
        return true;
    if (source.blockWidth != 1 || target.blockWidth != 1 || source.blockHeight != 1 ||
        target.blockHeight != 1)
        return false;
    // Pixels without masks can still be resized, because whole pixels move without being
    // interpreted.
    if (from.format == to.format && !HasMasks(source))
        return true;
    ChannelMove moves[4];
    return PlanChannels(source, target, moves);
}

bool ConvertPixels(const PixelRect& from, const uint8_t* source, const PixelRect& to,
                   uint8_t* destination)
{
    if (!CanConvertPixels(from, to) || from.width == 0 || from.height == 0)
        return false;
    PixelLayout in, out;
    LayoutOfFormat(from.format, in);
    LayoutOfFormat(to.format, out);
    if (from.format == to.format && from.width == to.width && from.height == to.height)
    {
        // Partial blocks count as whole ones: 5 pixels of a 4-wide block format take 2 blocks.
        // Pitch here is the distance between rows of blocks.
        const uint32_t rows = (to.height + out.blockHeight - 1) / out.blockHeight;
        const size_t rowBytes =
            size_t((to.width + out.blockWidth - 1) / out.blockWidth) * out.blockBytes;
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(destination + to.pitch * y, source + from.pitch * y, rowBytes);
        return true;
    }
    ChannelMove moves[4];
    const bool raw = from.format == to.format && !HasMasks(in);
    // The result needs no test, as CanConvertPixels has already accepted the same two layouts.
    if (!raw)
        PlanChannels(in, out, moves);
    for (uint32_t y = 0; y < to.height; ++y)
    {
        // Since y is below to.height, the quotient stays below from.height. The product is taken
        // in 64 bits so that it cannot wrap.
        const uint8_t* row =
            source + from.pitch * static_cast<size_t>(uint64_t(y) * from.height / to.height);
        uint8_t* target = destination + to.pitch * y;
        for (uint32_t x = 0; x < to.width; ++x)
        {
            const uint8_t* pixel =
                row +
                size_t(in.blockBytes) * static_cast<size_t>(uint64_t(x) * from.width / to.width);
            if (raw)
                std::memcpy(target + size_t(out.blockBytes) * x, pixel, in.blockBytes);
            else
                WritePixel(target + size_t(out.blockBytes) * x,
                           MovePixel(ReadPixel(pixel, in.blockBytes), moves), out.blockBytes);
        }
    }
    return true;
}

// argb must have room for width x height words. DXT2 shares the alpha reading of DXT3, and DXT4
// that of DXT5; colours are left as stored.
bool DecodeBlocks(const PixelRect& from, const uint8_t* source, uint32_t* argb)
{
    if (!IsBlockFormat(from.format))
        return false;
    const bool dxt1 = from.format == kFormatDxt1;
    const bool explicitAlpha = from.format == kFormatDxt2 || from.format == kFormatDxt3;
    const uint32_t blockBytes = dxt1 ? 8 : 16;
    const uint32_t across = (from.width + 3) / 4, down = (from.height + 3) / 4;
    for (uint32_t by = 0; by < down; ++by)
        for (uint32_t bx = 0; bx < across; ++bx)
        {
            const uint8_t* block = source + from.pitch * by + size_t(blockBytes) * bx;
            uint32_t pixels[16];
            // In the 16-byte formats the alpha half comes first and the colours start at byte 8.
            // ColourBlock must run before the alpha step, which keeps the colour bits and replaces
            // only the top byte.
            ColourBlock(dxt1 ? block : block + 8, dxt1, pixels);
            if (explicitAlpha)
                ExplicitAlpha(block, pixels);
            else if (!dxt1)
                InterpolatedAlpha(block, pixels);
            for (uint32_t k = 0; k < 16; ++k)
            {
                const uint32_t x = bx * 4 + k % 4, y = by * 4 + k / 4;
                // Edge blocks reach past the image: at width 6 the second block covers x 4 to 7,
                // and columns 6 and 7 are dropped.
                if (x < from.width && y < from.height)
                    argb[size_t(y) * from.width + x] = pixels[k];
            }
        }
    return true;
}
