// Slots of IDirect3DDevice9's method table (DeviceSlots.c).
#pragma once

#include <stddef.h>

#ifdef __cplusplus
// The constants are defined in a C file, so C++ code needs C linkage to find them by name.
extern "C"
{
#endif
    extern const size_t kSlotPresent;
    extern const size_t kSlotDrawPrimitive;
    extern const size_t kSlotDrawIndexedPrimitive;
    extern const size_t kSlotDrawPrimitiveUP;
    extern const size_t kSlotDrawIndexedPrimitiveUP;
#ifdef __cplusplus
}
#endif
