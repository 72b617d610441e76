// Per-pixel lighting of the teapot in tangent space: technique "TShader" with
// parallax mapping (pass 0) and bump mapping (pass 1), vs_1_1 + ps_2_0, and
// technique "TOcclusion" with parallax occlusion mapping and soft
// self-shadowing (pass 0), vs_3_0 + ps_3_0, for devices that run it.
// Packed by tools/fxpack into the compiled effect the program loads.
//
// Vertex input: the TangentVertex layout, object space: POSITION0, NORMAL0,
// TANGENT0 (float3 each), TEXCOORD0 (float2).
//
// Tangent space: T = TANGENT0, the direction of increasing u;
//                B = NORMAL0 x TANGENT0 (the binormal);
//                N = NORMAL0.
// With D3D's left-handed axes and a texture that is not mirrored on the
// surface, B is the direction of increasing v, which is down the image: row 0
// of a bitmap is v = 0.
//
// The relief: a height field h(u, v) in [0, 1] (height.bmp, grey levels,
// 255 = the top surface, 0 = the deepest point) that sinks fParallaxScale
// texture units below the surface at h = 0. The top surface h = 1 is the
// mesh itself, so the parallax bias is -fParallaxScale: a texel on the top
// surface stays where it is. fParallaxScale is kReliefDepth of the media
// generator (tools/mediagen/Relief.h): the generator derives the normal map's
// slopes from the same depth, so both maps describe one relief, and the look
// tests check that the numbers agree.
//
// normal.bmp: the tangent-space normal n (unit length, n.z > 0) stored as
//   RGB = (n * 0.5 + 0.5) * 255: red = n.x along T (increasing u, rightwards
//   in the image), green = n.y along B (increasing v, downwards in the image),
//   blue = n.z out of the surface: n = normalize(-depth * dh/du, -depth *
//   dh/dv, 1) with u, v in texture units, so a flat area is (128, 128, 255).
// Meshes: front faces are clockwise (culled: counter-clockwise, as the
//   Direct3D default). Every material should name a decal texture: a subset
//   drawn without one samples black and shows only its highlight. The offset
//   is right where the texture mapping is square (one texture unit as long
//   along u as along v on the surface), as the generator makes it.
//
// Parameters, as the program sets them:
//   mWVP       world * view * projection, row-vector convention.
//   vLightDir  xyz: the unit direction the light travels, in object space
//              (the surface is lit from -vLightDir.xyz);
//              w: minus the weight of the diffuse term; the ambient level is
//              1 + w, so w = -0.7 lights with 0.3 ambient + 0.7 diffuse.
//   vEyePos    the eye in object space: the view vector of the highlight and
//              of the parallax offset.
//   vColor     the material's diffuse colour; multiplies the decal texel.
//   DecaleTex, NormalMap, HeightMap: the decal, normal.bmp and height.bmp.
//   fParallaxScale: the depth of the relief in texture units; the default is
//              the media's own depth, which the program changes only when
//              the user tunes it.
//   fSearchSteps: the occlusion pass's search steps at a grazing view (a
//              quarter of them head-on), a whole number of at most
//              kStepLimit; tuned by the user like fParallaxScale.
// Colour = decal * vColor * (ambient + diffuse * N.L * shadow) + white *
// specular * shadow, specular = kSpecular * (N.H)^kShininess, both fading out
// where the light is behind the geometric surface (over kBehindFade^-1 of
// L.z); shadow is 1 but in the occlusion pass.
//
// The numbers of the shaders are named once, in hlsl/numbers.fxh; the
// states of a pass (hlsl/pass-states.fxh), the vertex shader
// (hlsl/vertex-shader.fxh) and the lighting (hlsl/lighting.fxh) are written
// once and included where each pass needs them.

#include "hlsl/numbers.fxh"

float4x4 mWVP;
float4 vLightDir = {-0.577, -0.577, -0.577, -0.7};
float4 vColor = {1.0, 1.0, 1.0, 1.0};
float4 vEyePos = {0.0, 0.0, -5.0, 1.0};
float fParallaxScale = 0.015625;
float fSearchSteps = 32.0;

