/*
 * Measures how closely an effect's relief passes match real geometry, by drawing a brick tile both
 * ways and comparing the pixels. Open loads the effect, its textures and the height field, then
 * builds a fine grid displaced by those heights, with a precomputed light share per vertex for
 * each light. Render draws either that grid or a flat quad with one of the effect's passes, and
 * reads the picture back. CompareLook turns the pictures into a mean colour error and a share of
 * torn pixels, and MeasureLookAngle averages these over the lights. Open has to succeed before
 * anything is rendered, and the background colour marks pixels the tile does not cover.
 */
#include "tests/device/look/LookScene.h"

#include "tests/device/media/MediaReader.h"

#include "util/Ownership.h"
#include "tests/support/TangentVertex.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The reference grid: the tangent layout in stream 0, and in stream 1 the
// share of the light that reaches each vertex past the relief.
const D3DVERTEXELEMENT9 kReferenceVertex[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {1, 0, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    D3DDECL_END()};

// The tile: 6 x 6 object units, 0.125 texture units per object unit, so a
// 512-texel map shows 64 texels per unit: 4.5 bricks across, 12 rows.
const float kTileHalf = 3.0f;
const float kUvPerUnit = 0.125f;
const D3DXVECTOR2 kUvOrigin(0.03f, 0.02f); // joints off the tile's edges
// Two grid cells per texel: the bevels (4 texels) and joints (3 texels) of
// the brickwork are resolved.
const int kCellsPerTexel = 2;

// A narrow field of view from far enough that the view angle stays within a
// few degrees of the nominal one over the picture (so that head-on means
// head-on), and near enough that the tile stays inside the effect's fade
// distance.
const float kEyeDistance = 20.0f;
// At distance 20 this shows 2 * 20 * tan(4.25 degrees), about 3 units, so head-on the 6-unit tile
// fills the picture. At 75 degrees the view would span about 3 / cos(75), or 11.5 units of the
// tile's plane, so its edges and the background come into sight.
const float kFieldOfView = 0.14835299f; // 8.5 degrees
// The tile's corners lie 4.24 units from its centre, so with the eye 20 away its plane stays
// between about 15 and 25, well within both planes.
const float kNearPlane = 1.0f;
const float kFarPlane = 40.0f;

const D3DXVECTOR4 kColor(1.00f, 0.88f, 0.76f, 1.0f); // the teapot body's material
// In the reference's lighting this leaves 1 + w = 0.3 as the ambient share and -w = 0.7 as the
// diffuse share.
const float kLightWeight = -0.7f;                    // the program's vLightDir.w
const int kCoverageMargin = 2;                       // pixels kept clear of the tile's edges

const char kDecalFile[] = "brick-red.dds";

// The light's path to a grid vertex is tested in steps of this many texels.
const float kShadowStepTexels = 0.5f;

// The reference's shaders: the geometry as it is, the effect's lighting
// written anew (decal * vColor * ((1 + w) + (-w) * N.L) + 0.6 * (N.H)^24,
// fading out over L.z < 1/4), and the vertex's lit share on the diffuse and
// specular terms. The tile's frame is fixed (T = +x, B = -y, N = -z), so
// tangent space is a swizzle of object space.
// c0..c3: world * view * projection, columns; c4: towards the light, tangent
// space; c5: the eye, object space.
const char kReferenceVertexShader[] = R"(
    vs_3_0
    dcl_position v0
    dcl_texcoord0 v3
    dcl_texcoord1 v4
    dcl_position o0
    dcl_texcoord0 o1.xy
    dcl_texcoord1 o2.x
    dcl_texcoord2 o3.xyz
    dp4 o0.x, v0, c0
    dp4 o0.y, v0, c1
    dp4 o0.z, v0, c2
    dp4 o0.w, v0, c3
    mov o1.xy, v3
    mov o2.x, v4.x
    add r0.xyz, c5, -v0
    mov o3.x, r0.x
    mov o3.y, -r0.y
    mov o3.z, -r0.z
)";

