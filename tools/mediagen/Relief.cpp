/*
 * Computes the brick and floor textures texel by texel from formulas and hashed noise, so equal
 * arguments give equal images. BrickAt is the one description of the brickwork: BuildHeightMap
 * turns its face value into grey and PaintDecal into colour, which keeps the joints of both in
 * line. BuildNormalMap reads its slopes from a finished height map instead, so that map has to be
 * built first. PaintGround shares only the noise and the byte conversion.
 */
#include "tools/mediagen/Relief.h"

#include <cmath>

namespace
{
const double kMortarHalfWidth = 1.5; // texels either side of a joint
const double kBevelWidth = 4.0;      // texels from mortar to face

const int kGroundSize = 256;
const int kGroundTiles = 8;
const double kGroutHalfWidth = 1.5;

// Unsigned arithmetic wraps on overflow, which the mixing relies on. The shifts bring high bits
// down, which matters because Noise keeps only the low 16.
uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Deterministic noise in [-1, 1] for a pair of integers.
double Noise(int a, int b, uint32_t seed)
{
    // Hashing b before it meets a keeps the two from being interchangeable; the seed gives
    // separate patterns for the same pair.
    uint32_t h = Hash(static_cast<uint32_t>(a) * 73856093U ^ Hash(static_cast<uint32_t>(b) + seed));
    // The low 16 bits run from 0 to 65535, so the result runs from -1 to 1.
    return (h & 0xFFFF) / 32767.5 - 1.0;
}

struct BrickTexel
{
    int column;
    int row;
    double face; // 0 in the joints, 1 on the faces
};

BrickTexel BrickAt(int x, int y)
{
    int row = y / kBrickHeight;
    // Odd rows move by half a brick. The modulo on the next line then joins the halves at the
    // image's sides: in row 1, x = 500 gives 516 / 32 = 16, hence column 0, the same as x = 0, so
    // both halves get one tone.
    int shifted = x + (row % 2) * (kBrickWidth / 2);
    int column = (shifted / kBrickWidth) % kBricksAround;
    // Half a texel is added to measure from texel centres, so the first and last texel of a brick
    // are equally far from its edge.
    double localX = (shifted % kBrickWidth) + 0.5;
    double localY = (y % kBrickHeight) + 0.5;
    double toEdge = std::fmin(std::fmin(localX, kBrickWidth - localX),
                              std::fmin(localY, kBrickHeight - localY));
    // Distance 1.5 gives 0, 3.5 gives 0.5 and 5.5 gives 1. The curve in the return has zero slope
    // at both ends, so the bevel meets joint and face without a crease.
    double t = (toEdge - kMortarHalfWidth) / kBevelWidth;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return {column, row, t * t * (3.0 - 2.0 * t)};
}

double HeightAt(const CImage& heightMap, int x, int y)
{
    int w = heightMap.Width();
    int h = heightMap.Height();
    // Adding the size first keeps the remainder from going negative: x = -1 at width 512 reads
    // column 511. This holds for coordinates down to minus one image size.
    return heightMap.At((x + w) % w, (y + h) % h).r / 255.0;
}

double Mix(double a, double b, double t)
{
    return a + (b - a) * t;
}
} // namespace

CImage BuildHeightMap()
{
    CImage image(kReliefWidth, kReliefHeight);
    for (int y = 0; y < kReliefHeight; ++y)
        for (int x = 0; x < kReliefWidth; ++x)
        {
            // Joints come out at 115 and faces at 255.
            uint8_t grey = ToByte(kMortarHeight + (1.0 - kMortarHeight) * BrickAt(x, y).face);
            image.At(x, y) = {grey, grey, grey};
        }
    return image;
}

CImage BuildNormalMap(const CImage& heightMap)
{
    CImage image(heightMap.Width(), heightMap.Height());
    for (int y = 0; y < heightMap.Height(); ++y)
        for (int x = 0; x < heightMap.Width(); ++x)
        {
            // The neighbours are two texels apart, so halving gives the slope per texel, the unit
            // kReliefDepthTexels expects.
            double dhdu = (HeightAt(heightMap, x + 1, y) - HeightAt(heightMap, x - 1, y)) * 0.5;
            double dhdv = (HeightAt(heightMap, x, y + 1) - HeightAt(heightMap, x, y - 1)) * 0.5;
            double nx = -kReliefDepthTexels * dhdu;
            double ny = -kReliefDepthTexels * dhdv;
            double length = std::sqrt(nx * nx + ny * ny + 1.0);
            // Maps [-1, 1] to a byte. Height rising by 0.1 per texel along u gives nx = -0.8,
            // length about 1.28 and a red of 48.
            image.At(x, y) = {ToByte(nx / length * 0.5 + 0.5), ToByte(ny / length * 0.5 + 0.5),
                              ToByte(1.0 / length * 0.5 + 0.5)};
        }
    return image;
}

CImage PaintDecal(const DecalPalette& palette)
{
    CImage image(kReliefWidth, kReliefHeight);
    for (int y = 0; y < kReliefHeight; ++y)
        for (int x = 0; x < kReliefWidth; ++x)
        {
            BrickTexel texel = BrickAt(x, y);
            // Noise by brick gives one tone to a whole brick, while the grain below varies by
            // texel; the different seeds keep them unrelated.
            double brickTone = 1.0 + palette.brickVariation * Noise(texel.column, texel.row, 1);
            double grain = palette.grain * Noise(x, y, 2);
            // Worn edges: the bevel darkens towards the joint.
            double edge = 0.75 + 0.25 * texel.face;
            double rgb[3];
            for (int c = 0; c < 3; ++c)
            {
                double brick = palette.brick[c] * brickTone * edge;
                // Grain is added after the mix, so mortar gets it too. Sums outside [0, 1] are
                // clamped by ToByte.
                rgb[c] = Mix(palette.mortar[c], brick, texel.face) + grain;
            }
            image.At(x, y) = {ToByte(rgb[0]), ToByte(rgb[1]), ToByte(rgb[2])};
        }
    return image;
}

CImage PaintGround()
{
    const double light[3] = {0.80, 0.72, 0.56};
    const double dark[3] = {0.52, 0.44, 0.34};
    const double grout[3] = {0.30, 0.28, 0.25};
    const int tileSize = kGroundSize / kGroundTiles;

    CImage image(kGroundSize, kGroundSize);
    for (int y = 0; y < kGroundSize; ++y)
        for (int x = 0; x < kGroundSize; ++x)
        {
            int column = x / tileSize;
            int row = y / tileSize;
            double localX = (x % tileSize) + 0.5;
            double localY = (y % tileSize) + 0.5;
            double toEdge = std::fmin(std::fmin(localX, tileSize - localX),
                                      std::fmin(localY, tileSize - localY));
            // The tile count is even, so the checkerboard also alternates across the image's
            // edges.
            const double* tile = ((column + row) % 2) ? dark : light;
            double tone = 1.0 + 0.06 * Noise(column, row, 3) + 0.03 * Noise(x, y, 4);
            double rgb[3];
            // Texel centres lie at 0.5, 1.5 and so on from the edge and the test is strict, so one
            // texel on each side is grout. It has a hard border and no noise.
            for (int c = 0; c < 3; ++c)
                rgb[c] = toEdge < kGroutHalfWidth ? grout[c] : tile[c] * tone;
            image.At(x, y) = {ToByte(rgb[0]), ToByte(rgb[1]), ToByte(rgb[2])};
        }
    return image;
}
