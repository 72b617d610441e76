/*
 * Answers timer commands from one shared state, reading either the performance counter or the
 * millisecond clock. QueryTimer picks the source on its first call, serves application time and
 * deltas itself in fixed-step mode, and hands the rest to the function for that source. Both
 * functions run the same scheme: application time is the current or frozen reading minus a base,
 * and Resume moves the base past the frozen interval. The state has no locking, so calls must not
 * overlap between threads.
 */
#include "shell/Timer.h"

#include <mmsystem.h>

namespace
{
// The single-precision value of 0.1, as the millisecond clock steps by it.
constexpr double kTenthInSeconds = static_cast<double>(0.1f);

// Every reading is kept whole, in counter ticks or in double seconds; only
// the differences handed out are narrowed to float. The clock's own reading
// counts from the moment the clock source was chosen, not from boot: after
// days of uptime a float of seconds since boot resolves only quarter seconds.
struct TimerState
{
    bool initialised = false;
    bool counterAvailable = false;
    LONGLONG ticksPerSecond = 0;
    LONGLONG originTicks = 0;
    double originSeconds = 0.0;
    // The millisecond clock wraps after 49.7 days; its readings are extended
    // to 64 bits by counting the wraps.
    DWORD lastMilliseconds = 0;
    ULONGLONG millisecondWraps = 0;
    // Zero doubles as "no stop reading held": QueryCounterTimer then reads the counter instead.
    LONGLONG stopTicks = 0;
    LONGLONG lastDeltaTicks = 0;
    LONGLONG baseTicks = 0;
    double stopSeconds = 0.0;
    double lastDeltaSeconds = 0.0;
    double baseSeconds = 0.0;
    // Starting stopped with zero readings makes the first Resume set the base to the current
    // reading, so application time begins at 0.
    BOOL stopped = TRUE;
    // Fixed-step mode: application time is the count of deltas taken times
    // the step, whatever the clock says.
    double fixedStep = 0.0;
    ULONGLONG fixedSteps = 0;
};

TimerClock clock = {QueryPerformanceFrequency, QueryPerformanceCounter, timeGetTime};
TimerState state;

float QueryCounterTimer(TimerCommand command)
{
    LARGE_INTEGER now = {};
    // Resume needs the live counter even when frozen, to measure how long the freeze lasted.
    if (state.stopTicks != 0 && command != Resume && command != ClockSeconds)
        now.QuadPart = state.stopTicks;
    else
        clock.queryCounter(&now);
    const double ticksPerSecond = static_cast<double>(state.ticksPerSecond);

    switch (command)
    {
    case DeltaSeconds:
    {
        // Subtracting whole ticks before converting keeps the small difference exact however large
        // the counter is.
        double delta = static_cast<double>(now.QuadPart - state.lastDeltaTicks) / ticksPerSecond;
        state.lastDeltaTicks = now.QuadPart;
        return static_cast<float>(delta);
    }
    case AppSeconds:
        return static_cast<float>(static_cast<double>(now.QuadPart - state.baseTicks) /
                                  ticksPerSecond);
    case Rebase:
        state.baseTicks = now.QuadPart;
        state.lastDeltaTicks = now.QuadPart;
        state.stopTicks = 0;
        state.stopped = FALSE;
        return 0.0f;
    case Resume:
        // With base 100, stop 400 and a Resume at 1000, the base becomes 700 and application time
        // is still 300 ticks. A Resume while running leaves the base alone.
        if (state.stopped)
            state.baseTicks += now.QuadPart - state.stopTicks;
        state.stopTicks = 0;
        // Without this the first delta after a freeze would contain the frozen interval.
        state.lastDeltaTicks = now.QuadPart;
        state.stopped = FALSE;
        return 0.0f;
    case Freeze:
        if (!state.stopped)
        {
            state.stopTicks = now.QuadPart;
            // Deltas asked for while frozen are then 0, because the stop reading is also the last
            // one.
            state.lastDeltaTicks = now.QuadPart;
            state.stopped = TRUE;
        }
        return 0.0f;
    case StepTenth:
        // At 10,000,000 ticks per second this adds 1,000,000. The last delta reading stays put, so
        // a frozen timer's next DeltaSeconds returns the tenth.
        state.stopTicks += state.ticksPerSecond / 10;
        return 0.0f;
    case ClockSeconds:
        return static_cast<float>(static_cast<double>(now.QuadPart - state.originTicks) /
                                  ticksPerSecond);
    }
    return -1.0f;
}

double ReadMillisecondClock()
{
    const DWORD milliseconds = clock.milliseconds();
    // A lower reading counts as one wrap, so the clock must be read at least once per wrap period.
    // After 4294967290, a reading of 5 extends to 4294967301, 11 ms later.
    if (milliseconds < state.lastMilliseconds)
        ++state.millisecondWraps;
    state.lastMilliseconds = milliseconds;
    const ULONGLONG extended = (state.millisecondWraps << 32) | milliseconds;
    return static_cast<double>(extended) * 0.001;
}

float QueryMillisecondTimer(TimerCommand command)
{
    double now;
    if (state.stopSeconds != 0.0 && command != Resume && command != ClockSeconds)
        now = state.stopSeconds;
    else
        now = ReadMillisecondClock();

    switch (command)
    {
    case DeltaSeconds:
    {
        double delta = now - state.lastDeltaSeconds;
        state.lastDeltaSeconds = now;
        return static_cast<float>(delta);
    }
    case AppSeconds:
        return static_cast<float>(now - state.baseSeconds);
    case Rebase:
        state.baseSeconds = now;
        state.lastDeltaSeconds = now;
        state.stopSeconds = 0.0;
        state.stopped = FALSE;
        return 0.0f;
    case Resume:
        if (state.stopped)
            state.baseSeconds += now - state.stopSeconds;
        state.stopSeconds = 0.0;
        state.lastDeltaSeconds = now;
        state.stopped = FALSE;
        return 0.0f;
    case Freeze:
        if (!state.stopped)
        {
            state.stopSeconds = now;
            state.lastDeltaSeconds = now;
            state.stopped = TRUE;
        }
        return 0.0f;
    case StepTenth:
        state.stopSeconds += kTenthInSeconds;
        return 0.0f;
    case ClockSeconds:
        return static_cast<float>(now - state.originSeconds);
    }
    return -1.0f;
}
} // namespace

