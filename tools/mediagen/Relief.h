// The relief of the teapot's surface and the textures drawn to match it.
//
// The relief is running-bond brickwork that tiles seamlessly in both
// directions: kBricksAround bricks per image width, kBrickRows rows per image
// height, mortar joints sunk to kMortarHeight, brick faces flat at height 255 with
// rounded bevels. The normal map is derived from the stored 8-bit height map:
// tangent-space normal n = normalize(-s * dh/du, -s * dh/dv, 1), stored as
// RGB = n * 0.5 + 0.5, where +x runs along increasing u (image right) and +y
// along increasing v (image down), s = kReliefDepthTexels, the relief's depth
// in texels. A flat texel is (128, 128, 255).
#pragma once

#include "tools/mediagen/Image.h"

const int kReliefWidth = 512;
const int kReliefHeight = 512;
const int kBrickWidth = 32;
const int kBrickHeight = 16;
const int kBricksAround = kReliefWidth / kBrickWidth;
const int kBrickRows = kReliefHeight / kBrickHeight;
const double kMortarHeight = 0.45; // of the full range

// The depth of the full height range (255 to 0) in texture units: the one
// number the normal map's slopes and the effect's parallax scale
// (fParallaxScale in media/hlsl.fx, which must hold the same value) share.
const double kReliefDepth = 1.0 / 64;
// The same depth in texels: the slope scale of the normal map.
const double kReliefDepthTexels = kReliefDepth * kReliefWidth;

struct DecalPalette
{
    double brick[3];       // mean brick colour
    double brickVariation; // relative spread between bricks
    double mortar[3];
    double grain; // texel-to-texel noise
};

// Grey height map, 255 high.
CImage BuildHeightMap();

// Normal map from the red channel of a height map, wrapping at the edges.
CImage BuildNormalMap(const CImage& heightMap);

// Colour texture of the same brickwork.
CImage PaintDecal(const DecalPalette& palette);

// Floor tiles for the ground.
CImage PaintGround();
