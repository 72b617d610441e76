// The vertex shader of every pass, vs_1_1, or vs_3_0 where SHADER_MODEL_3 is
// defined: the position, the texture coordinates, and the directions towards
// the light and towards the eye in tangent space.
// Constants: c0..c3 mWVP, c4 vLightDir, c5 vEyePos.
        VertexShader = asm
        {
#ifdef SHADER_MODEL_3
            vs_3_0
#else
            vs_1_1
#endif
            dcl_position v0
            dcl_normal v1
            dcl_tangent v2
            dcl_texcoord v3
#ifdef SHADER_MODEL_3
            dcl_position o0
            dcl_texcoord0 o1.xy
            dcl_texcoord1 o2.xyz
            dcl_texcoord2 o3.xyz
#define OUT_POSITION o0
#define OUT_TEXCOORD o1
#define OUT_TO_LIGHT o2
#define OUT_TO_EYE o3
#else
#define OUT_POSITION oPos
#define OUT_TEXCOORD oT0
#define OUT_TO_LIGHT oT1
#define OUT_TO_EYE oT2
#endif
            m4x4 OUT_POSITION, v0, c0       // c0..c3: mWVP
            mov OUT_TEXCOORD.xy, v3
            // r0: binormal = normal x tangent
            mul r0.xyz, v1.zxyw, v2.yzxw
            mad r0.xyz, v1.yzxw, v2.zxyw, -r0
            // towards the light (-vLightDir), in tangent space
            dp3 OUT_TO_LIGHT.x, v2, -c4
            dp3 OUT_TO_LIGHT.y, r0, -c4
            dp3 OUT_TO_LIGHT.z, v1, -c4
            // towards the eye (vEyePos - position), in tangent space
            add r1.xyz, c5, -v0
            dp3 OUT_TO_EYE.x, v2, r1
            dp3 OUT_TO_EYE.y, r0, r1
            dp3 OUT_TO_EYE.z, v1, r1
#undef OUT_POSITION
#undef OUT_TEXCOORD
#undef OUT_TO_LIGHT
#undef OUT_TO_EYE
        };
