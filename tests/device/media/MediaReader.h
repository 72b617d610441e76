// Reading the generated media back through D3DX for the media tests: a mesh
// as plain arrays (positions, normals, texture coordinates, faces, face
// materials) and an image as X8R8G8B8 pixels.
#pragma once

#include <d3dx9.h>

#include <vector>

struct MeshContents
{
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXVECTOR3> normals;
    std::vector<D3DXVECTOR2> texCoords;
    std::vector<DWORD> indices; // three per face
    std::vector<DWORD> attributes;
    std::vector<D3DXMATERIAL> materials;
    std::vector<std::vector<char>> textureNames; // copies; empty where none
};

// D3DXLoadMeshFromXA into system memory, then read through a clone in the
// XYZ | NORMAL | TEX1 format.
HRESULT ReadMesh(IDirect3DDevice9* device, const char* path, MeshContents& contents);

struct ImageContents
{
    UINT width = 0;
    UINT height = 0;
    std::vector<unsigned> pixels; // 0x00RRGGBB, row-major from the top
    unsigned At(UINT x, UINT y) const { return pixels[y * width + x]; }
    unsigned AtWrapped(int x, int y) const
    {
        return At((x + width) % width, (y + height) % height);
    }
};

// The file's pixels unfiltered, through D3DXLoadSurfaceFromFileA.
HRESULT ReadImage(IDirect3DDevice9* device, const char* path, ImageContents& contents);

inline int RedOf(unsigned pixel)
{
    return (pixel >> 16) & 0xFF;
}
inline int GreenOf(unsigned pixel)
{
    return (pixel >> 8) & 0xFF;
}
inline int BlueOf(unsigned pixel)
{
    return pixel & 0xFF;
}
