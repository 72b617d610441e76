// The parse error stands on line 3 of parts/bad-parameter.fxh.
float4 vColor;
#include "parts/bad-parameter.fxh"
technique T { pass P { } }
