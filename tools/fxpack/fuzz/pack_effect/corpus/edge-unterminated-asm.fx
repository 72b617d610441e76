technique T { pass P { VertexShader = asm { vs_1_1
 mov oPos, v0
