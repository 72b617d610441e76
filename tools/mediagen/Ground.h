// The ground: a square grid in the plane y = 0, kGroundHalfSize either side
// of the origin, textured once across with the floor tiles. It is built twice,
// facing up and facing down, so it shows from above and from below.
#pragma once

#include "tools/mediagen/MeshData.h"

const double kGroundHalfSize = 2.0;
const int kGroundCells = 16;

MeshData BuildGround(const MeshMaterial& material);
