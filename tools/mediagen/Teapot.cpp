#include "tools/mediagen/Teapot.h"

#include "tools/mediagen/Relief.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
const size_t kClassicPatchCount = 28;
const int kBottomRings = 6;
// Rows of a grid closer together than this (data units) are one point.
const double kPoleTolerance = 1e-3;
const double kLeastRowShare = 0.3;
const double kDegenerateDerivative = 1e-9;
const double kNudge = 1e-4;

struct PartLayout
{
    int firstPatch;
    int around; // patches around the part
    int along;  // patches along it
    TeapotMaterial material;
};

const PartLayout kBody = {0, 4, 3, kBodyMaterial};
const PartLayout kHandle = {12, 2, 2, kSpoutMaterial};
const PartLayout kSpout = {16, 2, 2, kSpoutMaterial};
const PartLayout kLid = {20, 4, 2, kLidMaterial};

struct Sample
{
    Vec3 position;
    Vec3 du; // along the patch rows (around)
    Vec3 dv; // along the columns (the profile)
};

void Bernstein(double t, double (&b)[4], double (&d)[4])
{
    double s = 1.0 - t;
    b[0] = s * s * s;
    b[1] = 3.0 * t * s * s;
    b[2] = 3.0 * t * t * s;
    b[3] = t * t * t;
    d[0] = -3.0 * s * s;
    d[1] = 3.0 * s * s - 6.0 * t * s;
    d[2] = 6.0 * t * s - 3.0 * t * t;
    d[3] = 3.0 * t * t;
}

Sample EvaluatePatch(const TeapotPatches& data, int patch, double s, double t)
{
    double bs[4], ds[4], bt[4], dt[4];
    Bernstein(s, bs, ds);
    Bernstein(t, bt, dt);
    Sample sample = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const Vec3& point = data.points[data.patches[patch][row * 4 + column]];
            sample.position = Add(sample.position, Scale(point, bt[row] * bs[column]));
            sample.du = Add(sample.du, Scale(point, bt[row] * ds[column]));
            sample.dv = Add(sample.dv, Scale(point, dt[row] * bs[column]));
        }
    return sample;
}

// One grid over all patches of a part: column i in [0, around * N], row j in
// [0, along * N]. Shared patch edges are evaluated from one patch only.
class CPartGrid
{
public:
    CPartGrid(const TeapotPatches& data, const PartLayout& layout)
        : data(data), layout(layout), columns(layout.around * kSegmentsPerPatch + 1),
          rows(layout.along * kSegmentsPerPatch + 1)
    {
        samples.resize(columns * rows);
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
                samples[j * columns + i] = Evaluate(i, j, 0.0, 0.0);
    }

    int Columns() const { return columns; }
    int Rows() const { return rows; }
    const Sample& At(int i, int j) const { return samples[j * columns + i]; }

    // Surface normal by (du x dv); where that vanishes, just inside the grid.
    Vec3 NormalAt(int i, int j) const
    {
        Vec3 n = Cross(At(i, j).du, At(i, j).dv);
        if (Length(n) > kDegenerateDerivative)
            return Normalize(n);
        double ds = i == columns - 1 ? -kNudge : kNudge;
        double dt = j == rows - 1 ? -kNudge : kNudge;
        Sample nudged = Evaluate(i, j, ds, dt);
        return Normalize(Cross(nudged.du, nudged.dv));
    }

    bool IsPole(int j) const
    {
        for (int i = 1; i < columns; ++i)
            if (Length(Subtract(At(i, j).position, At(0, j).position)) > kPoleTolerance)
                return false;
        return true;
    }

    // Length of row j around the part.
    double Circumference(int j) const
    {
        double sum = 0;
        for (int i = 1; i < columns; ++i)
            sum += Length(Subtract(At(i, j).position, At(i - 1, j).position));
        return sum;
    }