texture DecaleTex;
texture NormalMap;
texture HeightMap;

sampler DecaleSampler = sampler_state
{
    Texture = <DecaleTex>;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
};

sampler NormalSampler = sampler_state
{
    Texture = <NormalMap>;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
};

sampler HeightSampler = sampler_state
{
    Texture = <HeightMap>;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
};

// The passes include the same states, vertex shader and lighting (each file
// says which registers it reads and writes) and name the same numbers.
technique TShader
{
    // Parallax mapping: the texture coordinates move along the eye ray to
    // where it meets the relief. The ray from the top surface (depth 0) to
    // the bottom (depth 1) covers the offset P = depth * fade * V.xy /
    // max(V.z, kGrazingViewZ); with e = ray depth - 1 in [-1, 0], the ray is
    // above the relief where q(e) = h(uv(e)) + e < 0. Five samples, top,
    // bottom and three between (a tenth, a quarter and half of the depth
    // down: denser near the top, where most rays meet the relief), find the
    // first step of the ray that goes below the relief; a secant step
    // narrows that bracket and a second secant gives the coordinates. Every
    // step stays inside its bracket, so none takes the offset beyond P, and
    // the first crossing is the one found, not one behind a brick. 62
    // instruction slots of ps_2_0's 64, and three levels of dependent reads
    // of its four.
    pass Parallax
    {
        #include "hlsl/pass-states.fxh"

        #include "hlsl/vertex-shader.fxh"

        PixelShader = asm
        {
            ps_2_0
            // c0 vColor, c1 vLightDir, c2.x fParallaxScale
            def c3, 1.0, 2.0, -1.0, kBehindFade     // one, two, minus one
            def c4, kSpecular, kShininess, kGrazingViewZ, 0.0
            def c5, kFadeSlope, kFadeOffset, 0.0, 0.0  // the fade on 1 / distance
            def c6, 0.0, 1.0, 0.0, 0.0              // (e, q) = h * (0, 1) + (e, e)
            def c7, -1.0, -1.0, 0.0, kTopGuard      // the top: e = -1, q = h - 1; kTopGuard
            def c8, -kSearchTenth, -kSearchTenth, 0.0, 0.0      // the search's steps, e = -9/10,
            def c9, -kSearchQuarter, -kSearchQuarter, 0.0, 0.0  // -3/4,
            def c10, -kSearchHalf, -kSearchHalf, 0.0, 0.0       // -1/2
            def c11, kSearchTenth, kSearchQuarter, kSearchHalf, 0.0 // the same as fractions of P; the bottom, e = 0
            dcl t0.xy
            dcl t1.xyz
            dcl t2.xyz
            dcl_2d s0
            dcl_2d s1
            dcl_2d s2
            dp3 r0.w, t2, t2
            rsq r0.w, r0.w                  // 1 / eye distance
            mul r0.xyz, t2, r0.w            // V
            mad_sat r1.w, r0.w, c5.x, c5.y  // distance fade
            max r2.w, r0.z, c4.z
            rcp r2.w, r2.w
            mul r2.w, r2.w, r1.w
            mul r2.w, r2.w, c2.x
            mul r1.xy, r0, r2.w             // P
            add r2.xy, t0, -r1              // the coordinates at the bottom, e = 0
            mad r4.xy, r1, c11.x, r2
            mad r7.xy, r1, c11.y, r2
            mad r8.xy, r1, c11.z, r2
            texld r3, t0, s2
            texld r4, r4, s2
            texld r7, r7, s2
            texld r8, r8, s2
            texld r11, r2, s2
            mad r9.xy, r3.x, c6, c7         // (e, q) at the five points, top to bottom
            mad r10.xy, r4.x, c6, c8
            mad r4.xy, r7.x, c6, c9
            mad r5.xy, r8.x, c6, c10
            mad r6.xy, r11.x, c6, c11.w
            // the bracket r5 (above), r6 (below): the first step of the search
            // that goes below the relief, found from the bottom up
            cmp r6.xy, r5.y, r5, r6
            cmp r5.xy, r5.y, r4, r5
            cmp r6.xy, r4.y, r4, r6
            cmp r5.xy, r4.y, r10, r5
            cmp r6.xy, r10.y, r10, r6
            cmp r5.xy, r10.y, r9, r5
            // a secant step narrows it
            add r7.x, r6.y, -r5.y
            add r7.x, r7.x, c7.w
            rcp r7.x, r7.x
            add r7.y, r6.x, -r5.x
            mul r7.y, r7.y, r7.x
            mad r7.x, -r5.y, r7.y, r5.x     // e of the secant's crossing
            mad r8.xy, -r7.x, r1, r2
            texld r8, r8, s2
            add r7.y, r8.x, r7.x            // q there
            cmp r6.xy, r7.y, r7, r6
            cmp r5.xy, r7.y, r5, r7
            // the final secant gives the coordinates to shade
            add r7.x, r6.y, -r5.y
            add r7.x, r7.x, c7.w
            rcp r7.x, r7.x
            add r7.y, r6.x, -r5.x
            mul r7.y, r7.y, r7.x
            mad r7.x, -r5.y, r7.y, r5.x
            mad r1.xy, -r7.x, r1, r2
            #include "hlsl/lighting.fxh"
        };
    }

    // Bump mapping: the same lighting at the interpolated texture coordinates.
    pass Bump
    {
#define WITHOUT_RELIEF
        #include "hlsl/pass-states.fxh"
#undef WITHOUT_RELIEF

        #include "hlsl/vertex-shader.fxh"

        PixelShader = asm
        {
            ps_2_0
            // c0 vColor, c1 vLightDir
            def c3, 1.0, 2.0, -1.0, kBehindFade     // one, two, minus one
            def c4, kSpecular, kShininess, kGrazingViewZ, 0.0
            dcl t0.xy
            dcl t1.xyz
            dcl t2.xyz
            dcl_2d s0
            dcl_2d s1
            nrm r0.xyz, t2                  // V
            mov r1.xy, t0
            #include "hlsl/lighting.fxh"
        };
    }
}

