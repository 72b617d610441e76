// define.fx with its numbers written out.
float4 vTint = {0.5, -0.5, 0.0, 1.0};
technique T
{
    pass P
    {
        PixelShader = asm
        {
            ps_2_0
            def c0, 0.5, -0.5, 0.0, 1.0
            mov oC0, c0
        };
    }
}
