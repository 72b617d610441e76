float4 v = {1, 2, 3, 4}; /* never closed
technique T { pass P { } }
