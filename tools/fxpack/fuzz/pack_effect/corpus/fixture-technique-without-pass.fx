float4 vColor;

technique TShader
{
}
