// Includes itself, without a guard.
#include "self-include.fx"
technique T { pass P { } }
