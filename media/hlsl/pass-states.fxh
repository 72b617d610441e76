// The states of every pass: the depth test and writes, no blending, the
// Direct3D default culling, and the parameters bound where the shaders read
// them: vertex shader c0..c3 mWVP, c4 vLightDir, c5 vEyePos; pixel shader
// c0 vColor, c1 vLightDir, c2.x fParallaxScale; sampler 0 the decal, 1 the
// normal map, 2 the height map. A pass that does not read the relief defines
// WITHOUT_RELIEF: it binds no c2 and no sampler 2.
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        AlphaBlendEnable = FALSE;
        CullMode = CCW;

        VertexShaderConstant4[0] = <mWVP>;
        VertexShaderConstant1[4] = <vLightDir>;
        VertexShaderConstant1[5] = <vEyePos>;
        PixelShaderConstant1[0] = <vColor>;
        PixelShaderConstant1[1] = <vLightDir>;
#ifndef WITHOUT_RELIEF
        PixelShaderConstant1[2] = <fParallaxScale>;
#endif
        Sampler[0] = <DecaleSampler>;
        Sampler[1] = <NormalSampler>;
#ifndef WITHOUT_RELIEF
        Sampler[2] = <HeightSampler>;
#endif