// Parallax occlusion mapping, for devices with ps_3_0 and vs_3_0: the ray of
// the parallax pass (bounded only by kMinViewZ) is searched in a quarter
// of fSearchSteps (head-on) to fSearchSteps (grazing) equal steps for the first one below the
// relief, a secant step refines the crossing and a second secant gives the
// coordinates; the relief then casts a soft shadow: kShadowSteps samples up
// the light ray from there, each height above the ray darkening the diffuse
// and specular terms, the nearer ones more. Sampling inside the loops takes
// the gradients of the interpolated coordinates, so the mip level follows
// the surface and not the offset's jumps. The lighting is that of TShader.
// The vertex shader and the lighting in their shader model 3 form from here on.
#define SHADER_MODEL_3
technique TOcclusion
{
    pass Occlusion
    {
        #include "hlsl/pass-states.fxh"
        PixelShaderConstant1[8] = <fSearchSteps>;

        #include "hlsl/vertex-shader.fxh"

        PixelShader = asm
        {
            ps_3_0
            // c0 vColor, c1 vLightDir, c2.x fParallaxScale, c8.x fSearchSteps
            def c3, 1.0, 2.0, -1.0, kBehindFade     // one, two, minus one
            def c4, kSpecular, kShininess, kMinViewZ, 0.0
            def c5, kFadeSlope, kFadeOffset, 0.0, 0.0  // the fade on 1 / distance
            def c6, kHeadOnStepShare, 0.0, kMinLightZ, kShadowSoftness
            def c7, kShadowSteps, kTopGuard, kSecantGuard, 0.0
            defi i0, kStepLimit, 0, 1, 0            // steps after the top's sample
            defi i1, kShadowSteps, 0, 1, 0
            dcl_texcoord0 v0.xy
            dcl_texcoord1 v1.xyz
            dcl_texcoord2 v2.xyz
            dcl_2d s0
            dcl_2d s1
            dcl_2d s2
            dsx r10.xy, v0                  // the coordinates' gradients
            dsy r11.xy, v0
            dp3 r0.w, v2, v2
            rsq r0.w, r0.w                  // 1 / eye distance
            mul r0.xyz, v2, r0.w            // V
            mad_sat r1.w, r0.w, c5.x, c5.y  // distance fade
            max r2.w, r0.z, c4.z
            rcp r2.w, r2.w
            mul r2.w, r2.w, r1.w
            mul r2.w, r2.w, c2.x
            mul r1.xy, r0, r2.w             // P: the offset from the top to the bottom
            mul r2.z, c8.x, c6.x            // steps head-on
            lrp r2.x, r0.z, r2.z, c8.x      // steps: a quarter head-on to fSearchSteps grazing
            rcp r2.y, r2.x                  // depth of one step
            mul r3.xy, r1, r2.y             // offset of one step
            // r4: (u, v, ray height, gap) now, r5: the same one step before;
            // gap = ray height - relief height, > 0 above the relief
            mov r4.xy, v0
            mov r4.zw, c3.x
            mov r5, r4
            mov r5.w, c7.y
            texldd r6, r4, s2, r10, r11     // the top, then fSearchSteps steps at most
            add r4.w, r4.z, -r6.x
            mov r19.x, c4.w                 // steps taken
            rep i0
                break_le r4.w, c4.w
                break_ge r19.x, c8.x
                add r19.x, r19.x, c3.x
                mov r5, r4
                add r4.xy, r4, -r3
                add r4.z, r4.z, -r2.y
                texldd r6, r4, s2, r10, r11
                add r4.w, r4.z, -r6.x
            endrep
            // a secant step between the last step above and the first below
            add r7.x, r5.w, -r4.w
            add r7.x, r7.x, c7.z
            rcp r7.x, r7.x
            mul r7.x, r7.x, r5.w
            lrp r8, r7.x, r4, r5
            texldd r6, r8, s2, r10, r11
            add r8.w, r8.z, -r6.x
            cmp r9, r8.w, r8, r5            // the bracket's end above
            cmp r4, r8.w, r4, r8            // and below
            // the final secant gives the point to shade
            add r7.x, r9.w, -r4.w
            add r7.x, r7.x, c7.z
            rcp r7.x, r7.x
            mul r7.x, r7.x, r9.w
            lrp r8, r7.x, r4, r9
            // soft shadow: up the light ray from the point to the top surface
            nrm r12.xyz, v1                 // L
            max r13.w, r12.z, c6.z
            rcp r13.w, r13.w
            mul r13.w, r13.w, c2.x
            add r14.w, c3.x, -r8.z          // depth of the point below the top
            mul r13.w, r13.w, r14.w
            mul r13.xy, r12, r13.w
            rcp r18.x, c7.x                 // 1 / kShadowSteps: the share of one step
            mul r13.xy, r13, r18.x          // offset of one step towards the light
            mul r14.w, r14.w, r18.x         // rise of one step
            mov r15.xyz, r8
            mov r16.x, c4.w                 // the deepest occlusion so far
            mov r16.y, c3.x                 // weight of the step: nearer occluders count more
            rep i1
                add r15.xy, r15, r13
                add r15.z, r15.z, r14.w
                add r16.y, r16.y, -r18.x
                texldd r17, r15, s2, r10, r11
                add r17.y, r17.x, -r15.z    // relief above the light ray
                mul r17.y, r17.y, r16.y
                max r16.x, r16.x, r17.y
            endrep
            mad_sat r16.x, r16.x, -c6.w, c3.x   // 1 in the light, towards 0 in shadow
            #include "hlsl/lighting.fxh"
        };
    }
}
