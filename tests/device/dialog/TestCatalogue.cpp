/*
 * Builds the tree that the dialog walks from the top down: adapters, their modes and devices, and
 * the format combinations of a device. Except for AddMode, an Add method makes one record, gives
 * it its lists, hangs it in its parent's list and returns it as the argument for the next level.
 * Ordinal and device type are passed down by copying, so they must be right in the parent before a
 * child is added.
 */
#include "TestCatalogue.h"

#include <cstring>

namespace
{

CItemList* NewValueList(int itemSize)
{
    return new CItemList(VALUE_ITEMS, itemSize);
}

CItemList* NewPointerList()
{
    return new CItemList(POINTER_ITEMS, sizeof(void*));
}

// Appends in the order given; an empty set leaves the list empty. T must be the type whose size
// the list was made with, as the list sees only an address.
template <class T> void AppendAll(CItemList* list, std::initializer_list<T> values)
{
    for (const T& value : values)
        list->Append(&value);
}

} // namespace

CTestCatalogue::CTestCatalogue(CDeviceEnumerator& enumerator) : enumerator(enumerator)
{
    // An existing list is kept, so a second catalogue on the same enumerator adds to the adapters
    // already there.
    if (!enumerator.adapters)
        enumerator.adapters = NewPointerList();
}

AdapterRecord* CTestCatalogue::AddAdapter(UINT ordinal, const char* description)
{
    AdapterRecord* adapter = new AdapterRecord();
    adapter->ordinal = ordinal;
    const size_t length = strlen(description);
    const size_t room = sizeof adapter->identifier.Description;
    // With room for 512, "abc" copies 4 bytes, terminator included, and 511 characters still end
    // in one; from 512 on, exactly 512 bytes are copied.
    memcpy(adapter->identifier.Description, description, length < room ? length + 1 : room);
    adapter->displayModes = NewValueList(sizeof(D3DDISPLAYMODE));
    adapter->devices = NewPointerList();
    enumerator.adapters->Append(adapter);
    return adapter;
}

void CTestCatalogue::AddMode(AdapterRecord* adapter, UINT width, UINT height, UINT refreshRate,
                             D3DFORMAT format)
{
    // The address given to Append is that of a local, good only during the call; records, by
    // contrast, are appended by their own pointer.
    D3DDISPLAYMODE mode = {width, height, refreshRate, format};
    adapter->displayModes->Append(&mode);
}

DeviceRecord* CTestCatalogue::AddDevice(AdapterRecord* adapter, D3DDEVTYPE deviceType)
{
    DeviceRecord* device = new DeviceRecord();
    device->adapterOrdinal = adapter->ordinal;
    device->deviceType = deviceType;
    device->combinations = NewPointerList();
    adapter->devices->Append(device);
    return device;
}

FormatCombination* CTestCatalogue::AddCombination(DeviceRecord* device,
                                                  const CombinationRecipe& recipe)
{
    FormatCombination* combination = new FormatCombination();
    combination->adapterOrdinal = device->adapterOrdinal;
    combination->deviceType = device->deviceType;
    combination->adapterFormat = recipe.adapterFormat;
    combination->backBufferFormat = recipe.backBufferFormat;
    combination->windowed = recipe.windowed;
    combination->depthStencilFormats = NewValueList(sizeof(D3DFORMAT));
    combination->multisampleTypes = NewValueList(sizeof(D3DMULTISAMPLE_TYPE));
    // Runs parallel to multisampleTypes: entry i is the number of quality levels of type i.
    combination->multisampleQualityCounts = NewValueList(sizeof(DWORD));
    combination->conflicts = NewValueList(sizeof(DepthMultisampleConflict));
    combination->vertexProcessingTypes = NewValueList(sizeof(VertexProcessingType));
    combination->presentIntervals = NewValueList(sizeof(DWORD));

    AppendAll(combination->depthStencilFormats, recipe.depthStencilFormats);
    // Both halves of a pair are appended in the same turn, which keeps the two lists equally long
    // and their indices matched.
    for (const auto& typeAndLevels : recipe.multisampleTypes)
    {
        combination->multisampleTypes->Append(&typeAndLevels.first);
        combination->multisampleQualityCounts->Append(&typeAndLevels.second);
    }
    AppendAll(combination->conflicts, recipe.conflicts);
    AppendAll(combination->vertexProcessingTypes, recipe.vertexProcessingTypes);
    AppendAll(combination->presentIntervals, recipe.presentIntervals);
    device->combinations->Append(combination);
    return combination;
}

FormatCombination* CTestCatalogue::AddPlainCombination(DeviceRecord* device, D3DFORMAT format,
                                                       bool windowed)
{
    // The values follow the member order of CombinationRecipe. The arrays behind the braces live
    // until the end of this full expression, so they outlast the call that reads them.
    return AddCombination(device, {format,
                                   format,
                                   windowed,
                                   {D3DFMT_D16},
                                   {{D3DMULTISAMPLE_NONE, 1}},
                                   {},
                                   {SOFTWARE_VP},
                                   {D3DPRESENT_INTERVAL_DEFAULT}});
}
