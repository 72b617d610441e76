// CDeviceEnumerator: the catalogue of what the Direct3D 9 hardware offers and
// the application accepts, built once by EnumerateAll and read-only after.
//
// Adapters (in ordinal order) hold their sorted display modes and their device
// types (HAL, SW, REF); each device holds its format combinations (adapter
// format, back-buffer format, windowed) with the depth/stencil formats,
// multisample types and quality counts, depth/multisample conflicts, vertex
// processing types and present intervals usable with them. Every record in
// the catalogue has at least one child. Ownership runs strictly downward and
// the enumerator's destructor frees it all; the Direct3D object is not owned.
//
// Readers walk the lists directly with ItemCount and PointerAt / ValueAt.
#pragma once

#include <d3d9.h>

#include "devices/ItemList.h"

enum VertexProcessingType
{
    SOFTWARE_VP = 0,
    MIXED_VP = 1,
    HARDWARE_VP = 2,
    PURE_HARDWARE_VP = 3,
};

// Asked once per vertex processing type the enumerator would offer on a
// combination; true accepts the type.
typedef bool (*DeviceCheckCallback)(const D3DCAPS9* caps, VertexProcessingType vertexProcessing,
                                    D3DFORMAT backBufferFormat);

struct DepthMultisampleConflict
{
    D3DFORMAT depthStencilFormat;
    D3DMULTISAMPLE_TYPE multisampleType;
};

// The records start zeroed with no lists; the enumerator makes the lists.
// Each record's destructor deletes its lists and the records they own.
struct FormatCombination
{
    FormatCombination();
    ~FormatCombination();
    FormatCombination(const FormatCombination&) = delete;
    FormatCombination& operator=(const FormatCombination&) = delete;

    UINT adapterOrdinal;
    D3DDEVTYPE deviceType;
    D3DFORMAT adapterFormat;
    D3DFORMAT backBufferFormat;
    bool windowed;
    CItemList* depthStencilFormats;      // D3DFORMAT values
    CItemList* multisampleTypes;         // D3DMULTISAMPLE_TYPE values, ascending
    CItemList* multisampleQualityCounts; // DWORD values, parallel to multisampleTypes
    CItemList* conflicts;                // DepthMultisampleConflict values
    CItemList* vertexProcessingTypes;    // VertexProcessingType values, best first
    CItemList* presentIntervals;         // DWORD D3DPRESENT_INTERVAL_... values
};

struct DeviceRecord
{
    DeviceRecord();
    ~DeviceRecord();
    DeviceRecord(const DeviceRecord&) = delete;
    DeviceRecord& operator=(const DeviceRecord&) = delete;

    UINT adapterOrdinal;
    D3DDEVTYPE deviceType;
    D3DCAPS9 caps;
    CItemList* combinations; // FormatCombination pointers, owned
};

struct AdapterRecord
{
    AdapterRecord();
    ~AdapterRecord();
    AdapterRecord(const AdapterRecord&) = delete;
    AdapterRecord& operator=(const AdapterRecord&) = delete;

    UINT ordinal;
    D3DADAPTER_IDENTIFIER9 identifier;
    CItemList* displayModes; // D3DDISPLAYMODE values, sorted by CompareDisplayModes
    CItemList* devices;      // DeviceRecord pointers, owned, in the order HAL, SW, REF
};

class CDeviceEnumerator
{
public:
    CDeviceEnumerator();
    ~CDeviceEnumerator();

    // S_OK when the catalogue was built, even empty; E_FAIL without direct3d;
    // E_OUTOFMEMORY or a code from below otherwise. Call once.
    HRESULT EnumerateAll();

    CDeviceEnumerator(const CDeviceEnumerator&) = delete;
    CDeviceEnumerator& operator=(const CDeviceEnumerator&) = delete;

    IDirect3D9* direct3d; // not owned
    CItemList* adapters;  // AdapterRecord pointers, owned, in ordinal order
    DeviceCheckCallback deviceCheck;
    UINT requiredModeWidth;
    UINT requiredModeHeight;
    UINT requiredColorBits;
    UINT requiredAlphaBits;
    UINT requiredDepthBits;
    UINT requiredStencilBits;
    bool wantsDepthBuffer;
    bool allowsMixedProcessing;
    bool windowedOnly;
    bool fullscreenOnly;
    CItemList* adapterFormats; // D3DFORMAT values: the candidate adapter formats

private:
    HRESULT EnumerateDeviceTypes(AdapterRecord* adapter, const CItemList* formats);
    HRESULT EnumerateCombinations(DeviceRecord* device, const CItemList* formats);
    HRESULT CollectDepthStencilFormats(FormatCombination* combination);
    HRESULT CollectMultisampleTypes(FormatCombination* combination);
    HRESULT CollectConflicts(FormatCombination* combination);
    HRESULT CollectVertexProcessingTypes(const DeviceRecord* device,
                                         FormatCombination* combination);
    HRESULT CollectPresentIntervals(const DeviceRecord* device, FormatCombination* combination);
};

// Bits per channel of a format; 0 for every format not listed.
UINT ColorBitsOf(D3DFORMAT format);
UINT AlphaBitsOf(D3DFORMAT format);
UINT DepthBitsOf(D3DFORMAT format);
UINT StencilBitsOf(D3DFORMAT format);

// Total order on modes: Width, Height, Format (signed), RefreshRate, all
// ascending. 1 when a sorts after b, -1 before, 0 equal.
int CompareDisplayModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b);