    double MeanCircumference() const
    {
        double sum = 0;
        for (int j = 0; j < rows; ++j)
            for (int i = 1; i < columns; ++i)
                sum += Length(Subtract(At(i, j).position, At(i - 1, j).position));
        return sum / rows;
    }

    // Arc length along the first column up to each row.
    std::vector<double> ProfileLengths() const
    {
        std::vector<double> lengths(rows, 0.0);
        for (int j = 1; j < rows; ++j)
            lengths[j] =
                lengths[j - 1] + Length(Subtract(At(0, j).position, At(0, j - 1).position));
        return lengths;
    }

    // Positive when du x dv points away from the part's centroid on the
    // whole: the patches face outwards.
    double Outwardness() const
    {
        Vec3 centroid = {0, 0, 0};
        for (const Sample& sample : samples)
            centroid = Add(centroid, sample.position);
        centroid = Scale(centroid, 1.0 / samples.size());
        double sum = 0;
        for (const Sample& sample : samples)
            sum += Dot(Subtract(sample.position, centroid), Cross(sample.du, sample.dv));
        return sum;
    }

private:
    Sample Evaluate(int i, int j, double ds, double dt) const
    {
        int patchAround =
            i / kSegmentsPerPatch < layout.around ? i / kSegmentsPerPatch : layout.around - 1;
        int patchAlong =
            j / kSegmentsPerPatch < layout.along ? j / kSegmentsPerPatch : layout.along - 1;
        double s = static_cast<double>(i - patchAround * kSegmentsPerPatch) / kSegmentsPerPatch;
        double t = static_cast<double>(j - patchAlong * kSegmentsPerPatch) / kSegmentsPerPatch;
        int patch = layout.firstPatch + patchAlong * layout.around + patchAround;
        return EvaluatePatch(data, patch, s + ds, t + dt);
    }

    const TeapotPatches& data;
    PartLayout layout;
    int columns;
    int rows;
    std::vector<Sample> samples;
};

// Texels of the relief per data unit, shared by all parts.
double TexelDensity(const CPartGrid& body)
{
    return kReliefWidth / body.MeanCircumference();
}

void AddGridPart(const CPartGrid& grid, double density, TeapotMaterial material, MeshData& mesh)
{
    const int columns = grid.Columns();
    const int rows = grid.Rows();
    const bool flip = grid.Outwardness() < 0;
    const double sign = flip ? -1.0 : 1.0;

    long bricks = std::lround(density * grid.MeanCircumference() / kBrickWidth);
    double uExtent = static_cast<double>(bricks < 1 ? 1 : bricks) / kBricksAround;

    // A square mapping: along the profile, v advances as fast per unit of
    // length as u does around the row there, so the relief keeps its shape
    // (and the parallax offset its direction) where a row is shorter or
    // longer than the mean, as on the lid. Near a pole, where a row shrinks
    // to a point, the rows stop shrinking the bricks at kLeastRowShare of
    // the mean.
    const double least = kLeastRowShare * grid.MeanCircumference();
    std::vector<double> profile = grid.ProfileLengths();
    std::vector<double> vRow(rows, 0.0);
    for (int j = 1; j < rows; ++j)
    {
        double around = std::fmax(0.5 * (grid.Circumference(j) + grid.Circumference(j - 1)), least);
        vRow[j] = vRow[j - 1] + (profile[j] - profile[j - 1]) * uExtent / around;
    }
    // The texture repeats, so the profile may start anywhere; it must end
    // within one repeat.
    const double vScale = vRow.back() > 1.0 ? 1.0 / vRow.back() : 1.0;

    auto uAt = [&](double i)
    {
        double u = uExtent * i / (columns - 1);
        return flip ? uExtent - u : u;
    };
    auto vAt = [&](int j) { return vRow[j] * vScale; };

    std::vector<bool> pole(rows);
    for (int j = 0; j < rows; ++j)
        pole[j] = grid.IsPole(j);

    std::vector<uint32_t> index(columns * rows, 0);
    for (int j = 0; j < rows; ++j)
    {
        if (pole[j])
            continue;
        for (int i = 0; i < columns; ++i)
            index[j * columns + i] = mesh.AddVertex(
                grid.At(i, j).position, Scale(grid.NormalAt(i, j), sign), {uAt(i), vAt(j)});
    }

    // One vertex per column of a pole row, at the middle of the column.
    auto poleVertex = [&](int i, int j, int neighbour)
    {
        Vec3 normal = {0, 0, 0};
        for (int k = 0; k < columns; ++k)
            normal = Add(normal, grid.NormalAt(k, neighbour));
        return mesh.AddVertex(grid.At(0, j).position, Scale(Normalize(normal), sign),
                              {uAt(i + 0.5), vAt(j)});
    };

    // Unflipped, (i, j) -> (i + 1, j) -> (i, j + 1) runs clockwise seen from
    // outside; a flipped part takes the faces in reverse.
    auto addFace = [&](uint32_t a, uint32_t b, uint32_t c)
    {
        if (flip)
            mesh.AddFace(a, c, b, material);
        else
            mesh.AddFace(a, b, c, material);
    };

    for (int j = 0; j + 1 < rows; ++j)
        for (int i = 0; i + 1 < columns; ++i)
        {
            uint32_t v00 = index[j * columns + i];
            uint32_t v10 = index[j * columns + i + 1];
            uint32_t v01 = index[(j + 1) * columns + i];
            uint32_t v11 = index[(j + 1) * columns + i + 1];
            if (pole[j] && pole[j + 1])
                continue;
            if (pole[j])
                addFace(poleVertex(i, j, j + 1), v11, v01);
            else if (pole[j + 1])
                addFace(v00, v10, poleVertex(i, j + 1, j));
            else
            {
                addFace(v00, v10, v01);
                addFace(v10, v11, v01);
            }
        }
}

