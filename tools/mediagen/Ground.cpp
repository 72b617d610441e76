#include "tools/mediagen/Ground.h"

namespace
{
void AddSheet(MeshData& mesh, double facing)
{
    const int side = kGroundCells + 1;
    const Vec3 normal = {0, facing, 0};
    uint32_t first = static_cast<uint32_t>(mesh.positions.size());
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
        {
            double u = static_cast<double>(column) / kGroundCells;
            double v = static_cast<double>(row) / kGroundCells;
            // Seen from above, u runs along +x and v along -z; from below the
            // texture stays where it is, so it reads mirrored, as a floor would.
            Vec3 position = {(2.0 * u - 1.0) * kGroundHalfSize, 0.0,
                             (1.0 - 2.0 * v) * kGroundHalfSize};
            mesh.AddVertex(position, normal, {u, v});
        }
    for (int row = 0; row < kGroundCells; ++row)
        for (int column = 0; column < kGroundCells; ++column)
        {
            uint32_t v00 = first + row * side + column;
            uint32_t v10 = v00 + 1;
            uint32_t v01 = v00 + side;
            uint32_t v11 = v01 + 1;
            // (v00, v10, v01) is clockwise seen from above.
            if (facing > 0)
            {
                mesh.AddFace(v00, v10, v01, 0);
                mesh.AddFace(v10, v11, v01, 0);
            }
            else
            {
                mesh.AddFace(v00, v01, v10, 0);
                mesh.AddFace(v10, v01, v11, 0);
            }
        }
}
} // namespace

MeshData BuildGround(const MeshMaterial& material)
{
    MeshData mesh;
    mesh.materials.push_back(material);
    AddSheet(mesh, 1.0);
    AddSheet(mesh, -1.0);
    return mesh;
}
