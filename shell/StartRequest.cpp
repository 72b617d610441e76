// The start a command line asks for: the initial settings from one adapter of
// the catalogue and with a chosen presentation interval where the device
// offers it. Without a request the usual choice runs unchanged.
#include "shell/GraphicsApp.h"

#include "devices/StartupSettings.h"

namespace
{
const AdapterRecord* FindAdapter(const CDeviceEnumerator& enumerator, long ordinal)
{
    if (!enumerator.adapters || ordinal < 0)
        return nullptr;
    for (UINT i = 0; i < enumerator.adapters->ItemCount(); ++i)
    {
        const AdapterRecord* adapter = enumerator.adapters->PointerAt<AdapterRecord>(i);
        if (adapter && adapter->ordinal == static_cast<UINT>(ordinal))
            return adapter;
    }
    return nullptr;
}

bool Offers(const FormatCombination* combination, DWORD interval)
{
    return combination && combination->presentIntervals &&
           combination->presentIntervals->IncludesItem(&interval);
}
} // namespace

bool CGraphicsApp::CatalogueHasRequestedAdapter() const
{
    return startRequest.adapterOrdinal < 0 ||
           FindAdapter(enumerator, startRequest.adapterOrdinal) != nullptr;
}

HRESULT CGraphicsApp::ChooseRequestedStartupSettings()
{
    HRESULT hr = S_OK;
    const AdapterRecord* adapter = FindAdapter(enumerator, startRequest.adapterOrdinal);
    if (adapter)
    {
        // The choice scans the catalogue's adapters: for the moment of the
        // choice the catalogue lists the one asked for. The list holds
        // pointers it does not own.
        CItemList only(POINTER_ITEMS, sizeof(AdapterRecord*));
        hr = only.Append(adapter);
        if (FAILED(hr))
            return hr;
        CItemList* all = enumerator.adapters;
        enumerator.adapters = &only;
        hr = ::ChooseStartupSettings(enumerator, direct3d, preferFullscreen, chosenSettings);
        enumerator.adapters = all;
    }
    else
    {
        hr = ::ChooseStartupSettings(enumerator, direct3d, preferFullscreen, chosenSettings);
    }
    if (FAILED(hr) || !startRequest.presentIntervalWanted)
        return hr;

    if (Offers(chosenSettings.windowedCombination, startRequest.presentInterval))
        chosenSettings.windowedPresentInterval = startRequest.presentInterval;
    if (Offers(chosenSettings.fullscreenCombination, startRequest.presentInterval))
        chosenSettings.fullscreenPresentInterval = startRequest.presentInterval;
    return S_OK;
}
