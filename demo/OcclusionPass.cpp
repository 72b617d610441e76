/*
 * Finds the occlusion technique by name once the device's shader versions pass; each failure gives
 * the same null.
 */
#include "demo/OcclusionPass.h"

const char kOcclusionTechniqueName[] = "TOcclusion";
const char kOcclusionPassName[] = "Parallax Occlusion Mapping";

D3DXHANDLE FindOcclusionTechnique(IDirect3DDevice9* device, ID3DXEffect* effect)
{
    if (!device || !effect)
        return nullptr;
    D3DCAPS9 caps = {};
    if (FAILED(device->GetDeviceCaps(&caps)) || caps.PixelShaderVersion < D3DPS_VERSION(3, 0) ||
        caps.VertexShaderVersion < D3DVS_VERSION(3, 0))
        return nullptr;
    D3DXHANDLE technique = effect->GetTechniqueByName(kOcclusionTechniqueName);
    // Validation asks the device itself, as version numbers alone do not prove that the
    // technique's passes run.
    if (!technique || FAILED(effect->ValidateTechnique(technique)))
        return nullptr;
    return technique;
}
