// Per-pixel lighting of the teapot in tangent space, with parallax mapping
// (pass 0) and bump mapping (pass 1) of technique "TShader". vs_1_1 + ps_2_0.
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
// normal.bmp: the tangent-space normal n (unit length, n.z > 0) stored as
//   RGB = (n * 0.5 + 0.5) * 255: red = n.x along T (increasing u, rightwards
//   in the image), green = n.y along B (increasing v, downwards in the image),
//   blue = n.z out of the surface. From the height field h(u, v) of height.bmp:
//   n = normalize(-k * dh/du, -k * dh/dv, 1), dh/dv taken towards the next
//   image row (so a flat area is (128, 128, 255)).
// height.bmp: grey levels, 255 = the top surface, 0 = the deepest point.
//   The relief is fParallaxScale (0.04) texture units deep: grooves a few
//   hundredths of the texture wide show it well.
// Meshes: front faces are clockwise (culled: counter-clockwise, as the
//   Direct3D default). Every material should name a decal texture: a subset
//   drawn without one samples black and shows only its highlight.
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
//   fParallaxScale: depth of the relief in texture-coordinate units (our own
//              tuning value; the program does not set it).
// Colour = decal * vColor * (ambient + diffuse * N.L) + white * specular,
// specular = kSpecular * (N.H)^kShininess, both fading out where the light is
// behind the geometric surface.

float4x4 mWVP;
float4 vLightDir = {-0.577, -0.577, -0.577, -0.7};
float4 vColor = {1.0, 1.0, 1.0, 1.0};
float4 vEyePos = {0.0, 0.0, -5.0, 1.0};
float fParallaxScale = 0.04;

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

