// The look measured on the teapot itself, at the demo's start view: the
// teapot drawn by each pass of the effect as the demo draws it, against the
// teapot's own tessellation cut into triangles a texel or so across and
// displaced by the height map along its normals at the effect's depth (in
// object units: the depth in texture units times the mapping's local scale),
// shaded by the bump pass, which then shades the true surface point with
// the true view. The reference casts no shadows.
#pragma once

#include "tests/device/look/LookScene.h"

#include "mesh/FileMesh.h"

struct TeapotLookFigures
{
    LookFigures parallax;
    LookFigures bump;
    LookFigures occlusion; // error -1 where the device has no occlusion pass
};

class CTeapotLook
{
public:
    CTeapotLook() = default;
    ~CTeapotLook() { Close(); }
    CTeapotLook(const CTeapotLook&) = delete;
    CTeapotLook& operator=(const CTeapotLook&) = delete;

    // Loads the run folder's teapot, maps and effect (the teapot's textures
    // are found from the run folder, which is the working folder meanwhile).
    HRESULT Open(const char* runFolder, UINT size = 512);
    void Close();

    // With an artefacts folder, keeps teapot-look-<pass>.png and the differences there.
    HRESULT Measure(const char* artefactsFolder, TeapotLookFigures& figures);

private:
    enum class Draw
    {
        Reference,
        Parallax,
        Bump,
        Occlusion
    };
    HRESULT BuildReference();
    HRESULT Render(Draw draw, std::vector<unsigned>& pixels);

    CTestDevice testDevice;
    UINT size = 0;
    CFileMesh teapot{"CD3DFile_Mesh"};
    ID3DXMesh* displaced = nullptr; // the reference surface, in the tangent layout
    ID3DXEffect* effect = nullptr;
    D3DXHANDLE occlusionTechnique = nullptr;
    IDirect3DTexture9* heightTexture = nullptr;
    IDirect3DTexture9* normalTexture = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    HeightField heights;
    float reliefDepth = 0;
};
