// CItemList: growth, value and pointer items, search and clearing.
#include "devices/ItemList.h"

#include <gtest/gtest.h>

namespace
{
struct Pair
{
    int first;
    int second;
};
} // namespace

TEST(ItemList, StartsWithoutBlock)
{
    // Construction only records the item kind and size; storage stays null and capacity 0 while
    // nothing has been appended.
    CItemList list(VALUE_ITEMS, sizeof(Pair));
    EXPECT_EQ(0u, list.ItemCount());
    EXPECT_EQ(0u, list.capacity);
    EXPECT_EQ(nullptr, list.storage);
    EXPECT_FALSE(list.holdsPointers);
    EXPECT_EQ(static_cast<INT>(sizeof(Pair)), list.itemSize);
}

TEST(ItemList, ValueListCopiesItemsIn)
{
    CItemList list(VALUE_ITEMS, sizeof(Pair));
    Pair item = {1, 2};
    ASSERT_EQ(S_OK, list.Append(&item));
    // Changing the source after Append must leave the stored item at 1, which a list keeping only
    // the address would fail.
    item.first = 99;
    ASSERT_EQ(1u, list.ItemCount());
    const Pair& stored = list.ValueAt<Pair>(0);
    EXPECT_EQ(1, stored.first);
    EXPECT_EQ(2, stored.second);
    EXPECT_NE(static_cast<void*>(&item), list.ItemAt(0));
}

TEST(ItemList, PointerListStoresPointersAndIgnoresGivenSize)
{
    // The size 3 is deliberately useless: a pointer list must replace it with sizeof(void*).
    CItemList list(POINTER_ITEMS, 3);
    EXPECT_TRUE(list.holdsPointers);
    EXPECT_EQ(static_cast<INT>(sizeof(void*)), list.itemSize);
    Pair a = {1, 2};
    Pair b = {3, 4};
    // Append takes the object's own address here, not the address of a pointer variable, and that
    // address is what PointerAt returns.
    ASSERT_EQ(S_OK, list.Append(&a));
    ASSERT_EQ(S_OK, list.Append(&b));
    EXPECT_EQ(&a, list.PointerAt<Pair>(0));
    EXPECT_EQ(&b, list.PointerAt<Pair>(1));
}

TEST(ItemList, SeventeenthAppendGrowsFrom16To32KeepingItems)
{
    CItemList list(VALUE_ITEMS, sizeof(Pair));
    // Sixteen items fill the first block exactly, so the next Append is the one that has to grow.
    for (int i = 0; i < 16; ++i)
    {
        Pair item = {i, -i};
        ASSERT_EQ(S_OK, list.Append(&item));
    }
    EXPECT_EQ(16u, list.capacity);
    const void* firstBlock = list.storage;

    Pair item = {16, -16};
    ASSERT_EQ(S_OK, list.Append(&item));
    EXPECT_EQ(32u, list.capacity);
    // Growth moves the items to another block, so addresses obtained from the list earlier must
    // not be used afterwards; firstBlock is only compared.
    EXPECT_NE(firstBlock, list.storage);
    ASSERT_EQ(17u, list.ItemCount());
    for (int i = 0; i < 17; ++i)
    {
        EXPECT_EQ(i, list.ValueAt<Pair>(i).first);
        EXPECT_EQ(-i, list.ValueAt<Pair>(i).second);
    }
}

TEST(ItemList, CapacityDoublesBeyond32)
{
    CItemList list(POINTER_ITEMS, 0);
    // Only the addresses matter; the integers are never read.
    static int anchors[40];
    for (int i = 0; i < 33; ++i)
        ASSERT_EQ(S_OK, list.Append(&anchors[i]));
    // The 33rd item exceeds 32, and capacity goes to 64, not to 48 as a fixed step of 16 would
    // give.
    EXPECT_EQ(64u, list.capacity);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(&anchors[i], list.PointerAt<int>(i));
}

TEST(ItemList, AppendWithItemSizeZeroFails)
{
    // A zero item size gets past the constructor and is refused by Append, which must leave the
    // count at 0 and allocate nothing.
    CItemList list(VALUE_ITEMS, 0);
    int item = 5;
    EXPECT_EQ(E_FAIL, list.Append(&item));
    EXPECT_EQ(0u, list.ItemCount());
    EXPECT_EQ(nullptr, list.storage);
}

TEST(ItemList, ValueListFindsItemsByContent)
{
    CItemList list(VALUE_ITEMS, sizeof(Pair));
    Pair a = {1, 2};
    Pair b = {3, 4};
    list.Append(&a);
    list.Append(&b);
    Pair sameAsB = {3, 4};
    // Shares its first field with b, so a comparison that stopped short of the whole item would
    // wrongly match.
    Pair halfMatch = {3, 5};
    EXPECT_TRUE(list.IncludesItem(&sameAsB));
    EXPECT_FALSE(list.IncludesItem(&halfMatch));
}

TEST(ItemList, PointerListFindsItemsByIdentity)
{
    CItemList list(POINTER_ITEMS, sizeof(void*));
    Pair a = {1, 2};
    // Equal content at a different address, which a pointer list must not treat as the same item.
    Pair twin = {1, 2};
    list.Append(&a);
    EXPECT_TRUE(list.IncludesItem(&a));
    EXPECT_FALSE(list.IncludesItem(&twin));
}

TEST(ItemList, ClearedListFindsNothingAndReusesItsBlock)
{
    CItemList list(VALUE_ITEMS, sizeof(int));
    // Twenty items push the capacity from 16 to 32, the value expected again after clearing.
    for (int i = 0; i < 20; ++i)
        list.Append(&i);
    const void* block = list.storage;
    list.ClearItems();
    EXPECT_EQ(0u, list.ItemCount());
    // 3 was among the cleared items, so the search must go by the item count, not by what the kept
    // block may still contain.
    int three = 3;
    EXPECT_FALSE(list.IncludesItem(&three));

    int seven = 7;
    ASSERT_EQ(S_OK, list.Append(&seven));
    // The same block and a capacity of 32 show that clearing resets the count but keeps the
    // memory, with the new item going to index 0.
    EXPECT_EQ(block, list.storage);
    EXPECT_EQ(32u, list.capacity);
    EXPECT_EQ(7, list.ValueAt<int>(0));
}
