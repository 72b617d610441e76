// Parameters alone: nothing that could draw.
float4x4 mWVP;
float4 vColor = {1, 1, 1, 1};
texture DecaleTex;
