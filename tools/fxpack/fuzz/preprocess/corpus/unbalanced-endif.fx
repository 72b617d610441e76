#define WITH_TINT
#ifdef WITH_TINT
float4 vTint;
#endif
#endif
technique T { pass P { } }
