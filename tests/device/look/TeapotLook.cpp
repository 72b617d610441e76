/*
 * Measures how far a teapot drawn by the effect's parallax, bump and occlusion passes departs from
 * one whose relief is real geometry. Opening loads the effect, maps and mesh, then cuts every face
 * into small pieces and sinks them by the height map. Measuring renders this displaced mesh once
 * as the reference, renders the plain mesh with the passes, and compares the pictures. The draws
 * share one device, effect, camera and light, so the pictures differ only by mesh, technique and
 * pass. Opening must have succeeded before anything is measured.
 */
#include "tests/device/look/TeapotLook.h"

#include "demo/SceneView.h"
#include "mesh/Tangents.h"
#include "util/Ownership.h"
#include "tests/support/TangentVertex.h"
#include "tests/support/TeapotDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// The demo's first frame: the camera as the program starts, the teapot not
// yet turned, the light fixed in the world.
const float kSceneTime = 0.0f;

// Each face of the teapot is cut into n x n pieces, n so that the longest
// face edge gives pieces about a texel long; the same n everywhere, so that
// neighbouring faces meet at the same points.
const float kTexelsPerPiece = 1.0f;
// Bounds the size of the displaced mesh, since pieces grow with the square of n: at 8 a face
// already gives 64 pieces and 45 corners.
const int kMostPieces = 8;
// A face's scale may exceed the median of all faces by at most this factor.
const float kMostScaleOverTypical = 2.0f;

// A corner of a piece: weights of the face's corners, as integers over n,
// so that the two faces of an edge compute the same point.
TangentVertex Interpolate(const TangentVertex* corners[3], const DWORD indices[3],
                          const int weights[3], int n)
{
    // Float sums depend on the order of the terms, so the corners are added by rising mesh index,
    // not by their place in the face. With indices 7, 3, 9 the order is 1, 0, 2. Two faces that
    // share an edge by index then add the same terms in the same order and get identical points
    // along it.
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return indices[a] < indices[b]; });
    // D3DX's vectors do not initialise themselves.
    TangentVertex result = {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0),
                            D3DXVECTOR2(0, 0)};
    for (int k : order)
    {
        // The integer weights add up to n, so the fractions add up to one; a corner opposite the
        // edge has weight 0 and leaves the sum alone.
        const float w = static_cast<float>(weights[k]) / static_cast<float>(n);
        result.position += corners[k]->position * w;
        result.normal += corners[k]->normal * w;
        result.tangent += corners[k]->tangent * w;
        result.texCoord += corners[k]->texCoord * w;
    }
    // A blend of unit vectors that differ in direction is shorter than one, and the caller moves
    // the point along the normal by a measured distance.
    D3DXVec3Normalize(&result.normal, &result.normal);
    D3DXVec3Normalize(&result.tangent, &result.tangent);
    return result;
}
} // namespace

HRESULT CTeapotLook::Open(const char* runFolder, UINT imageSize)
{
    Close();
    size = imageSize;
    // The files are named relative to the run folder, so it becomes the current directory while
    // loading. From here on a failure only skips the remaining steps and still reaches the end,
    // where the caller's directory is restored.
    char previous[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, previous);
    if (!SetCurrentDirectoryA(runFolder))
        return E_FAIL;

    HRESULT hr = testDevice.Open(size, size);
    IDirect3DDevice9* device = testDevice.Device();
    ID3DXBuffer* errors = nullptr;
    if (SUCCEEDED(hr))
        hr = D3DXCreateEffectFromFileA(device, "hlsl.fx", nullptr, nullptr, 0, nullptr, &effect,
                                       &errors);
    ReleaseAndNull(errors);
    // The depth is read from the effect itself, so that the reference sinks by the same amount as
    // the passes assume; an effect without this parameter fails the opening.
    if (SUCCEEDED(hr))
        hr = effect->GetFloat("fParallaxScale", &reliefDepth);
    if (SUCCEEDED(hr))
    {
        // A missing technique and one the device cannot run both end as null, which is no error:
        // Measure then leaves the occlusion pass out.
        occlusionTechnique = effect->GetTechniqueByName("TOcclusion");
        if (occlusionTechnique && FAILED(effect->ValidateTechnique(occlusionTechnique)))
            occlusionTechnique = nullptr;
        hr = D3DXCreateTextureFromFileA(device, "height.bmp", &heightTexture);
    }
    if (SUCCEEDED(hr))
        hr = LoadHeightField(device, "height.bmp", heights);
    if (SUCCEEDED(hr))
        hr = D3DXCreateTextureFromFileA(device, "normal.bmp", &normalTexture);
    if (SUCCEEDED(hr))
        hr = device->CreateVertexDeclaration(kTangentVertex, &declaration);
    if (SUCCEEDED(hr))
        hr = teapot.Load(device, "t-pot.x");
    // The clone has exactly the layout of TangentVertex, which BuildReference relies on when it
    // casts the locked buffer. It keeps the source's options, and with them the width of the
    // indices.
    ID3DXMesh* clone = nullptr;
    if (SUCCEEDED(hr))
        hr = teapot.SourceMesh()->CloneMesh(teapot.SourceMesh()->GetOptions(), kTangentVertex,
                                            device, &clone);
    if (SUCCEEDED(hr))
    {
        teapot.drawMesh = clone;
        hr = D3DXComputeNormals(clone, nullptr);
    }
    if (SUCCEEDED(hr))
        hr = ComputeTangents(clone);
    // Comes last because it copies the finished normals and tangents and needs the height field
    // and the relief depth.
    if (SUCCEEDED(hr))
        hr = BuildReference();
    SetCurrentDirectoryA(previous);
    return hr;
}