// c0: vColor; c1: towards the light (tangent space), w the ambient weight w.
const char kReferencePixelShader[] = R"(
    ps_3_0
    def c3, 1.0, 2.0, -1.0, 4.0
    def c4, 0.6, 24.0, 0.0, 0.0
    dcl_texcoord0 v0.xy
    dcl_texcoord1 v1.x
    dcl_texcoord2 v2.xyz
    dcl_2d s0
    dcl_2d s1
    nrm r0.xyz, v2
    texld r2, v0, s1
    texld r3, v0, s0
    mad r4.xyz, r2, c3.y, c3.z
    mov r2.xyz, c1
    dp3_sat r5.x, r4, r2
    add r6.xyz, r2, r0
    nrm r7.xyz, r6
    dp3_sat r5.y, r4, r7
    pow r5.z, r5.y, c4.y
    mul_sat r5.w, r2.z, c3.w
    mul r5.w, r5.w, v1.x
    mul r5.xz, r5, r5.w
    add r5.x, r5.x, -c3.x
    mad r5.x, r5.x, -c1.w, c3.x
    mul r3, r3, c0
    mul r3.xyz, r3, r5.x
    mad r3.xyz, r5.z, c4.x, r3
    mov oC0, r3
)";

// Whatever messages the assembler returns are printed, whether or not it failed. On success the
// caller owns the code buffer and has to release it.
HRESULT AssembleShader(const char* text, ID3DXBuffer** code)
{
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0,
                                    code, &errors);
    if (errors)
    {
        std::fprintf(stderr, "reference shader: %s\n",
                     static_cast<const char*>(errors->GetBufferPointer()));
        errors->Release();
    }
    return hr;
}

// Mean absolute difference of the three colour channels, 0 to 255, with the top byte left out. The
// division rounds down: differences of 10, 20 and 31 give 61 / 3 = 20.
int PixelError(unsigned a, unsigned b)
{
    int red = std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF));
    int green = std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF));
    int blue = std::abs(int(a & 0xFF) - int(b & 0xFF));
    return (red + green + blue) / 3;
}

// The grid, the light shares and the flat quad all take their coordinates from here, which keeps
// the same brick at the same place in each picture. v grows as y falls: (-3, 3) maps to (0.03,
// 0.02) and (3, -3) to (0.78, 0.77).
D3DXVECTOR2 TexCoordAt(float x, float y)
{
    return D3DXVECTOR2(kUvOrigin.x + (x + kTileHalf) * kUvPerUnit,
                       kUvOrigin.y + (kTileHalf - y) * kUvPerUnit);
}

// Expects size * size pixels. The format has no alpha, so the cleared top byte of the pixels does
// not make the saved picture transparent.
HRESULT SaveArgb(IDirect3DDevice9* device, UINT size, const std::vector<unsigned>& pixels,
                 const char* path)
{
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr = device->CreateOffscreenPlainSurface(size, size, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                     &surface, nullptr);
    if (FAILED(hr))
        return hr;
    D3DLOCKED_RECT locked = {};
    hr = surface->LockRect(&locked, nullptr, 0);
    if (SUCCEEDED(hr))
    {
        // Rows are copied one at a time because the surface's pitch may be larger than size * 4
        // bytes.
        for (UINT y = 0; y < size; ++y)
            std::copy(
                pixels.begin() + y * size, pixels.begin() + (y + 1) * size,
                reinterpret_cast<unsigned*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch));
        surface->UnlockRect();
        hr = D3DXSaveSurfaceToFileA(path, D3DXIFF_PNG, surface, nullptr, nullptr);
    }
    surface->Release();
    return hr;
}
} // namespace

const float kLookAngles[] = {0.0f, 15.0f, 30.0f, 45.0f, 60.0f, 75.0f};
const int kLookAngleCount = sizeof kLookAngles / sizeof kLookAngles[0];

// From above and a little aside, and low from the other side.
const D3DXVECTOR3 kLookLights[kLookLightCount] = {D3DXVECTOR3(-0.35f, 0.45f, -1.0f),
                                                  D3DXVECTOR3(0.75f, -0.45f, -0.6f)};

// The names become part of the artefacts' file names. Occlusion has no case of its own and takes
// the default.
const char* LookPassName(LookPass pass)
{
    switch (pass)
    {
    case LookPass::Reference:
        return "reference";
    case LookPass::Parallax:
        return "parallax";
    case LookPass::Bump:
        return "bump";
    default:
        return "occlusion";
    }
}

