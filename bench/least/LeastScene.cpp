// The least program that shows the demo's content: the packed effect, both
// meshes and the two maps, loaded through the program's own checked loaders
// (CreateCheckedTextureFromFile, CFileMesh, LoadEffectFile), and the same
// draws a frame of the demo makes: the ground by the fixed pipeline, the
// teapot by the effect's parallax pass, subset by subset. No shell, no
// settings dialog, no media cache, no overlay text.
//
// The teapot's tangent clone is made once per device in system memory, which
// a Reset keeps, so a reset here redoes only what the device's default pool
// forces: the ground's draw mesh and the effect's own device objects.
#include "bench/bare/BareScene.h"
#include "bench/common/BenchProbe.h"
#include "demo/EffectLoading.h"
#include "demo/SceneView.h"
#include "image/CheckedTexture.h"
#include "mesh/FileMesh.h"
#include "mesh/Tangents.h"
#include "tests/support/TangentVertex.h"
#include "util/MediaSearch.h"

#include <d3dx9.h>

#include <cstdint>
#include <cstdio>

const char kSceneProgramName[] = "parallax-least";

namespace
{
// Where the demo puts its ground.
constexpr float kGroundSize = 3.0f;
constexpr float kGroundYaw = 3.1415927f;
constexpr float kGroundDrop = -2.0f;

struct Content
{
    IDirect3DTexture9* heightMap = nullptr;
    IDirect3DTexture9* normalMap = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    CFileMesh teapot{"teapot"};
    CFileMesh ground{"ground"};
    ID3DXMesh* tangentTeapot = nullptr;
    ID3DXEffect* effect = nullptr;
    D3DXHANDLE technique = nullptr;
    D3DXHANDLE parameters[7] = {};
    D3DXMATRIX view;
    D3DXMATRIX projection;
} content;

// The effect's parameters the draw sets, in the order of their names.
enum Parameter
{
    kWvp,
    kLight,
    kColor,
    kEye,
    kDecal,
    kNormalMap,
    kHeightMap
};
const char* const kParameterNames[] = {"mWVP",      "vLightDir", "vColor",   "vEyePos",
                                       "DecaleTex", "NormalMap", "HeightMap"};
static_assert(sizeof kParameterNames / sizeof *kParameterNames ==
                  sizeof content.parameters / sizeof *content.parameters,
              "a name for each parameter");

template <typename T> void Drop(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// Each load of the first device timed as the demo's probe times its own:
// "load_<what>_<file>".
bool firstDevice = true;

void Timed(const char* what, const char* file, double start)
{
    if (!firstDevice)
        return;
    char figure[MAX_PATH];
    std::snprintf(figure, sizeof figure, "load_%s_%s", what, file);
    BenchFigure(figure, (BenchSeconds() - start) * 1000.0);
}

HRESULT LoadMap(IDirect3DDevice9* device, const char* file, IDirect3DTexture9** map)
{
    char path[MAX_PATH];
    LocateWorkingFolderFile(path, MAX_PATH, file);
    const double start = BenchSeconds();
    const HRESULT hr = CreateCheckedTextureFromFile(device, path, map);
    Timed("texture", file, start);
    return hr;
}

HRESULT LoadMesh(IDirect3DDevice9* device, CFileMesh& mesh, const char* file)
{
    const double start = BenchSeconds();
    const HRESULT hr = mesh.Load(device, file);
    Timed("mesh", file, start);
    return hr;
}

HRESULT LoadEffect(IDirect3DDevice9* device)
{
    char path[MAX_PATH];
    char report[1024];
    LocateWorkingFolderFile(path, MAX_PATH, "hlsl.fx");
    const double start = BenchSeconds();
    HRESULT hr = LoadEffectFile(device, path, &content.effect, report, sizeof report);
    Timed("effect", "hlsl.fx", start);
    if (FAILED(hr))
    {
        std::fprintf(stderr, "%s\n", report);
        return hr;
    }
    content.technique = content.effect->GetTechniqueByName("TShader");
    for (int i = kWvp; i <= kHeightMap; ++i)
        content.parameters[i] = content.effect->GetParameterByName(nullptr, kParameterNames[i]);
    return content.technique ? S_OK : E_FAIL;
}

// The teapot with the vertex the effect reads, its normals and tangents.
HRESULT MakeTangentTeapot(IDirect3DDevice9* device)
{
    ID3DXMesh* source = content.teapot.SourceMesh();
    HRESULT hr = source->CloneMesh(source->GetOptions(), kTangentVertex, device,
                                   &content.tangentTeapot);
    if (SUCCEEDED(hr))
        hr = D3DXComputeNormals(content.tangentTeapot, nullptr);
    if (SUCCEEDED(hr))
        hr = ComputeTangents(content.tangentTeapot);
    return hr;
}
} // namespace

HRESULT SceneCreate(IDirect3DDevice9* device)
{
    // Counted as the demo's probe counts its own (and with the same hooks
    // in the way of every draw and Present).
    BenchInstallDeviceHooks(device, nullptr);
    HRESULT hr = LoadMap(device, "height.bmp", &content.heightMap);
    if (SUCCEEDED(hr))
        hr = LoadMap(device, "normal.bmp", &content.normalMap);
    if (SUCCEEDED(hr))
        hr = device->CreateVertexDeclaration(kTangentVertex, &content.declaration);
    if (SUCCEEDED(hr))
        hr = LoadMesh(device, content.teapot, "t-pot.x");
    if (SUCCEEDED(hr))
        hr = LoadMesh(device, content.ground, "map.x");
    if (SUCCEEDED(hr))
        hr = LoadEffect(device);
    if (SUCCEEDED(hr))
        hr = MakeTangentTeapot(device);
    firstDevice = false;
    return hr;
}

HRESULT SceneRestore(IDirect3DDevice9* device, UINT width, UINT height)
{
    content.effect->OnResetDevice();
    const HRESULT hr = content.ground.CreateDrawMesh(device);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

    // The ground where the demo puts it, seen by the fixed pipeline from the
    // demo's camera where it starts; the states last until the next Reset.
    D3DXQUATERNION turn;
    D3DXQuaternionRotationYawPitchRoll(&turn, kGroundYaw, 0.0f, 0.0f);
    const D3DXVECTOR3 drop(0.0f, kGroundDrop, 0.0f);
    D3DXMATRIX ground;
    D3DXMatrixAffineTransformation(&ground, kGroundSize, nullptr, &turn, &drop);
    D3DXMATRIX pitch;
    D3DXMATRIX yaw;
    D3DXMatrixRotationX(&pitch, kStartPitch);
    D3DXMatrixRotationY(&yaw, kStartYaw);
    const D3DXVECTOR3 eye(0.0f, 0.0f, -kStartEyeDistance);
    const D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX look;
    D3DXMatrixLookAtLH(&look, &eye, &centre, &up);
    content.view = yaw * pitch * look;
    D3DXMatrixPerspectiveFovLH(&content.projection, kFieldOfView,
                               static_cast<float>(width) / static_cast<float>(height), kNearPlane,
                               kFarPlane);
    device->SetTransform(D3DTS_WORLD, &ground);
    device->SetTransform(D3DTS_VIEW, &content.view);
    device->SetTransform(D3DTS_PROJECTION, &content.projection);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    return hr;
}

void SceneLost()
{
    content.ground.ReleaseDrawMesh();
    if (content.effect)
        content.effect->OnLostDevice();
}

void SceneDestroy()
{
    Drop(content.effect);
    Drop(content.tangentTeapot);
    content.teapot.Unload();
    content.ground.Unload();
    Drop(content.declaration);
    Drop(content.normalMap);
    Drop(content.heightMap);
}

void SceneDraw(IDirect3DDevice9* device, double seconds)
{
    static int frames = 0;
    const uint64_t drawsBefore = BenchDrawCalls();
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    content.ground.Draw(device, true, true);

    ID3DXEffect* e = content.effect;
    e->SetTechnique(content.technique);
    e->Begin(nullptr, 0);
    e->BeginPass(0);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    const float angle = static_cast<float>(seconds);
    D3DXMATRIX world;
    D3DXMatrixRotationY(&world, angle);
    const D3DXMATRIX worldView = world * content.view;
    const D3DXMATRIX all = worldView * content.projection;
    e->SetMatrix(content.parameters[kWvp], &all);

    // The light fixed in the world and the eye, each in the teapot's own
    // space: the light turned back by the teapot's turn.
    D3DXMATRIX back;
    D3DXMatrixRotationY(&back, -angle);
    D3DXVECTOR3 toLight;
    D3DXVec3TransformNormal(&toLight, reinterpret_cast<const D3DXVECTOR3*>(&kWorldLight), &back);
    D3DXVec3Normalize(&toLight, &toLight);
    const D3DXVECTOR4 light(toLight.x, toLight.y, toLight.z, kLightWeightW);
    e->SetVector(content.parameters[kLight], &light);
    const D3DXVECTOR4 origin(0.0f, 0.0f, 0.0f, 1.0f);
    D3DXVECTOR4 eye;
    D3DXMatrixInverse(&back, nullptr, &worldView);
    D3DXVec4Transform(&eye, &origin, &back);
    e->SetVector(content.parameters[kEye], &eye);
    e->SetTexture(content.parameters[kNormalMap], content.normalMap);
    e->SetTexture(content.parameters[kHeightMap], content.heightMap);
    device->SetVertexDeclaration(content.declaration);

    const CFileMesh& teapot = content.teapot;
    for (DWORD i = 0; teapot.materials && teapot.textures && i < teapot.materialCount; ++i)
    {
        const D3DCOLORVALUE& diffuse = teapot.materials[i].Diffuse;
        const D3DXVECTOR4 color(diffuse.r, diffuse.g, diffuse.b, 1.0f);
        e->SetVector(content.parameters[kColor], &color);
        e->SetTexture(content.parameters[kDecal], teapot.textures[i]);
        e->CommitChanges();
        content.tangentTeapot->DrawSubset(i);
    }
    e->EndPass();
    e->End();
    if (++frames == 10)
        BenchFigure("draw_calls_per_frame", static_cast<double>(BenchDrawCalls() - drawsBefore));
}
