// The bare program draws nothing but its clear.
#include "bench/bare/BareScene.h"

const char kSceneProgramName[] = "parallax-bare";

HRESULT SceneCreate(IDirect3DDevice9*)
{
    return S_OK;
}

HRESULT SceneRestore(IDirect3DDevice9*, UINT, UINT)
{
    return S_OK;
}

void SceneLost() {}

void SceneDestroy() {}

void SceneDraw(IDirect3DDevice9*, double) {}