// The light has to be a valid index into kLookLights. The view carries both the direction, for the
// shaders, and the index, by which Render picks the light shares computed for that same direction.
LookView MakeLookView(float angleDegrees, int light)
{
    // Off both texture axes, so that the offset runs along u and v at once.
    return {angleDegrees, 30.0f, kLookLights[light], light};
}

// Taking the array by reference keeps sizeof path at MAX_PATH; a plain pointer would give the
// pointer's size. The folder call may fail because the folder exists, so its result is ignored,
// and only the last folder of the path is created.
void LookArtefactPath(char (&path)[MAX_PATH], const char* artefactsFolder, const char* name)
{
    CreateDirectoryA(artefactsFolder, nullptr);
    std::snprintf(path, sizeof path, "%s/%s", artefactsFolder, name);
}

// Closes first, so an open scene can be opened again. The first failure skips the later steps and
// is returned; what was created until then stays held until Close.
HRESULT CLookScene::Open(const char* runFolder, UINT imageSize)
{
    Close();
    size = imageSize;
    HRESULT hr = testDevice.Open(size, size);
    if (FAILED(hr))
        return hr;
    IDirect3DDevice9* device = testDevice.Device();

    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s/hlsl.fx", runFolder);
    ID3DXBuffer* errors = nullptr;
    hr = D3DXCreateEffectFromFileA(device, path, nullptr, nullptr, 0, nullptr, &effect, &errors);
    ReleaseAndNull(errors);
    if (FAILED(hr))
        return hr;
    shaderTechnique = effect->GetTechniqueByName("TShader");
    occlusionTechnique = effect->GetTechniqueByName("TOcclusion");
    // This technique is optional: when it is missing or the device cannot run it, the handle stays
    // null, and Render answers E_NOTIMPL for that pass while the others still work.
    if (occlusionTechnique && FAILED(effect->ValidateTechnique(occlusionTechnique)))
        occlusionTechnique = nullptr;
    // The depth is read from the effect, so the reference geometry is cut exactly as deep as the
    // relief the effect imitates.
    if (!shaderTechnique || FAILED(effect->GetFloat("fParallaxScale", &reliefDepth)))
        return E_FAIL;

    std::snprintf(path, sizeof path, "%s/height.bmp", runFolder);
    hr = D3DXCreateTextureFromFileA(device, path, &heightTexture);
    // The same map is read twice: as a texture for the effect to sample, and as plain numbers for
    // the grid and its shadows.
    if (SUCCEEDED(hr))
        hr = LoadHeightField(device, path, heights);
    std::snprintf(path, sizeof path, "%s/normal.bmp", runFolder);
    if (SUCCEEDED(hr))
        hr = D3DXCreateTextureFromFileA(device, path, &normalTexture);
    std::snprintf(path, sizeof path, "%s/%s", runFolder, kDecalFile);
    if (SUCCEEDED(hr))
        hr = D3DXCreateTextureFromFileA(device, path, &decalTexture);
    if (SUCCEEDED(hr))
        hr = device->CreateVertexDeclaration(kTangentVertex, &declaration);
    if (SUCCEEDED(hr))
        hr = device->CreateVertexDeclaration(kReferenceVertex, &referenceDeclaration);
    ID3DXBuffer* code = nullptr;
    if (SUCCEEDED(hr))
        hr = AssembleShader(kReferenceVertexShader, &code);
    if (SUCCEEDED(hr))
        hr = device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()),
                                        &referenceVertexShader);
    // The same pointer receives the pixel shader's code next; the device has made its shader by
    // now and no longer needs the buffer.
    ReleaseAndNull(code);
    if (SUCCEEDED(hr))
        hr = AssembleShader(kReferencePixelShader, &code);
    if (SUCCEEDED(hr))
        hr = device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()),
                                       &referencePixelShader);
    ReleaseAndNull(code);
    // Comes last because the grid needs both the height field and the relief depth.
    if (SUCCEEDED(hr))
        hr = BuildGeometry();
    return hr;
}