void CTeapotLook::Close()
{
    // The resources go before the device that made them.
    ReleaseAndNull(displaced);
    teapot.Unload();
    ReleaseAndNull(declaration);
    ReleaseAndNull(normalTexture);
    ReleaseAndNull(heightTexture);
    ReleaseAndNull(effect);
    // The handle belongs to the effect and is not released by itself, but it must not outlive it.
    occlusionTechnique = nullptr;
    testDevice.Close();
}

HRESULT CTeapotLook::BuildReference()
{
    ID3DXMesh* mesh = teapot.drawMesh;
    const DWORD faceCount = mesh->GetNumFaces();
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    void* data = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    if (FAILED(hr))
        return hr;
    // Working on copies lets each buffer be unlocked at once, so that a later failure returns with
    // nothing left locked.
    std::vector<TangentVertex> vertices(static_cast<TangentVertex*>(data),
                                        static_cast<TangentVertex*>(data) + mesh->GetNumVertices());
    mesh->UnlockVertexBuffer();
    hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
    if (FAILED(hr))
        return hr;
    std::vector<DWORD> indices(faceCount * 3);
    for (DWORD k = 0; k < faceCount * 3; ++k)
        indices[k] = wide ? static_cast<DWORD*>(data)[k] : static_cast<WORD*>(data)[k];
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    hr = mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    if (FAILED(hr))
        return hr;
    std::vector<DWORD> faceAttributes(attributes, attributes + faceCount);
    mesh->UnlockAttributeBuffer();

    // The longest edge in texels over all faces, with the map's width as the measure for u and v
    // alike.
    float longest = 0;
    for (DWORD f = 0; f < faceCount; ++f)
        for (int e = 0; e < 3; ++e)
        {
            D3DXVECTOR2 edge = vertices[indices[f * 3 + e]].texCoord -
                               vertices[indices[f * 3 + (e + 1) % 3]].texCoord;
            longest = std::max(longest, D3DXVec2Length(&edge) * heights.width);
        }
    // Object units per texture unit on each face: the depth of the relief in
    // object units is the depth in texture units times this. A face whose
    // texture is squeezed to a sliver (where rows meet at a pole) takes the
    // typical scale instead of an enormous one.
    std::vector<float> scales(faceCount, 0.0f);
    for (DWORD f = 0; f < faceCount; ++f)
    {
        const TangentVertex& a = vertices[indices[f * 3]];
        const TangentVertex& b = vertices[indices[f * 3 + 1]];
        const TangentVertex& c = vertices[indices[f * 3 + 2]];
        D3DXVECTOR3 across;
        D3DXVECTOR3 e1 = b.position - a.position;
        D3DXVECTOR3 e2 = c.position - a.position;
        D3DXVec3Cross(&across, &e1, &e2);
        D3DXVECTOR2 t1 = b.texCoord - a.texCoord;
        D3DXVECTOR2 t2 = c.texCoord - a.texCoord;
        const float textureArea = std::fabs(t1.x * t2.y - t1.y * t2.x);
        // Both the cross product and the determinant are twice an area, so the factor cancels, and
        // the root turns the ratio of areas into one of lengths: 8 over 2 gives 2 object units per
        // texture unit. A face without texture area gets 0 and is not sunk at all.
        scales[f] = textureArea > 0 ? std::sqrt(D3DXVec3Length(&across) / textureArea) : 0.0f;
    }
    std::vector<float> sorted = scales;
    // Only the middle element is needed, so a copy is partly sorted and the scales keep their face
    // order. With a median of 3, a scale of 40 is cut to 6.
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const float mostScale = kMostScaleOverTypical * sorted[sorted.size() / 2];
    for (float& scale : scales)
        scale = std::min(scale, mostScale);

    // A longest edge of 5.2 texels gives 6 pieces, one of 20 is held at 8, and a mesh without
    // texture extent still gets 1.
    const int n = std::min(kMostPieces, std::max(1, int(std::ceil(longest / kTexelsPerPiece))));
    // For n = 2 a face has 6 corners and 4 pieces.
    const DWORD cornersPerFace = DWORD((n + 1) * (n + 2) / 2);
    const DWORD piecesPerFace = DWORD(n * n);

    // Faces do not share corners here, so the counts are plain products. They can pass what 16-bit
    // indices reach: 2000 faces at n = 8 make 90000 vertices.
    hr = D3DXCreateMesh(faceCount * piecesPerFace, faceCount * cornersPerFace,
                        D3DXMESH_32BIT | D3DXMESH_MANAGED, kTangentVertex, testDevice.Device(),
                        &displaced);
    if (FAILED(hr))
        return hr;
    TangentVertex* outVertices = nullptr;
    DWORD* outIndices = nullptr;
    DWORD* outAttributes = nullptr;
    displaced->LockVertexBuffer(0, reinterpret_cast<void**>(&outVertices));
    displaced->LockIndexBuffer(0, reinterpret_cast<void**>(&outIndices));
    displaced->LockAttributeBuffer(0, &outAttributes);

    // Faces subset by subset, so that each subset is one range.
    std::vector<D3DXATTRIBUTERANGE> ranges;
    DWORD nextVertex = 0;
    DWORD nextFace = 0;
    for (DWORD subset = 0; subset < teapot.materialCount; ++subset)
    {
        // The two counts stay 0 until the subset's faces are written; a subset without faces keeps
        // an empty range.
        D3DXATTRIBUTERANGE range = {subset, nextFace, 0, nextVertex, 0};
        for (DWORD f = 0; f < faceCount; ++f)
        {
            if (faceAttributes[f] != subset)
                continue;
            const DWORD* corner = &indices[f * 3];
            const TangentVertex* face[3] = {&vertices[corner[0]], &vertices[corner[1]],
                                            &vertices[corner[2]]};
            const float scale = scales[f];

            const DWORD first = nextVertex;
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n - i; ++j)
                {
                    // At i = j = 0 the whole weight is on the first corner; i moves towards the
                    // second and j towards the third.
                    const int weights[3] = {n - i - j, i, j};
                    TangentVertex v = Interpolate(face, corner, weights, n);
                    // Height 1 stays on the surface and height 0 sinks the full depth. Height 0.25
                    // with depth 0.04 and scale 2 sinks 0.06 object units. The normal itself is
                    // left as it was, so the relief's shading still comes from the normal map.
                    const float sunk =
                        (1.0f - heights.At(v.texCoord.x, v.texCoord.y)) * reliefDepth * scale;
                    v.position -= v.normal * sunk;
                    outVertices[nextVertex++] = v;
                }
            // Corner (i, j) of the piece grid, row i holding n + 1 - i corners.
            auto at = [&](int i, int j)
            { return first + DWORD(i * (n + 1) - i * (i - 1) / 2 + j); };
            // Row i has n - i pieces pointing one way and one fewer between them pointing the
            // other, n * n in all. Both kinds list their corners in the same turning sense as the
            // source face, so culling treats them alike.
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n - i; ++j)
                {
                    *outIndices++ = at(i, j);
                    *outIndices++ = at(i + 1, j);
                    *outIndices++ = at(i, j + 1);
                    *outAttributes++ = subset;
                    ++nextFace;
                    if (j + 1 < n - i)
                    {
                        *outIndices++ = at(i + 1, j);
                        *outIndices++ = at(i + 1, j + 1);
                        *outIndices++ = at(i, j + 1);
                        *outAttributes++ = subset;
                        ++nextFace;
                    }
                }
        }
        range.FaceCount = nextFace - range.FaceStart;
        range.VertexCount = nextVertex - range.VertexStart;
        ranges.push_back(range);
    }
    displaced->UnlockAttributeBuffer();
    displaced->UnlockIndexBuffer();
    displaced->UnlockVertexBuffer();
    // The faces were written in subset order, so the table describes them as they lie and no
    // sorting is needed.
    return displaced->SetAttributeTable(ranges.data(), static_cast<DWORD>(ranges.size()));
}

