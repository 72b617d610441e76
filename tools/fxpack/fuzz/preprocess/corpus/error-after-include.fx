// Line 4 here is wrong, after five included lines.
#include "parts/bad-parameter-free.fxh"
technique T { pass P { } }
float4 vLate = {1, 2};