void AddFaceFacing(MeshData& mesh, uint32_t a, uint32_t b, uint32_t c, const Vec3& outward,
                   uint32_t material)
{
    Vec3 n = Cross(Subtract(mesh.positions[b], mesh.positions[a]),
                   Subtract(mesh.positions[c], mesh.positions[a]));
    if (Dot(n, outward) < 0)
        mesh.AddFace(a, c, b, material);
    else
        mesh.AddFace(a, b, c, material);
}

// A flat disc closing the body's last row, in rings scaled towards the axis,
// mapped straight from below (u along x, v along z), which is unmirrored for
// a face looking down.
void AddBottom(const CPartGrid& body, double density, MeshData& mesh)
{
    const int ringSize = body.Columns() - 1; // the last column repeats the first
    const int lastRow = body.Rows() - 1;
    const Vec3 down = {0, -1, 0};
    const double y = body.At(0, lastRow).position.y;

    double radius = 0;
    for (int i = 0; i < ringSize; ++i)
    {
        const Vec3& p = body.At(i, lastRow).position;
        radius = std::fmax(radius, std::sqrt(p.x * p.x + p.z * p.z));
    }
    auto texCoordAt = [&](const Vec3& p) {
        return Vec2{(p.x + radius) * density / kReliefWidth,
                    (p.z + radius) * density / kReliefHeight};
    };

    Vec3 centre = {0, y, 0};
    uint32_t centreIndex = mesh.AddVertex(centre, down, texCoordAt(centre));
    std::vector<uint32_t> previous;
    for (int ring = 1; ring <= kBottomRings; ++ring)
    {
        double f = static_cast<double>(ring) / kBottomRings;
        std::vector<uint32_t> current(ringSize);
        for (int i = 0; i < ringSize; ++i)
        {
            const Vec3& rim = body.At(i, lastRow).position;
            Vec3 p = ring == kBottomRings ? rim : Vec3{rim.x * f, y, rim.z * f};
            current[i] = mesh.AddVertex(p, down, texCoordAt(p));
        }
        for (int i = 0; i < ringSize; ++i)
        {
            int next = (i + 1) % ringSize;
            if (ring == 1)
                AddFaceFacing(mesh, centreIndex, current[i], current[next], down, kBodyMaterial);
            else
            {
                AddFaceFacing(mesh, previous[i], current[i], current[next], down, kBodyMaterial);
                AddFaceFacing(mesh, previous[i], current[next], previous[next], down,
                              kBodyMaterial);
            }
        }
        previous.swap(current);
    }
}