HRESULT CTeapotLook::Render(Draw draw, std::vector<unsigned>& pixels)
{
    IDirect3DDevice9* device = testDevice.Device();
    HRESULT hr = device->BeginScene();
    if (FAILED(hr))
        return hr;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, CLookScene::kBackground, 1.0f, 0);

    D3DXMATRIX rotX, rotY, camera, lookAt, view, projection, world;
    D3DXMatrixRotationX(&rotX, kStartPitch);
    D3DXMatrixRotationY(&rotY, kStartYaw);
    camera = rotY * rotX;
    const D3DXVECTOR3 eye(0, 0, -kStartEyeDistance), target(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&lookAt, &eye, &target, &up);
    view = camera * lookAt;
    // The aspect is 1 because the pictures are square.
    D3DXMatrixPerspectiveFovLH(&projection, kFieldOfView, 1.0f, kNearPlane, kFarPlane);
    D3DXMatrixRotationY(&world, kSceneTime);

    // Occlusion must not be asked for while its technique is null; Measure checks this before
    // calling.
    const bool occlusion = draw == Draw::Occlusion;
    effect->SetTechnique(occlusion ? occlusionTechnique : effect->GetTechniqueByName("TShader"));
    effect->Begin(nullptr, 0);
    // The reference shares pass 1 with bump mapping: its relief is already in the mesh, and the
    // parallax pass would shift the texture a second time.
    effect->BeginPass(draw == Draw::Parallax || occlusion ? 0 : 1);
    effect->SetTexture("NormalMap", normalTexture);
    effect->SetTexture("HeightMap", heightTexture);
    device->SetVertexDeclaration(declaration);
    DrawTeapotInPass(effect, teapot, draw == Draw::Reference ? displaced : teapot.drawMesh, world,
                     view, projection, kWorldLight, kLightWeightW);
    effect->EndPass();
    effect->End();
    device->EndScene();
    hr = testDevice.ReadBack(pixels);
    // The top byte of X8R8G8B8 carries no colour; with it cleared, untouched pixels equal
    // kBackground exactly.
    for (unsigned& p : pixels)
        p &= 0x00FFFFFF;
    return hr;
}