// Releases the resources before the device that made them. The technique handles belong to the
// effect, so they are only cleared. Open calls this too, so it also runs on a scene that holds
// nothing.
void CLookScene::Close()
{
    for (IDirect3DVertexBuffer9*& lit : gridLit)
        ReleaseAndNull(lit);
    ReleaseAndNull(gridIndices);
    ReleaseAndNull(gridVertices);
    ReleaseAndNull(referencePixelShader);
    ReleaseAndNull(referenceVertexShader);
    ReleaseAndNull(referenceDeclaration);
    ReleaseAndNull(declaration);
    ReleaseAndNull(decalTexture);
    ReleaseAndNull(normalTexture);
    ReleaseAndNull(heightTexture);
    ReleaseAndNull(effect);
    shaderTechnique = nullptr;
    occlusionTechnique = nullptr;
    testDevice.Close();
}

HRESULT LoadHeightField(IDirect3DDevice9* device, const char* path, HeightField& field)
{
    ImageContents image;
    const HRESULT hr = ReadImage(device, path, image);
    // Returning here leaves the caller's field as it was.
    if (FAILED(hr))
        return hr;
    field.width = image.width;
    field.height = image.height;
    field.texels.resize(field.width * field.height);
    // Red alone gives the height, scaled to 0..1: 255 becomes 1, the tile's plane, and 0 the
    // deepest point.
    for (size_t k = 0; k < field.texels.size(); ++k)
        field.texels[k] = RedOf(image.pixels[k]) / 255.0f;
    return hr;
}

// Bilinear, wrapping, with texel centres at half-texel coordinates: the
// sampler's own reading of the map.
float HeightField::At(float u, float v) const
{
    // With 512 texels, u = 0 gives x = -0.5, so the cell starts at texel -1 with a weight of 0.5:
    // halfway between the last texel and the first.
    float x = u * width - 0.5f;
    float y = v * height - 0.5f;
    float fx = std::floor(x);
    float fy = std::floor(y);
    float tx = x - fx;
    float ty = y - fy;
    auto at = [this](int i, int j)
    {
        int w = static_cast<int>(width);
        int h = static_cast<int>(height);
        // The remainder of a negative number is negative or zero in C++, hence the second step: -1
        // % 512 is -1, plus 512 is 511. It also lets shadow rays run off the map's edge and come
        // back on the other side.
        return texels[((j % h + h) % h) * width + (i % w + w) % w];
    };
    int i = static_cast<int>(fx);
    int j = static_cast<int>(fy);
    float top = at(i, j) + (at(i + 1, j) - at(i, j)) * tx;
    float bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * tx;
    return top + (bottom - top) * ty;
}

