// Whether two settings hold the same windowed (or fullscreen) half, field by
// field through the settings' own list of a half's fields.
#pragma once

#include "devices/SettingsHalves.h"

inline bool SameFieldValue(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate &&
           a.Format == b.Format;
}

template <typename T> bool SameFieldValue(const T& a, const T& b)
{
    return a == b;
}

inline bool SameHalf(const DeviceSettings& a, const DeviceSettings& b, bool windowedHalf)
{
    bool same = true;
    ForEachHalfField(
        [&](auto windowedField, auto fullscreenField)
        {
            const auto field = windowedHalf ? windowedField : fullscreenField;
            same = same && SameFieldValue(a.*field, b.*field);
        });
    return same;
}