technique TShader
{
    // Parallax mapping: the texture coordinates follow the eye ray into the
    // relief. Starting on the top surface (height 1), each step moves along
    // the ray by the height difference to the relief under the current point:
    //   uv += (h(uv) - z) * scale * V.xy,   z += (h(uv) - z) * V.z
    // Three steps; the first alone is parallax with offset limiting.
    pass Parallax
    {
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        AlphaBlendEnable = FALSE;
        CullMode = CCW;

        VertexShaderConstant4[0] = <mWVP>;
        VertexShaderConstant1[4] = <vLightDir>;
        VertexShaderConstant1[5] = <vEyePos>;
        PixelShaderConstant1[0] = <vColor>;
        PixelShaderConstant1[1] = <vLightDir>;
        PixelShaderConstant1[2] = <fParallaxScale>;
        Sampler[0] = <DecaleSampler>;
        Sampler[1] = <NormalSampler>;
        Sampler[2] = <HeightSampler>;

        VertexShader = asm
        {
            vs_1_1
            dcl_position v0
            dcl_normal v1
            dcl_tangent v2
            dcl_texcoord v3
            m4x4 oPos, v0, c0               // c0..c3: mWVP
            mov oT0.xy, v3
            // r0: binormal = normal x tangent
            mul r0.xyz, v1.zxyw, v2.yzxw
            mad r0.xyz, v1.yzxw, v2.zxyw, -r0
            // oT1: towards the light (-vLightDir), in tangent space
            dp3 oT1.x, v2, -c4
            dp3 oT1.y, r0, -c4
            dp3 oT1.z, v1, -c4
            // oT2: towards the eye (vEyePos - position), in tangent space
            add r1.xyz, c5, -v0
            dp3 oT2.x, v2, r1
            dp3 oT2.y, r0, r1
            dp3 oT2.z, v1, r1
        };

        PixelShader = asm
        {
            ps_2_0
            // c0 vColor, c1 vLightDir, c2.x fParallaxScale
            def c3, 1.0, 2.0, -1.0, 4.0
            def c4, 0.6, 24.0, 0.0, 0.0     // kSpecular, kShininess
            dcl t0.xy
            dcl t1.xyz
            dcl t2.xyz
            dcl_2d s0
            dcl_2d s1
            dcl_2d s2
            nrm r0.xyz, t2                  // V
            mul r1.xy, r0, c2.x             // scale * V.xy
            texld r2, t0, s2
            add r3.x, r2.x, -c3.x           // h - z, from z = 1
            mad r4.xy, r3.x, r1, t0
            mad r4.z, r3.x, r0.z, c3.x
            texld r2, r4, s2
            add r3.x, r2.x, -r4.z
            mad r4.xy, r3.x, r1, r4
            mad r4.z, r3.x, r0.z, r4.z
            texld r2, r4, s2
            add r3.x, r2.x, -r4.z
            mad r4.xy, r3.x, r1, r4         // the offset texture coordinates
            texld r5, r4, s1
            texld r6, r4, s0
            mad r5.xyz, r5, c3.y, c3.z      // N from the normal map
            nrm r7.xyz, r5
            nrm r8.xyz, t1                  // L
            dp3_sat r9.x, r7, r8            // N.L
            add r10.xyz, r8, r0
            nrm r11.xyz, r10                // H
            dp3_sat r9.y, r7, r11
            pow r9.z, r9.y, c4.y
            mul_sat r9.w, r8.z, c3.w        // 0 where the light is behind the surface
            mul r9.x, r9.x, r9.w
            mul r9.z, r9.z, r9.w
            add r9.x, r9.x, -c3.x
            mad r9.x, r9.x, -c1.w, c3.x     // (1 + w) + (-w) * N.L
            mul r6, r6, c0
            mul r6.xyz, r6, r9.x
            mad r6.xyz, r9.z, c4.x, r6
            mov oC0, r6
        };
    }

    // Bump mapping: the same lighting at the interpolated texture coordinates.
    pass Bump
    {
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        AlphaBlendEnable = FALSE;
        CullMode = CCW;

        VertexShaderConstant4[0] = <mWVP>;
        VertexShaderConstant1[4] = <vLightDir>;
        VertexShaderConstant1[5] = <vEyePos>;
        PixelShaderConstant1[0] = <vColor>;
        PixelShaderConstant1[1] = <vLightDir>;
        Sampler[0] = <DecaleSampler>;
        Sampler[1] = <NormalSampler>;

        VertexShader = asm
        {
            vs_1_1
            dcl_position v0
            dcl_normal v1
            dcl_tangent v2
            dcl_texcoord v3
            m4x4 oPos, v0, c0
            mov oT0.xy, v3
            mul r0.xyz, v1.zxyw, v2.yzxw
            mad r0.xyz, v1.yzxw, v2.zxyw, -r0
            dp3 oT1.x, v2, -c4
            dp3 oT1.y, r0, -c4
            dp3 oT1.z, v1, -c4
            add r1.xyz, c5, -v0
            dp3 oT2.x, v2, r1
            dp3 oT2.y, r0, r1
            dp3 oT2.z, v1, r1
        };

        PixelShader = asm
        {
            ps_2_0
            def c3, 1.0, 2.0, -1.0, 4.0
            def c4, 0.6, 24.0, 0.0, 0.0
            dcl t0.xy
            dcl t1.xyz
            dcl t2.xyz
            dcl_2d s0
            dcl_2d s1
            nrm r0.xyz, t2
            texld r5, t0, s1
            texld r6, t0, s0
            mad r5.xyz, r5, c3.y, c3.z
            nrm r7.xyz, r5
            nrm r8.xyz, t1
            dp3_sat r9.x, r7, r8
            add r10.xyz, r8, r0
            nrm r11.xyz, r10
            dp3_sat r9.y, r7, r11
            pow r9.z, r9.y, c4.y
            mul_sat r9.w, r8.z, c3.w
            mul r9.x, r9.x, r9.w
            mul r9.z, r9.z, r9.w
            add r9.x, r9.x, -c3.x
            mad r9.x, r9.x, -c1.w, c3.x
            mul r6, r6, c0
            mul r6.xyz, r6, r9.x
            mad r6.xyz, r9.z, c4.x, r6
            mov oC0, r6
        };
    }
}