HRESULT CLookScene::BuildGeometry()
{
    // For a map 512 texels wide: 6 * 0.125 * 512 * 2 = 768 cells a side, hence 769 x 769 = 591361
    // vertices, far beyond 16-bit indices. The width sets the spacing in both directions.
    const int cells =
        static_cast<int>(2.0f * kTileHalf * kUvPerUnit * heights.width * kCellsPerTexel);
    const int side = cells + 1;
    gridVertexCount = static_cast<UINT>(side * side);
    gridTriangleCount = static_cast<UINT>(cells * cells * 2);
    IDirect3DDevice9* device = testDevice.Device();
    HRESULT hr =
        device->CreateVertexBuffer(gridVertexCount * sizeof(TangentVertex), D3DUSAGE_WRITEONLY, 0,
                                   D3DPOOL_MANAGED, &gridVertices, nullptr);
    if (SUCCEEDED(hr))
        hr = device->CreateIndexBuffer(gridTriangleCount * 3 * sizeof(DWORD), D3DUSAGE_WRITEONLY,
                                       D3DFMT_INDEX32, D3DPOOL_MANAGED, &gridIndices, nullptr);
    void* data = nullptr;
    if (SUCCEEDED(hr))
        hr = gridVertices->Lock(0, 0, &data, 0);
    if (FAILED(hr))
        return hr;

    // Height 1 is the tile's plane; depth reliefDepth in texture units is
    // reliefDepth / kUvPerUnit object units, along the inward normal +z.
    const float depth = reliefDepth / kUvPerUnit;
    TangentVertex* vertex = static_cast<TangentVertex*>(data);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
        {
            // Worked out from the index and not by adding steps, so rounding does not pile up and
            // the last vertex lands on the tile's edge. The light loop below repeats the same
            // formula and has to stay in step with it.
            float x = -kTileHalf + 2.0f * kTileHalf * i / cells;
            float y = kTileHalf - 2.0f * kTileHalf * j / cells;
            D3DXVECTOR2 uv = TexCoordAt(x, y);
            // Only the position carries the relief. Normal and tangent stay those of the flat
            // tile, which the reference's vertex shader does not read; its shading normal comes
            // from the normal map.
            float z = (1.0f - heights.At(uv.x, uv.y)) * depth;
            *vertex++ = {D3DXVECTOR3(x, y, z), D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(1, 0, 0), uv};
        }
    gridVertices->Unlock();

    hr = gridIndices->Lock(0, 0, &data, 0);
    if (FAILED(hr))
        return hr;
    DWORD* index = static_cast<DWORD*>(data);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
        {
            // Corners of a cell: a and b on the upper row, c and d below them. With 769 vertices a
            // side the first cell has 0, 1, 769 and 770.
            DWORD a = j * side + i;
            DWORD b = a + 1;
            DWORD c = a + side;
            DWORD d = c + 1;
            // Clockwise seen from -z, the front as the effect culls.
            *index++ = a;
            *index++ = b;
            *index++ = c;
            *index++ = b;
            *index++ = d;
            *index++ = c;
        }
    gridIndices->Unlock();

    // One buffer per light, filled in the same row order as the positions, because both streams
    // are read with the same index.
    for (int light = 0; light < kLookLightCount && SUCCEEDED(hr); ++light)
    {
        hr = device->CreateVertexBuffer(gridVertexCount * sizeof(float), D3DUSAGE_WRITEONLY, 0,
                                        D3DPOOL_MANAGED, &gridLit[light], nullptr);
        if (SUCCEEDED(hr))
            hr = gridLit[light]->Lock(0, 0, &data, 0);
        if (FAILED(hr))
            break;
        D3DXVECTOR3 towards;
        D3DXVec3Normalize(&towards, &kLookLights[light]);
        float* lit = static_cast<float*>(data);
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i)
            {
                float x = -kTileHalf + 2.0f * kTileHalf * i / cells;
                float y = kTileHalf - 2.0f * kTileHalf * j / cells;
                *lit++ = LitShare(TexCoordAt(x, y), towards);
            }
        gridLit[light]->Unlock();
    }
    return hr;
}

// 1 where the light reaches the relief's surface at uv, 0 where the relief
// stands in its way: the light ray is followed in texture space (tangent
// space x = u, y = -v, z = out of the surface, as the tile's frame has it)
// until it rises above the top surface.
float CLookScene::LitShare(const D3DXVECTOR2& uv, const D3DXVECTOR3& towardsLight) const
{
    // Tangent space of the tile: T = +x, B = -y, N = -z.
    const float lx = towardsLight.x;
    const float ly = -towardsLight.y;
    const float lz = -towardsLight.z;
    // A light level with the tile's plane or behind it reaches nothing. Past this test the ray is
    // sure to rise, so the loop below ends.
    if (lz <= 0)
        return 0;
    const float start = heights.At(uv.x, uv.y);
    // Height units per texture unit of travel along the light's direction.
    const float along = std::sqrt(lx * lx + ly * ly);
    // Straight above, the ray does not move across the map, so nothing can stand in its way, and
    // dividing by this length would blow up.
    if (along < 1e-6f)
        return 1;
    // Heights run 0 to 1 over the relief's depth, so the slope is divided by that depth. As an
    // example, the first light has lz / along = 1.75; with a depth of 0.05 the ray climbs 35
    // height units per texture unit and leaves the deepest point after about 0.029, or 15 texels
    // of 512.
    const float rise = lz / along / reliefDepth;
    const float step = kShadowStepTexels / heights.width;
    // Starts one step away so that a point is not tested against itself, and stops at height 1,
    // above which no relief reaches. A point on the top surface is therefore lit without a single
    // test.
    for (float travelled = step; start + rise * travelled < 1.0f; travelled += step)
    {
        float u = uv.x + lx / along * travelled;
        float v = uv.y + ly / along * travelled;
        if (heights.At(u, v) > start + rise * travelled)
            return 0;
    }
    return 1;
}

