// The first draws of the scene's pipelines, made early into a target of
// their own. The platform (Wine's d3d9 on OpenGL) translates each pipeline
// into a program and compiles it at its first draw, on its render thread;
// the first frame would wait for all of them after the media are loaded.
// Drawn once each as soon as what it draws with exists, the render thread
// compiles while this one goes on loading.
//   CProgramWarmUp warmUp;
//   if (warmUp.Begin(device)) { ...states...; warmUp.DrawTriangle(stride); warmUp.End(); }
#pragma once

#include <d3d9.h>

class CProgramWarmUp
{
public:
    CProgramWarmUp() = default;
    ~CProgramWarmUp() { End(); }

    // Points the device at a small render target of the back buffer's
    // format inside a scene; false (and nothing changed) if it cannot.
    bool Begin(IDirect3DDevice9* device);

    // One triangle over the whole target with identity transforms, in the
    // vertex layout the caller has set (its FVF or declaration): vertices of
    // the stride given, the position as three floats at their start, every
    // other element zero.
    void DrawTriangle(UINT stride);

    // Ends the scene and puts the device's own render target back (the
    // viewport with it); safe to call twice.
    void End();

    CProgramWarmUp(const CProgramWarmUp&) = delete;
    CProgramWarmUp& operator=(const CProgramWarmUp&) = delete;

private:
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* deviceTarget = nullptr;
};
