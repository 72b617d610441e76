// The lighting of every pixel shader, at its end. Inputs: r0.xyz = V (unit,
// towards the eye); the texture coordinates to shade, r1.xy, or in shader
// model 3 (SHADER_MODEL_3 defined) r8.xy sampled with the gradients r10, r11,
// with L in r12 and the relief's shadow in r16.x. Constants: c0 vColor,
// c1 vLightDir, c3 = (1, 2, -1, kBehindFade), c4.xy = (kSpecular, kShininess).
// It writes oC0.
            // lighting
#ifdef SHADER_MODEL_3
            texldd r2, r8, s1, r10, r11
            texldd r3, r8, s0, r10, r11
#else
            texld r2, r1, s1
            texld r3, r1, s0
#endif
            mad r4.xyz, r2, c3.y, c3.z      // N from the normal map, unit but for filtering
#ifdef SHADER_MODEL_3
            mov r2.xyz, r12                 // L
#else
            nrm r2.xyz, t1                  // L
#endif
            dp3_sat r5.x, r4, r2            // N.L
            add r6.xyz, r2, r0
            nrm r7.xyz, r6                  // H
            dp3_sat r5.y, r4, r7
            pow r5.z, r5.y, c4.y
            mul_sat r5.w, r2.z, c3.w        // 0 where the light is behind the surface
#ifdef SHADER_MODEL_3
            mul r5.w, r5.w, r16.x           // and in the relief's shadow
#endif
            mul r5.xz, r5, r5.w
            add r5.x, r5.x, -c3.x
            mad r5.x, r5.x, -c1.w, c3.x     // (1 + w) + (-w) * N.L
            mul r3, r3, c0
            mul r3.xyz, r3, r5.x
            mad r3.xyz, r5.z, c4.x, r3
            mov oC0, r3
