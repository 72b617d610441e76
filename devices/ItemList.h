// CItemList: a growable array of fixed-size values or of pointers, in which
// the device catalogue keeps all its lists.
//
// A value list copies itemSize bytes per item; a pointer list stores the
// pointers as given and never owns what they point to. Capacity starts at 16
// and doubles. Addresses handed out by a value list stay valid only until the
// next append that grows the block.
#pragma once

#include <windows.h>

enum ItemKind
{
    VALUE_ITEMS = 0,
    POINTER_ITEMS = 1,
};

class CItemList
{
public:
    // A pointer list takes the size of a pointer whatever itemSize says.
    CItemList(ItemKind kind, int itemSize);
    ~CItemList();

    // Pointer list: item is the pointer to store. Value list: item points at
    // itemSize bytes, which are copied. E_FAIL for item size 0, E_OUTOFMEMORY
    // when the block cannot grow (the list is then unchanged).
    HRESULT Append(const void* item);

    // Pointer list: the stored pointer; value list: the item's address in the
    // block. The index is not checked; pass only indexes below ItemCount().
    void* ItemAt(UINT index) const;
    UINT ItemCount() const { return count; }

    // Keeps the block for reuse.
    void ClearItems() { count = 0; }

    // Pointer identity in a pointer list, byte-wise comparison in a value list.
    bool IncludesItem(const void* item) const;

    // Typed reading for the catalogue's readers.
    template <class T> T* PointerAt(UINT index) const { return static_cast<T*>(ItemAt(index)); }
    template <class T> const T& ValueAt(UINT index) const
    {
        return *static_cast<const T*>(ItemAt(index));
    }

    CItemList(const CItemList&) = delete;
    CItemList& operator=(const CItemList&) = delete;

    BOOL holdsPointers;
    void* storage;
    INT itemSize;
    UINT count;
    UINT capacity;
};
