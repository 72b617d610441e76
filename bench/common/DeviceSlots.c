/* Slots of the device interface's method table, taken from the C form of
 * the platform header so that no slot number is written out by hand. */
#define CINTERFACE
#include <d3d9.h>
#include <stddef.h>

#include "bench/common/DeviceSlots.h"

#define SLOT(method) (offsetof(IDirect3DDevice9Vtbl, method) / sizeof(void*))

const size_t kSlotPresent = SLOT(Present);
const size_t kSlotDrawPrimitive = SLOT(DrawPrimitive);
const size_t kSlotDrawIndexedPrimitive = SLOT(DrawIndexedPrimitive);
const size_t kSlotDrawPrimitiveUP = SLOT(DrawPrimitiveUP);
const size_t kSlotDrawIndexedPrimitiveUP = SLOT(DrawIndexedPrimitiveUP);