HRESULT CTeapotLook::Measure(const char* artefactsFolder, TeapotLookFigures& figures)
{
    figures = {};
    // A negative error marks a pass that was not measured, and stays when the device has no
    // occlusion technique.
    figures.occlusion.error = -1;
    std::vector<unsigned> reference, bump, pixels;
    // The bump picture is needed before the loop, as the tearing baseline of each comparison; the
    // loop reuses it instead of drawing it again.
    HRESULT hr = Render(Draw::Reference, reference);
    if (SUCCEEDED(hr))
        hr = Render(Draw::Bump, bump);
    if (FAILED(hr))
        return hr;
    char path[MAX_PATH];
    if (artefactsFolder)
    {
        LookArtefactPath(path, artefactsFolder, "teapot-look-reference.png");
        SaveLookPicture(testDevice.Device(), size, reference, path);
    }
    const struct
    {
        Draw draw;
        const char* name;
        LookFigures* outcome;
    } passes[] = {{Draw::Parallax, "parallax", &figures.parallax},
                  {Draw::Bump, "bump", &figures.bump},
                  {Draw::Occlusion, "occlusion", &figures.occlusion}};
    for (const auto& pass : passes)
    {
        if (pass.draw == Draw::Occlusion && !occlusionTechnique)
            continue;
        hr = pass.draw == Draw::Bump ? S_OK : Render(pass.draw, pixels);
        if (FAILED(hr))
            return hr;
        const std::vector<unsigned>& picture = pass.draw == Draw::Bump ? bump : pixels;
        *pass.outcome = CompareLook(reference, picture, bump, size);
        if (artefactsFolder)
        {
            char name[MAX_PATH];
            std::snprintf(name, sizeof name, "teapot-look-%s.png", pass.name);
            LookArtefactPath(path, artefactsFolder, name);
            SaveLookPicture(testDevice.Device(), size, picture, path);
            std::snprintf(name, sizeof name, "teapot-look-%s-difference.png", pass.name);
            LookArtefactPath(path, artefactsFolder, name);
            SaveLookDifference(testDevice.Device(), size, reference, picture, path);
        }
    }
    return S_OK;
}
