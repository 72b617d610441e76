/*
 * Turns drags, wheel turns and tuning characters into changes of the camera and relief values,
 * writes the help text that shows those values, and tells whether a dialog is up. The functions
 * keep no state: CParallaxApp owns the angles, the eye distance and the tuning and passes them in.
 * It asks DialogStandsOnThread before it takes such input, and sends the tuning to the effect only
 * when ApplyTuningKey returns true. FormatHelpText reads the same tuning, so the overlay follows
 * each key press.
 */
#include "demo/ViewerControls.h"

#include <cstdio>
#include <cstring>

namespace
{
const char kDialogClass[] = "#32770";

BOOL CALLBACK NoteDialog(HWND window, LPARAM found)
{
    // GetClassNameA cuts longer names to 15 characters, which still cannot equal the six of the
    // dialog class.
    char name[16] = "";
    if (IsWindowVisible(window) && GetClassNameA(window, name, sizeof name) &&
        std::strcmp(name, kDialogClass) == 0)
    {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}
} // namespace

void TurnByDrag(int dx, int dy, float* yaw, float* pitch)
{
    // The scene follows the pointer: Left raises the yaw, Up the pitch.
    *yaw -= static_cast<float>(dx) * kDragTurnRate;
    *pitch -= static_cast<float>(dy) * kDragTurnRate;
}

float ZoomByWheel(int wheelDelta)
{
    // The cast comes before the division so that parts of a notch count: 120 gives -0.5 and 30
    // gives -0.125, where integer division would give 0.
    return -static_cast<float>(wheelDelta) / WHEEL_DELTA * kWheelZoomStep;
}

bool ApplyTuningKey(char key, PassInUse pass, ReliefTuning* tuning)
{
    switch (key)
    {
    case '[':
        if (tuning->heightScale <= 0.0f)
            return false;
        tuning->heightScale -= kHeightScaleStep;
        // Steps of a power of two add up exactly; this only guards a start
        // value off the grid.
        if (tuning->heightScale < 0.0f)
            tuning->heightScale = 0.0f;
        return true;
    case ']':
        if (tuning->heightScale >= kMaxHeightScale)
            return false;
        tuning->heightScale += kHeightScaleStep;
        if (tuning->heightScale > kMaxHeightScale)
            tuning->heightScale = kMaxHeightScale;
        return true;
    case '-':
        if (pass != PassInUse::Occlusion || tuning->searchSteps <= kMinSearchSteps)
            return false;
        // The clamp below catches a value off the grid, such as one read from the effect: 6 goes
        // to 2 and is raised to 4.
        tuning->searchSteps -= kSearchStepsStep;
        if (tuning->searchSteps < kMinSearchSteps)
            tuning->searchSteps = kMinSearchSteps;
        return true;
    case '=':
    case '+':
        if (pass != PassInUse::Occlusion || tuning->searchSteps >= kMaxSearchSteps)
            return false;
        tuning->searchSteps += kSearchStepsStep;
        if (tuning->searchSteps > kMaxSearchSteps)
            tuning->searchSteps = kMaxSearchSteps;
        return true;
    default:
        return false;
    }
}

HRESULT FormatHelpText(PassInUse pass, const ReliefTuning& tuning, char* text, int textSize)
{
    if (!text || textSize < 1)
        return E_INVALIDARG;
    char scale[64];
    char steps[96];
    switch (pass)
    {
    case PassInUse::Bump:
        std::snprintf(scale, sizeof scale, "%.4f (bump mapping does not read it)",
                      tuning.heightScale);
        std::snprintf(steps, sizeof steps, "none (bump mapping follows no ray)");
        break;
    case PassInUse::Occlusion:
        std::snprintf(scale, sizeof scale, "%.4f", tuning.heightScale);
        std::snprintf(steps, sizeof steps, "%d grazing, %d head-on (%d to %d)", tuning.searchSteps,
                      tuning.searchSteps / 4, kMinSearchSteps, kMaxSearchSteps);
        break;
    // An unlisted value reads like Parallax, so both strings are filled in every case before the
    // final snprintf.
    case PassInUse::Parallax:
    default:
        std::snprintf(scale, sizeof scale, "%.4f", tuning.heightScale);
        std::snprintf(steps, sizeof steps, "%d, fixed by the ps_2_0 instruction budget",
                      kParallaxSamples);
        break;
    }
    std::snprintf(text, static_cast<size_t>(textSize),
                  "F1: hide this help\n"
                  "Space: parallax / bump mapping\n"
                  "O: occlusion mapping on / off (ps_3_0)\n"
                  "arrows, drag with the left button: turn\n"
                  "Z / X, the wheel: eye away / towards\n"
                  "[ ]: height scale %s\n"
                  "- =: steps %s\n"
                  "F12: screenshot    F2: Direct3D settings\n"
                  "Alt+Enter: window / fullscreen    Esc: quit",
                  scale, steps);
    return S_OK;
}

bool DialogStandsOnThread()
{
    bool found = false;
    // EnumThreadWindows calls back before it returns, so the pointer to the local stays valid. Its
    // own result is not the answer, as NoteDialog stops the walk by returning FALSE; found is.
    EnumThreadWindows(GetCurrentThreadId(), NoteDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}
