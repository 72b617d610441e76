float4 vColor;
#include "parts/nowhere.fxh"
technique T { pass P { } }
