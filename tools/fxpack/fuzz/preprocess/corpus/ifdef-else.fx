#define WITH_TINT
#ifdef WITH_TINT
float4 vTint;
#else
float4 vNoTint;
#endif
#ifndef WITH_TINT
float4 vNotTinted;
#else
float4 vTinted;
#ifdef NOT_DEFINED
float4 vNever;
#endif
#endif
technique T { pass P { } }