float QueryTimer(TimerCommand command)
{
    if (!state.initialised)
    {
        state.initialised = true;
        LARGE_INTEGER frequency = {};
        // The frequency is later a divisor, so a counter reporting 0 is passed over for the
        // millisecond clock.
        if (clock.queryFrequency(&frequency) && frequency.QuadPart != 0)
        {
            state.counterAvailable = true;
            state.ticksPerSecond = frequency.QuadPart;
            LARGE_INTEGER origin = {};
            clock.queryCounter(&origin);
            state.originTicks = origin.QuadPart;
        }
        else
        {
            state.lastMilliseconds = clock.milliseconds();
            state.originSeconds = static_cast<double>(state.lastMilliseconds) * 0.001;
        }
    }
    if (state.fixedStep > 0.0 && (command == AppSeconds || command == DeltaSeconds))
    {
        // Multiplying the count avoids the rounding a running sum would gather: three deltas of
        // 0.25 give 0.75.
        if (command == AppSeconds)
            return static_cast<float>(static_cast<double>(state.fixedSteps) * state.fixedStep);
        ++state.fixedSteps;
        return static_cast<float>(state.fixedStep);
    }
    return state.counterAvailable ? QueryCounterTimer(command) : QueryMillisecondTimer(command);
}

void SetFixedTimeStep(float seconds)
{
    // Zero marks the mode as off. The clock's base and stop readings are untouched.
    state.fixedStep = seconds > 0.0f ? static_cast<double>(seconds) : 0.0;
    state.fixedSteps = 0;
}

void InstallTimerClock(const TimerClock& newClock)
{
    clock = newClock;
    // Readings of the old clock mean nothing on the new one; clearing them also makes the next
    // QueryTimer choose the source again and ends fixed-step mode.
    state = TimerState();
}
