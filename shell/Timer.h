// The process-wide frame timer, in float seconds.
//
// Application time starts at the first Resume, stops at Freeze and goes on at
// the next Resume without counting the frozen interval. The high-resolution
// counter is used when the system has one, the millisecond clock otherwise.
// Readings are kept in 64-bit ticks or double seconds; only the results are
// floats, and the clock's reading counts from the first call (the clock source
// is chosen then), so its resolution does not depend on the system's uptime.
#pragma once

#include <windows.h>

enum TimerCommand
{
    Rebase = 0,       // application time restarts at 0 and runs
    Resume = 1,       // a frozen timer runs again
    Freeze = 2,       // application time stops
    StepTenth = 3,    // the stop time moves 0.1 second forward
    ClockSeconds = 4, // the clock's reading since the first call, never frozen
    AppSeconds = 5,   // application time
    DeltaSeconds = 6, // seconds since the previous DeltaSeconds
};

float QueryTimer(TimerCommand command);

// Fixed-step mode, for runs that must draw the same frames every time: from
// now on application time starts at 0 and every DeltaSeconds returns the step
// and moves application time on by it, frozen or not; ClockSeconds still
// reads the clock. A step of 0 or less returns to the clock.
void SetFixedTimeStep(float seconds);

// Where the timer reads the time. Tests install their own clock; installing a
// clock also returns the timer to its state at process start.
struct TimerClock
{
    BOOL(WINAPI* queryFrequency)(LARGE_INTEGER* frequency);
    BOOL(WINAPI* queryCounter)(LARGE_INTEGER* counter);
    DWORD(WINAPI* milliseconds)();
};
void InstallTimerClock(const TimerClock& clock);
