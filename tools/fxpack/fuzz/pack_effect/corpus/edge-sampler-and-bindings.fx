texture tex;
sampler s = sampler_state { Texture = <tex>; MinFilter = LINEAR; MagFilter = POINT; MipFilter = NONE; AddressU = WRAP; AddressV = CLAMP; };
float4x4 m : WORLDVIEWPROJECTION;
float4 c = {0.5, 0.25, -1, 1e3};
float f = -0.5;
technique T
{
    pass P
    {
        ZEnable = true;
        CullMode = CCW;
        SrcBlend = SRCALPHA;
        VertexShaderConstant4[0] = <m>;
        VertexShaderConstant1[4] = <c>;
        PixelShaderConstant1[0] = <c>;
        Sampler[0] = <s>;
        VertexShader = asm { vs_2_0 dcl_position v0 m4x4 oPos, v0, c0 };
        PixelShader = asm { ps_2_0 mov oC0, c0 };
    }
    pass Q
    {
        VertexShader = asm { vs_3_0 };
        PixelShader = asm { ps_3_0 };
    }
}
