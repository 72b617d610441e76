/*
 * Runs one turn of the frame loop and keeps the text line of frame statistics. RenderNextFrame
 * recovers a lost device if needed, then reads the timer, advances the scene, draws, updates the
 * statistics and presents. A device lost at Present only sets awaitingReset, so its recovery is
 * left to a later turn. UpdateFrameStats counts the drawn frames and, about once a second, passes
 * the rate and current settings to FormatStatsLine.
 */
#include "shell/FrameStats.h"

#include <cstdio>

#include "shell/GraphicsApp.h"
#include "shell/Timer.h"
#include "util/FormatNames.h"

namespace
{
constexpr int kStatsPartSize = 100;
constexpr int kHighestCountedMultisample = 16;

// Clock reading of the last update and the frames since, process-wide.
float lastStatsTime = 0.0f;
DWORD framesSinceStats = 0;
// The clock counts from the timer's first call, so the first frame may come
// less than a second after it; the line is written by that frame all the same.
bool statsWritten = false;
} // namespace

// Builds the line from three parts that may each be cut to 99 characters; the whole is cut to size
// - 1, so an overlong line loses its end, multisampling first. Equal display and back-buffer
// formats are named once.
void FormatStatsLine(char* line, int size, const StatsLineInput& input)
{
    char formatPart[kStatsPartSize];
    if (input.displayModeFormat == input.backBufferFormat)
        std::snprintf(formatPart, sizeof(formatPart), "%s",
                      FormatToName(input.backBufferFormat, false));
    else
        std::snprintf(formatPart, sizeof(formatPart), "backbuf %s, adapter %s",
                      FormatToName(input.backBufferFormat, false),
                      FormatToName(input.displayModeFormat, false));

    char depthPart[kStatsPartSize] = "";
    if (input.showDepthStencil)
        std::snprintf(depthPart, sizeof(depthPart), " (%s)",
                      FormatToName(input.depthStencilFormat, false));

    char multisamplePart[kStatsPartSize] = "";
    // Tested apart because its value, 1, lies below the counted types; no multisampling leaves the
    // part empty.
    if (input.multisampleType == D3DMULTISAMPLE_NONMASKABLE)
        std::snprintf(multisamplePart, sizeof(multisamplePart), " (Nonmaskable Multisample)");
    else if (input.multisampleType >= D3DMULTISAMPLE_2_SAMPLES &&
             input.multisampleType <= kHighestCountedMultisample)
        std::snprintf(multisamplePart, sizeof(multisamplePart), " (%dx Multisample)",
                      static_cast<int>(input.multisampleType));

    std::snprintf(line, static_cast<size_t>(size), "%.02f fps (%dx%d), %s%s%s",
                  input.framesPerSecond, static_cast<int>(input.backBufferWidth),
                  static_cast<int>(input.backBufferHeight), formatPart, depthPart, multisamplePart);
}

void CGraphicsApp::UpdateFrameStats()
{
    float now = QueryTimer(ClockSeconds);
    ++framesSinceStats;
    float elapsed = now - lastStatsTime;
    if (statsWritten && !(elapsed > 1.0f))
        return;
    // Reached only by the first line: one frame after 0.2 s reads 1.00 fps, not 5.00. Later lines
    // use the real span, so 90 frames in 1.5 s give 60.00.
    if (!(elapsed > 1.0f))
        elapsed = 1.0f;

    framesPerSecond = static_cast<float>(framesSinceStats) / elapsed;
    statsWritten = true;
    lastStatsTime = now;
    framesSinceStats = 0;

    StatsLineInput input = {};
    input.framesPerSecond = framesPerSecond;
    input.backBufferWidth = backBufferInfo.Width;
    input.backBufferHeight = backBufferInfo.Height;
    input.backBufferFormat = backBufferInfo.Format;
    input.displayModeFormat = chosenSettings.CurrentMode().Format;
    input.showDepthStencil = enumerator.wantsDepthBuffer;
    input.depthStencilFormat = chosenSettings.CurrentDepthStencil();
    input.multisampleType = chosenSettings.CurrentMultisampleType();
    FormatStatsLine(statsLine, kStatsLineSize, input);
}

HRESULT CGraphicsApp::RenderNextFrame()
{
    // No device: a rebuild waits for it, or the program has closed.
    if (!renderDevice)
        return S_OK;
    if (awaitingReset)
    {
        bool frameGoesOn = false;
        HRESULT recovered = RecoverLostDevice(&frameGoesOn);
        if (!frameGoesOn || !renderDevice)
            return recovered;
    }

    float appTime = QueryTimer(AppSeconds);
    // Each DeltaSeconds query restarts the interval, so it is read once per turn.
    float delta = QueryTimer(DeltaSeconds);
    // The clock has not advanced since the last turn, so an animated scene would not move: nothing
    // is updated, drawn or counted. With animate off the frame is still drawn.
    if (delta == 0.0f && animate)
        return S_OK;

    if (animate || stepOnce)
    {
        sceneTime = appTime;
        frameDelta = delta;
        HRESULT updated = UpdateFrame();
        if (FAILED(updated))
            return updated;
        // Cleared only after a successful update, so a failed one leaves the step requested.
        stepOnce = false;
    }

    // A hook that shows a fatal message has closed the program, device and
    // window, before it returns.
    if (!renderDevice)
        return S_OK;
    HRESULT rendered = RenderFrame();
    if (FAILED(rendered))
        return rendered;
    if (!renderDevice)
        return S_OK;

    UpdateFrameStats();

    if (renderDevice->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
        awaitingReset = true;
    return S_OK;
}