// Draws one picture of size * size pixels into the vector, with the top byte cleared. Each call
// sets up its whole state, so passes can be drawn in turn in whatever order.
HRESULT CLookScene::Render(LookPass pass, const LookView& view, std::vector<unsigned>& pixels)
{
    IDirect3DDevice9* device = testDevice.Device();
    const float angle = D3DXToRadian(view.angleDegrees);
    const float azimuth = D3DXToRadian(view.azimuthDegrees);
    // The angle is measured from the tile's normal and the front faces -z: 0 degrees puts the eye
    // at (0, 0, -20), and 60 degrees with azimuth 30 at (15, 8.66, -10).
    const D3DXVECTOR3 eye(kEyeDistance * std::sin(angle) * std::cos(azimuth),
                          kEyeDistance * std::sin(angle) * std::sin(azimuth),
                          -kEyeDistance * std::cos(angle));
    const D3DXVECTOR3 origin(0, 0, 0);
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMATRIX viewMatrix, projection;
    D3DXMatrixLookAtLH(&viewMatrix, &eye, &origin, &up);
    D3DXMatrixPerspectiveFovLH(&projection, kFieldOfView, 1.0f, kNearPlane, kFarPlane);
    const D3DXMATRIX wvp = viewMatrix * projection;
    D3DXVECTOR3 light;
    D3DXVec3Normalize(&light, &view.towardsLight);
    // The effect receives the direction the light travels, hence the signs; the reference's
    // constant further down points towards the light.
    const D3DXVECTOR4 lightDir(-light.x, -light.y, -light.z, kLightWeight);
    const D3DXVECTOR4 eyePosition(eye.x, eye.y, eye.z, 1.0f);

    const bool occlusion = pass == LookPass::Occlusion;
    // Tested before BeginScene, so that this return leaves no scene open.
    if (occlusion && !occlusionTechnique)
        return E_NOTIMPL;
    HRESULT hr = device->BeginScene();
    if (FAILED(hr))
        return hr;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    effect->SetTechnique(occlusion ? occlusionTechnique : shaderTechnique);
    effect->Begin(nullptr, 0);
    // Pass 0 is the parallax or the occlusion drawing, pass 1 the bump drawing. The reference also
    // begins pass 1, for its render and sampler states.
    effect->BeginPass(pass == LookPass::Parallax || occlusion ? 0 : 1);
    effect->SetMatrix("mWVP", &wvp);
    effect->SetVector("vLightDir", &lightDir);
    effect->SetVector("vEyePos", &eyePosition);
    effect->SetVector("vColor", &kColor);
    effect->SetTexture("DecaleTex", decalTexture);
    effect->SetTexture("NormalMap", normalTexture);
    effect->SetTexture("HeightMap", heightTexture);
    // The parameters were set after BeginPass, so without this call the draw would use the values
    // from before.
    effect->CommitChanges();
    device->SetVertexDeclaration(declaration);
    if (pass == LookPass::Reference)
    {
        // The effect's pass has set the samplers, cull mode and depth test;
        // the reference replaces only the shaders and their constants.
        D3DXMATRIX columns;
        // D3DX matrices are made for row vectors, while the shader takes a dot product of the
        // position with each register, so c0 to c3 have to hold columns.
        D3DXMatrixTranspose(&columns, &wvp);
        // The swizzle into the tile's frame: B = -y and N = -z turn the signs of y and z, and x
        // stays.
        const D3DXVECTOR4 lightTangent(light.x, -light.y, -light.z, kLightWeight);
        device->SetVertexShader(referenceVertexShader);
        device->SetPixelShader(referencePixelShader);
        device->SetVertexShaderConstantF(0, columns, 4);
        device->SetVertexShaderConstantF(5, eyePosition, 1);
        device->SetPixelShaderConstantF(0, kColor, 1);
        device->SetPixelShaderConstantF(1, lightTangent, 1);
        device->SetVertexDeclaration(referenceDeclaration);
        device->SetStreamSource(0, gridVertices, 0, sizeof(TangentVertex));
        device->SetStreamSource(1, gridLit[view.light], 0, sizeof(float));
        device->SetIndices(gridIndices);
        hr = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, gridVertexCount, 0,
                                          gridTriangleCount);
        // Unbinding drops the device's hold on the buffers and keeps the second stream out of
        // later draws.
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetStreamSource(1, nullptr, 0, 0);
        device->SetIndices(nullptr);
    }
    else
    {
        // The flat tile lies at z = 0, the plane of height 1 in the reference. The strip's order
        // starts with a triangle that is clockwise seen from -z, as in the grid.
        TangentVertex quad[4];
        const float xs[4] = {-kTileHalf, kTileHalf, -kTileHalf, kTileHalf};
        const float ys[4] = {kTileHalf, kTileHalf, -kTileHalf, -kTileHalf};
        for (int k = 0; k < 4; ++k)
            quad[k] = {D3DXVECTOR3(xs[k], ys[k], 0), D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(1, 0, 0),
                       TexCoordAt(xs[k], ys[k])};
        hr = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TangentVertex));
    }
    effect->EndPass();
    effect->End();
    device->EndScene();
    HRESULT read = testDevice.ReadBack(pixels);
    // The comparisons with the background look at the whole value, so whatever the target holds in
    // its top byte has to go first.
    for (unsigned& p : pixels)
        p &= 0x00FFFFFF;
    // A failed draw counts before a failed read, since the pixels then show no tile.
    return FAILED(hr) ? hr : read;
}

