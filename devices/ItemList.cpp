// CItemList: growable array of values or pointers (see the header).
#include "devices/ItemList.h"

#include <cstring>
#include <new>

namespace
{
// Keeps the items back to back in one untyped byte block, where item i starts at i * itemSize.
// Append replaces the block with one of twice the size when it is full, and lookups read through
// ItemAt.
constexpr UINT kFirstCapacity = 16;
}

CItemList::CItemList(ItemKind kind, int size)
    : holdsPointers(kind == POINTER_ITEMS), storage(nullptr),
      itemSize(kind == POINTER_ITEMS ? static_cast<INT>(sizeof(void*)) : size), count(0),
      capacity(0)
{
}

CItemList::~CItemList()
{
    delete[] static_cast<BYTE*>(storage);
    storage = nullptr;
}

HRESULT CItemList::Append(const void* item)
{
    if (itemSize <= 0)
        return E_FAIL;
    const size_t bytesPerItem = static_cast<size_t>(itemSize);
    if (!storage || count + 1 > capacity)
    {
        const UINT newCapacity = capacity == 0 ? kFirstCapacity : capacity * 2;
        // Doubling 0x80000000 wraps to 0, which this test catches before a block that is too small
        // gets allocated.
        if (newCapacity <= capacity)
            return E_OUTOFMEMORY;
        BYTE* block = new (std::nothrow) BYTE[static_cast<size_t>(newCapacity) * bytesPerItem];
        if (!block)
            return E_OUTOFMEMORY;
        // The old items have to be copied out before their block is deleted below.
        if (storage)
            memcpy(block, storage, count * bytesPerItem);
        delete[] static_cast<BYTE*>(storage);
        storage = block;
        capacity = newCapacity;
    }
    BYTE* slot = static_cast<BYTE*>(storage) + count * bytesPerItem;
    // A pointer list copies the pointer variable itself, hence the address of item; a value list
    // copies what item points at.
    if (holdsPointers)
        memcpy(slot, &item, sizeof(void*));
    else
        memcpy(slot, item, bytesPerItem);
    ++count;
    return S_OK;
}

void* CItemList::ItemAt(UINT index) const
{
    BYTE* slot = static_cast<BYTE*>(storage) + static_cast<size_t>(index) * itemSize;
    if (!holdsPointers)
        return slot;
    void* pointer;
    memcpy(&pointer, slot, sizeof(void*));
    return pointer;
}

bool CItemList::IncludesItem(const void* item) const
{
    // Linear search; values match only if all itemSize bytes agree, padding included.
    for (UINT index = 0; index < count; ++index)
    {
        if (holdsPointers)
        {
            if (ItemAt(index) == item)
                return true;
        }
        else if (memcmp(ItemAt(index), item, static_cast<size_t>(itemSize)) == 0)
        {
            return true;
        }
    }
    return false;
}
