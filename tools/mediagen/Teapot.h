// The teapot mesh from Newell's bicubic Bezier patches.
//
// Each part (body with rim, lid with knob, handle, spout) is tessellated as
// one grid: u runs around the part, continuous across its patches and closing
// on a whole number of bricks of the relief (about one texel density for all
// parts), v runs along the profile as fast per unit of length as u runs
// around the row there, so the mapping is square everywhere: bricks keep
// their shape where a row is shorter than the part's mean, as on the lid,
// and the parallax offset, which takes a texture unit as long along u as
// along v, keeps its direction. Faces go clockwise from outside and the
// texture mapping is never mirrored: (dP/du x dP/dv) points outwards, the
// orientation the tangent frame (binormal = normal x tangent) relies on.
// Where a grid row collapses to a point (the top of the knob) the quads of the
// next row become triangles, each with its own pole vertex, so no face is
// degenerate. The open bottom gets a flat disc mapped from above. The result
// is centred on the origin and kTeapotWidth wide.
#pragma once

#include "tools/mediagen/MeshData.h"

#include <windows.h>

#include <array>

const double kTeapotWidth = 3.2;
const int kSegmentsPerPatch = 16;

enum TeapotMaterial : uint32_t
{
    kBodyMaterial = 0,
    kLidMaterial = 1,
    kSpoutMaterial = 2, // spout and handle
    kTeapotMaterialCount = 3
};

struct TeapotPatches
{
    std::vector<Vec3> points;
    std::vector<std::array<int, 16>> patches; // 0-based point indices, row by row
};

// Reads the text form: 'vertices N', N lines 'index x y z', 'patches M', M
// lines of 16 one-based indices; '#' starts a comment line. E_FAIL with a
// message on stderr for a missing file or malformed data.
HRESULT ReadTeapotPatches(const char* path, TeapotPatches& patches);

// Needs the 28 patches of the classic layout (rim, body, handle, spout, lid).
HRESULT BuildTeapot(const TeapotPatches& patches,
                    const MeshMaterial (&materials)[kTeapotMaterialCount], MeshData& mesh);