// A pixel counts only if its whole 5 x 5 neighbourhood shows the tile. The bounds are tested
// before the pixel is read, so the outer two rows and columns of the picture drop out.
static std::vector<bool> Covered(const std::vector<unsigned>& pixels, UINT size)
{
    std::vector<bool> covered(pixels.size(), false);
    const int n = static_cast<int>(size);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            bool all = true;
            for (int dy = -kCoverageMargin; all && dy <= kCoverageMargin; ++dy)
                for (int dx = -kCoverageMargin; all && dx <= kCoverageMargin; ++dx)
                {
                    int px = x + dx;
                    int py = y + dy;
                    all = px >= 0 && py >= 0 && px < n && py < n &&
                          pixels[py * n + px] != CLookScene::kBackground;
                }
            covered[y * n + x] = all;
        }
    return covered;
}

// All pictures must have size * size pixels. Gives the mean error against the reference, and the
// percentage of pixels where the pass is clearly worse than plain bump mapping.
LookFigures CompareLook(const std::vector<unsigned>& reference, const std::vector<unsigned>& pass,
                        const std::vector<unsigned>& bump, UINT size)
{
    std::vector<bool> inReference = Covered(reference, size);
    std::vector<bool> inPass = Covered(pass, size);
    std::vector<bool> inBump = Covered(bump, size);
    double sum = 0;
    size_t count = 0;
    size_t torn = 0;
    for (size_t k = 0; k < reference.size(); ++k)
    {
        // Only pixels well inside the tile in all three pictures count, so a silhouette that
        // differs between relief and flat quad does not enter the figures.
        if (!inReference[k] || !inPass[k] || !inBump[k])
            continue;
        int error = PixelError(reference[k], pass[k]);
        sum += error;
        ++count;
        // An edge one pixel off is not a tear: the pass's colour must be
        // missing from the reference's whole neighbourhood.
        const int n = static_cast<int>(size);
        const int x = static_cast<int>(k % size);
        const int y = static_cast<int>(k / size);
        int nearest = error;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                int px = std::min(n - 1, std::max(0, x + dx));
                int py = std::min(n - 1, std::max(0, y + dy));
                nearest = std::min(nearest, PixelError(reference[py * n + px], pass[k]));
            }
        // With a margin of 20, for example, a nearest error of 40 where bump is off by 10 is a
        // tear, and 30 is not. Bump measured against itself gives no tears for a margin of zero or
        // more, since its nearest error cannot exceed its own.
        torn += nearest > PixelError(reference[k], bump[k]) + kTearMargin;
    }
    // Nothing to compare: a negative error, which no real mean can have, and every pixel taken as
    // torn, so that an empty picture does not pass for a perfect match.
    if (!count)
        return {-1.0, 100.0};
    return {sum / count, 100.0 * torn / count};
}