void CentreAndScale(MeshData& mesh)
{
    Vec3 low = mesh.positions[0];
    Vec3 high = mesh.positions[0];
    for (const Vec3& p : mesh.positions)
    {
        low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
        high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
    }
    Vec3 centre = Scale(Add(low, high), 0.5);
    double scale = kTeapotWidth / (high.x - low.x);
    for (Vec3& p : mesh.positions)
        p = Scale(Subtract(p, centre), scale);
}
} // namespace

HRESULT ReadTeapotPatches(const char* path, TeapotPatches& patches)
{
    FILE* file = std::fopen(path, "r");
    if (!file)
    {
        std::fprintf(stderr, "mediagen: cannot open %s\n", path);
        return E_FAIL;
    }
    patches.points.clear();
    patches.patches.clear();

    char line[512];
    int pointsLeft = 0;
    int patchesLeft = 0;
    int lineNumber = 0;
    bool valid = true;
    while (valid && std::fgets(line, sizeof line, file))
    {
        ++lineNumber;
        if (line[0] == '#' || line[0] == '\n' || line[0] == '\r')
            continue;
        int count = 0;
        if (std::sscanf(line, "vertices %d", &count) == 1)
            pointsLeft = count;
        else if (std::sscanf(line, "patches %d", &count) == 1)
            patchesLeft = count;
        else if (pointsLeft > 0)
        {
            int number = 0;
            Vec3 p = {0, 0, 0};
            valid = std::sscanf(line, "%d %lf %lf %lf", &number, &p.x, &p.y, &p.z) == 4 &&
                    number == static_cast<int>(patches.points.size()) + 1;
            patches.points.push_back(p);
            --pointsLeft;
        }
        else if (patchesLeft > 0)
        {
            std::array<int, 16> patch = {};
            int offset = 0;
            for (int k = 0; valid && k < 16; ++k)
            {
                int used = 0;
                valid = std::sscanf(line + offset, "%d%n", &patch[k], &used) == 1 &&
                        patch[k] >= 1 && patch[k] <= static_cast<int>(patches.points.size());
                offset += used;
                patch[k] -= 1;
            }
            patches.patches.push_back(patch);
            --patchesLeft;
        }
        else
            valid = false;
    }
    std::fclose(file);
    if (!valid || pointsLeft != 0 || patchesLeft != 0 || patches.patches.empty())
    {
        std::fprintf(stderr, "%s(%d): malformed teapot data\n", path, lineNumber);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT BuildTeapot(const TeapotPatches& patches,
                    const MeshMaterial (&materials)[kTeapotMaterialCount], MeshData& mesh)
{
    if (patches.patches.size() != kClassicPatchCount)
    {
        std::fprintf(stderr, "mediagen: the teapot needs %u patches, the data has %u\n",
                     static_cast<unsigned>(kClassicPatchCount),
                     static_cast<unsigned>(patches.patches.size()));
        return E_FAIL;
    }
    mesh = MeshData();
    mesh.materials.assign(materials, materials + kTeapotMaterialCount);

    CPartGrid body(patches, kBody);
    double density = TexelDensity(body);
    AddGridPart(body, density, kBodyMaterial, mesh);
    AddBottom(body, density, mesh);
    AddGridPart(CPartGrid(patches, kHandle), density, kSpoutMaterial, mesh);
    AddGridPart(CPartGrid(patches, kSpout), density, kSpoutMaterial, mesh);
    AddGridPart(CPartGrid(patches, kLid), density, kLidMaterial, mesh);
    CentreAndScale(mesh);
    return S_OK;
}
