// The viewer's controls beside the scene's keys: the camera turned by a drag
// with the left button and moved by the wheel (the state and the lack of
// limits of the arrows and of Z and X), the relief's parameters tuned with
// [ ] and - =, and the help overlay that F1 shows with their values.
#pragma once

#include <windows.h>

// A drag of one pixel turns the camera by this many radians; dragging left
// or up turns the scene as Left or Up does.
constexpr float kDragTurnRate = 0.01f;
// One notch of the wheel (WHEEL_DELTA) moves the eye this many scene units;
// turning it away from the user moves the eye towards the teapot, as X does.
constexpr float kWheelZoomStep = 0.5f;

// The turn of a drag by (dx, dy) pixels, added to yaw and pitch.
void TurnByDrag(int dx, int dy, float* yaw, float* pitch);
// The change of the eye distance for a wheel delta (multiples of WHEEL_DELTA
// or parts of one).
float ZoomByWheel(int wheelDelta);

// Which pass draws the teapot: one of TShader's two or the occlusion pass.
enum class PassInUse
{
    Parallax,
    Bump,
    Occlusion,
};

// The effect's relief parameters as the user tuned them: "fParallaxScale",
// the depth of the relief (read by the parallax and occlusion passes), and
// "fSearchSteps", the occlusion pass's steps at a grazing view (a quarter of
// them head-on). The parallax pass's five samples are fixed: ps_2_0's 64
// instruction slots hold no more.
struct ReliefTuning
{
    float heightScale;
    int searchSteps;
};
constexpr ReliefTuning kDefaultReliefTuning = {0.015625f, 32};
constexpr float kHeightScaleStep = 0.001953125f; // 1/512 of the texture
constexpr float kMaxHeightScale = 0.0625f;       // a sixteenth of the texture
constexpr int kSearchStepsStep = 4;
constexpr int kMinSearchSteps = 4;
// The bound of the occlusion pass's loop (kStepLimit of media/hlsl/numbers.fxh).
constexpr int kMaxSearchSteps = 64;
constexpr int kParallaxSamples = 5;

// The tuning after one press of a tuning key ('[' ']' '-' '='; '+' as '=')
// with the given pass in use; false, with the tuning unchanged, for any other
// character, a value at its end of the range, or steps outside the occlusion
// pass.
bool ApplyTuningKey(char key, PassInUse pass, ReliefTuning* tuning);

// The help overlay: the keys, the mouse, and the tuning of the pass in use,
// lines separated by newlines; cut to the buffer. E_INVALIDARG for a bad buffer.
HRESULT FormatHelpText(PassInUse pass, const ReliefTuning& tuning, char* text, int textSize);

// A dialog or message box of this thread stands (class "#32770", visible).
bool DialogStandsOnThread();
