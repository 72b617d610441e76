// The look of the relief, measured against its true geometry: a tile of the
// generated brickwork drawn by the passes of the program's compiled effect,
// and the same tile as a dense grid displaced by the height map at the
// effect's own depth, shaded per pixel by shaders of its own with the
// effect's maps and lighting, the view vector of the real surface point and
// the shadow the relief really casts. The difference of a pass's picture
// from that reference is what the pass gets wrong.
//
// The tile lies in z = 0 facing -z (tangent +x, binormal -y, as the teapot's
// frame); the relief sinks into +z. Used by the device tests and by the
// benchmark, which share one set of views.
#pragma once

#include "tests/support/TestDevice.h"

#include <d3dx9.h>

#include <vector>

enum class LookPass
{
    Reference,
    Parallax,
    Bump,
    Occlusion,
};

const char* LookPassName(LookPass pass);

struct LookView
{
    float angleDegrees;   // between the view and the tile's normal
    float azimuthDegrees; // of the view about the normal, from +u
    D3DXVECTOR3 towardsLight;
    int light; // index into kLookLights
};

// The view angles the figures are given for, and the two lights every angle
// is measured under.
extern const float kLookAngles[];
extern const int kLookAngleCount;
const int kLookLightCount = 2;
extern const D3DXVECTOR3 kLookLights[kLookLightCount];
LookView MakeLookView(float angleDegrees, int light);

// One pass against the reference over the pixels both cover.
struct LookFigures
{
    double error;       // mean colour error in levels of 255, averaged over r, g, b
    double tearPercent; // share of pixels far worse than the bump pass
};

// A pixel is torn when its colour is this much further from every reference
// pixel around it than the bump pass's colour is from the reference: a joint
// doubled or a face smeared, not a blur and not an edge a pixel off.
const int kTearMargin = 48;

// The height map as the sampler reads it: bilinear, wrapping.
struct HeightField
{
    std::vector<float> texels; // 0 to 1, row by row
    UINT width = 0;
    UINT height = 0;
    float At(float u, float v) const;
};

HRESULT LoadHeightField(IDirect3DDevice9* device, const char* path, HeightField& field);

// Compares a pass with the reference over the pixels all three cover, the
// bump pass giving the tearing baseline; pictures of size x size pixels.
LookFigures CompareLook(const std::vector<unsigned>& reference, const std::vector<unsigned>& pass,
                        const std::vector<unsigned>& bump, UINT size);

HRESULT SaveLookPicture(IDirect3DDevice9* device, UINT size, const std::vector<unsigned>& pixels,
                        const char* path);
// |a - b| per channel, four times amplified.
HRESULT SaveLookDifference(IDirect3DDevice9* device, UINT size, const std::vector<unsigned>& a,
                           const std::vector<unsigned>& b, const char* path);

class CLookScene
{
public:
    CLookScene() = default;
    ~CLookScene() { Close(); }
    CLookScene(const CLookScene&) = delete;
    CLookScene& operator=(const CLookScene&) = delete;

    // Opens the device and loads hlsl.fx and the generated maps from the run folder.
    HRESULT Open(const char* runFolder, UINT size = 512);
    void Close();

    // The depth of the relief in texture units, as the effect declares it.
    float ReliefDepth() const { return reliefDepth; }
    // True when the device runs the occlusion technique.
    bool HasOcclusion() const { return occlusionTechnique != nullptr; }

    // Pixels of one pass (X8R8G8B8, row-major); the background is kBackground.
    HRESULT Render(LookPass pass, const LookView& view, std::vector<unsigned>& pixels);

    UINT Size() const { return size; }
    IDirect3DDevice9* Device() const { return testDevice.Device(); }
    static const unsigned kBackground = 0x00FF00FF;

private:
    float LitShare(const D3DXVECTOR2& uv, const D3DXVECTOR3& towardsLight) const;
    HRESULT BuildGeometry();

    CTestDevice testDevice;
    UINT size = 0;
    ID3DXEffect* effect = nullptr;
    D3DXHANDLE shaderTechnique = nullptr;
    D3DXHANDLE occlusionTechnique = nullptr;
    IDirect3DTexture9* heightTexture = nullptr;
    IDirect3DTexture9* normalTexture = nullptr;
    IDirect3DTexture9* decalTexture = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexDeclaration9* referenceDeclaration = nullptr;
    IDirect3DVertexShader9* referenceVertexShader = nullptr;
    IDirect3DPixelShader9* referencePixelShader = nullptr;
    IDirect3DVertexBuffer9* gridLit[kLookLightCount] = {};
    IDirect3DVertexBuffer9* gridVertices = nullptr;
    IDirect3DIndexBuffer9* gridIndices = nullptr;
    UINT gridVertexCount = 0;
    UINT gridTriangleCount = 0;
    HeightField heights;
    float reliefDepth = 0;
};

// Artefact path under the build's artefacts folder (made when missing).
void LookArtefactPath(char (&path)[MAX_PATH], const char* artefactsFolder, const char* name);

// The figures of every pass at one view angle, each averaged over the lights.
struct LookAngleFigures
{
    LookFigures parallax;
    LookFigures bump;
    LookFigures occlusion; // error -1 where the device has no occlusion pass
};

// Renders and compares every pass at one angle under every light. With an
// artefacts folder, keeps the pictures of the first light there:
// look-<angle>-<pass>.png and look-<angle>-<pass>-difference.png.
HRESULT MeasureLookAngle(CLookScene& scene, float angleDegrees, const char* artefactsFolder,
                         LookAngleFigures& figures);
