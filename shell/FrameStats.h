// The frame statistics line: frame rate, back-buffer size and formats,
// depth/stencil format and multisampling, cut to the line's 89 characters.
#pragma once

#include <d3d9.h>

struct StatsLineInput
{
    float framesPerSecond;
    UINT backBufferWidth;
    UINT backBufferHeight;
    D3DFORMAT backBufferFormat;
    D3DFORMAT displayModeFormat;
    bool showDepthStencil;
    D3DFORMAT depthStencilFormat;
    D3DMULTISAMPLE_TYPE multisampleType;
};

void FormatStatsLine(char* line, int size, const StatsLineInput& input);
