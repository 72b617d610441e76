// The teapot drawn as the demo draws it, inside a pass of its effect that the
// caller began: the transform, the light turned into object space (the
// direction normalised, w carrying the light's weight) and the eye in object
// space, then each material's subset of the mesh in the material's diffuse
// colour with its decal. The relief maps and the vertex declaration are the
// caller's to set.
#pragma once

#include "mesh/FileMesh.h"

#include <d3dx9.h>

inline void DrawTeapotInPass(ID3DXEffect* effect, const CFileMesh& teapot, ID3DXMesh* mesh,
                             const D3DXMATRIX& world, const D3DXMATRIX& view,
                             const D3DXMATRIX& projection, const D3DXVECTOR4& worldLight,
                             float lightWeight)
{
    const D3DXMATRIX wvp = world * view * projection;
    effect->SetMatrix("mWVP", &wvp);

    D3DXMATRIX inverse;
    D3DXVECTOR4 light;
    D3DXMatrixInverse(&inverse, nullptr, &world);
    D3DXVec4Transform(&light, &worldLight, &inverse);
    D3DXVec3Normalize(reinterpret_cast<D3DXVECTOR3*>(&light),
                      reinterpret_cast<D3DXVECTOR3*>(&light));
    light.w = lightWeight;
    effect->SetVector("vLightDir", &light);

    const D3DXMATRIX worldView = world * view;
    D3DXMatrixInverse(&inverse, nullptr, &worldView);
    D3DXVECTOR4 eyeInObject;
    const D3DXVECTOR4 origin(0, 0, 0, 1);
    D3DXVec4Transform(&eyeInObject, &origin, &inverse);
    effect->SetVector("vEyePos", &eyeInObject);

    // The colour's w is the eye's, as the demo leaves it.
    D3DXVECTOR4 color = eyeInObject;
    for (DWORD i = 0; i < teapot.materialCount; ++i)
    {
        color.x = teapot.materials[i].Diffuse.r;
        color.y = teapot.materials[i].Diffuse.g;
        color.z = teapot.materials[i].Diffuse.b;
        effect->SetVector("vColor", &color);
        effect->SetTexture("DecaleTex", teapot.textures[i]);
        effect->CommitChanges();
        mesh->DrawSubset(i);
    }
}
