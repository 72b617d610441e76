// The vertex the demo's effect reads, as the device tests build and read
// meshes in it: position, normal and tangent, then one pair of texture
// coordinates, 44 bytes in one stream with no binormal.
#pragma once

#include <d3dx9.h>

struct TangentVertex
{
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    D3DXVECTOR3 tangent;
    D3DXVECTOR2 texCoord;
};
static_assert(sizeof(TangentVertex) == 44, "the tangent layout is 44 bytes");

const D3DVERTEXELEMENT9 kTangentVertex[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};
