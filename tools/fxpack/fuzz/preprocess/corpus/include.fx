// An include relative to this file, which includes one relative to itself.
#include "parts/parameters.fxh"
technique T
{
    pass P
    {
        PixelShaderConstant1[0] = <vColor>;
    }
}