HRESULT SaveLookPicture(IDirect3DDevice9* device, UINT size, const std::vector<unsigned>& pixels,
                        const char* path)
{
    return SaveArgb(device, size, pixels, path);
}

// Each channel's difference is multiplied by four and capped: 10 shows as 40, and 64 or more as
// 255. Pixels where either picture shows background are black.
HRESULT SaveLookDifference(IDirect3DDevice9* device, UINT size, const std::vector<unsigned>& a,
                           const std::vector<unsigned>& b, const char* path)
{
    std::vector<unsigned> difference(a.size());
    for (size_t k = 0; k < a.size(); ++k)
    {
        unsigned pixel = 0;
        for (int shift = 0; shift < 24; shift += 8)
        {
            int d = std::abs(int((a[k] >> shift) & 0xFF) - int((b[k] >> shift) & 0xFF));
            pixel |= static_cast<unsigned>(std::min(255, 4 * d)) << shift;
        }
        difference[k] =
            (a[k] == CLookScene::kBackground || b[k] == CLookScene::kBackground) ? 0 : pixel;
    }
    return SaveArgb(device, size, difference, path);
}

// Averages each pass's figures over the lights at one angle. A null folder saves no pictures; the
// results of saving are ignored, while a failed render ends the measurement with its code.
HRESULT MeasureLookAngle(CLookScene& scene, float angleDegrees, const char* artefactsFolder,
                         LookAngleFigures& figures)
{
    const LookPass passes[] = {LookPass::Parallax, LookPass::Bump, LookPass::Occlusion};
    LookFigures* outcome[] = {&figures.parallax, &figures.bump, &figures.occlusion};
    // The sums below start from zero, whatever the caller passed in. The pointers in outcome
    // follow the order of passes.
    figures = {};
    std::vector<unsigned> reference, bump, pixels;
    for (int light = 0; light < kLookLightCount; ++light)
    {
        const LookView view = MakeLookView(angleDegrees, light);
        HRESULT hr = scene.Render(LookPass::Reference, view, reference);
        if (SUCCEEDED(hr))
            hr = scene.Render(LookPass::Bump, view, bump);
        if (FAILED(hr))
            return hr;
        char path[MAX_PATH];
        char name[MAX_PATH];
        // Pictures are kept for the first light only, as the file names carry the angle and the
        // pass but not the light.
        const bool keep = artefactsFolder && light == 0;
        if (keep)
        {
            std::snprintf(name, sizeof name, "look-%02d-reference.png", int(angleDegrees));
            LookArtefactPath(path, artefactsFolder, name);
            SaveLookPicture(scene.Device(), scene.Size(), reference, path);
        }
        for (int p = 0; p < 3; ++p)
        {
            if (passes[p] == LookPass::Occlusion && !scene.HasOcclusion())
            {
                // Assigned and not added, so the mark stays -1 however many lights are run.
                outcome[p]->error = -1;
                continue;
            }
            // The bump picture was already drawn for this light as the yardstick for tears, so it
            // is reused.
            hr = passes[p] == LookPass::Bump ? S_OK : scene.Render(passes[p], view, pixels);
            if (FAILED(hr))
                return hr;
            const std::vector<unsigned>& picture = passes[p] == LookPass::Bump ? bump : pixels;
            LookFigures one = CompareLook(reference, picture, bump, scene.Size());
            // Each light adds its share of the mean: with two lights, errors of 6 and 10 add 3 and
            // 5 to give 8.
            outcome[p]->error += one.error / kLookLightCount;
            outcome[p]->tearPercent += one.tearPercent / kLookLightCount;
            if (keep)
            {
                std::snprintf(name, sizeof name, "look-%02d-%s.png", int(angleDegrees),
                              LookPassName(passes[p]));
                LookArtefactPath(path, artefactsFolder, name);
                SaveLookPicture(scene.Device(), scene.Size(), picture, path);
                std::snprintf(name, sizeof name, "look-%02d-%s-difference.png", int(angleDegrees),
                              LookPassName(passes[p]));
                LookArtefactPath(path, artefactsFolder, name);
                SaveLookDifference(scene.Device(), scene.Size(), reference, picture, path);
            }
        }
    }
    return S_OK;
}
