// One number, named once, in a parameter's value and in a shader's def line.
#define kHalf 0.5
#define kMinusHalf -kHalf
float4 vTint = {kHalf, kMinusHalf, 0.0, 1.0};
technique T
{
    pass P
    {
        PixelShader = asm
        {
            ps_2_0
            def c0, kHalf, kMinusHalf, 0.0, 1.0 // kHalf stays in a comment
            mov oC0, c0
        };
    }
}
