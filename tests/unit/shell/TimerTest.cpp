// The frame timer against a scripted clock: both clock sources (the
// high-resolution counter and the millisecond fallback) run the same cases,
// so freezing, resuming and deltas are checked without waiting.
#include <gtest/gtest.h>

#include "shell/Timer.h"

namespace
{
constexpr LONGLONG kTicksPerSecond = 10000000; // 10 MHz, as Windows reports
// Both clocks start well away from zero: a stop time of 0 means "not frozen".
constexpr LONGLONG kStartTicks = 123 * kTicksPerSecond;
constexpr DWORD kStartMilliseconds = 123000;

LONGLONG clockTicks = 0;
DWORD clockMilliseconds = 0;
bool counterPresent = true;
int counterReads = 0;
int millisecondReads = 0;

BOOL WINAPI FakeFrequency(LARGE_INTEGER* frequency)
{
    frequency->QuadPart = counterPresent ? kTicksPerSecond : 0;
    return counterPresent ? TRUE : FALSE;
}

BOOL WINAPI FakeCounter(LARGE_INTEGER* counter)
{
    ++counterReads;
    counter->QuadPart = clockTicks;
    return TRUE;
}

DWORD WINAPI FakeMilliseconds()
{
    ++millisecondReads;
    return clockMilliseconds;
}

// Moves both clocks; seconds must be a whole number of milliseconds.
void Advance(double seconds)
{
    clockTicks += static_cast<LONGLONG>(seconds * kTicksPerSecond + 0.5);
    clockMilliseconds += static_cast<DWORD>(seconds * 1000.0 + 0.5);
}

void InstallFakeClock(bool withCounter)
{
    clockTicks = kStartTicks;
    clockMilliseconds = kStartMilliseconds;
    counterPresent = withCounter;
    counterReads = 0;
    millisecondReads = 0;
    InstallTimerClock({FakeFrequency, FakeCounter, FakeMilliseconds});
}

// Millisecond readings are converted to float seconds; allow for that.
constexpr float kTolerance = 1e-4f;

class TimerOnEachClock : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override { InstallFakeClock(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Sources, TimerOnEachClock, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? "Counter" : "Milliseconds"; });

TEST_P(TimerOnEachClock, ApplicationTimeStartsAtFirstResume)
{
    Advance(5.0); // time before the first Resume does not count
    QueryTimer(Resume);
    Advance(2.5);
    EXPECT_NEAR(QueryTimer(AppSeconds), 2.5f, kTolerance);
}

TEST_P(TimerOnEachClock, FreezeHoldsApplicationTime)
{
    QueryTimer(Resume);
    Advance(1.0);
    QueryTimer(Freeze);
    Advance(3.0);
    EXPECT_NEAR(QueryTimer(AppSeconds), 1.0f, kTolerance);
    Advance(7.0);
    EXPECT_NEAR(QueryTimer(AppSeconds), 1.0f, kTolerance);
}

TEST_P(TimerOnEachClock, DeltaIsZeroWhileFrozen)
{
    QueryTimer(Resume);
    Advance(1.0);
    QueryTimer(Freeze);
    Advance(0.5);
    EXPECT_EQ(QueryTimer(DeltaSeconds), 0.0f);
    Advance(0.5);
    EXPECT_EQ(QueryTimer(DeltaSeconds), 0.0f);
}

// The clock counts from the timer's first call, not from the system's start.
TEST_P(TimerOnEachClock, ClockSecondsKeepsRunningWhileFrozen)
{
    QueryTimer(Resume);
    QueryTimer(Freeze);
    Advance(4.0);
    EXPECT_NEAR(QueryTimer(ClockSeconds), 4.0f, kTolerance);
}

TEST_P(TimerOnEachClock, ResumeContinuesFromTheFrozenValue)
{
    QueryTimer(Resume);
    Advance(1.0);
    QueryTimer(Freeze);
    Advance(10.0);
    QueryTimer(Resume);
    Advance(0.5);
    EXPECT_NEAR(QueryTimer(AppSeconds), 1.5f, kTolerance);
}

TEST_P(TimerOnEachClock, DeltaMeasuresSincePreviousDelta)
{
    QueryTimer(Resume);
    Advance(0.25);
    EXPECT_NEAR(QueryTimer(DeltaSeconds), 0.25f, kTolerance);
    Advance(0.5);
    EXPECT_NEAR(QueryTimer(DeltaSeconds), 0.5f, kTolerance);
    EXPECT_EQ(QueryTimer(DeltaSeconds), 0.0f);
}

TEST_P(TimerOnEachClock, DeltaAfterResumeLeavesOutThePause)
{
    QueryTimer(Resume);
    Advance(1.0);
    QueryTimer(DeltaSeconds);
    QueryTimer(Freeze);
    Advance(30.0);
    QueryTimer(Resume);
    Advance(0.125);
    EXPECT_NEAR(QueryTimer(DeltaSeconds), 0.125f, kTolerance);
}

TEST_P(TimerOnEachClock, SecondFreezeKeepsTheFirstStopTime)
{
    QueryTimer(Resume);
    Advance(1.0);
    QueryTimer(Freeze);
    Advance(2.0);
    QueryTimer(Freeze);
    Advance(2.0);
    QueryTimer(Resume);
    EXPECT_NEAR(QueryTimer(AppSeconds), 1.0f, kTolerance);
}

TEST_P(TimerOnEachClock, ResumeOfARunningTimerChangesNothing)
{
    QueryTimer(Resume);
    Advance(2.0);
    QueryTimer(Resume);
    Advance(1.0);
    EXPECT_NEAR(QueryTimer(AppSeconds), 3.0f, kTolerance);
}

TEST_P(TimerOnEachClock, RebaseRestartsApplicationTimeAtZero)
{
    QueryTimer(Resume);
    Advance(5.0);
    EXPECT_EQ(QueryTimer(Rebase), 0.0f);
    EXPECT_NEAR(QueryTimer(AppSeconds), 0.0f, kTolerance);
    Advance(0.75);
    EXPECT_NEAR(QueryTimer(AppSeconds), 0.75f, kTolerance);
    EXPECT_NEAR(QueryTimer(DeltaSeconds), 0.75f, kTolerance);
}

TEST_P(TimerOnEachClock, RebaseOfAFrozenTimerLetsItRun)
{
    QueryTimer(Resume);
    Advance(5.0);
    QueryTimer(Freeze);
    QueryTimer(Rebase);
    Advance(0.5);
    const float first = QueryTimer(AppSeconds);
    Advance(0.5);
    EXPECT_NEAR(QueryTimer(AppSeconds) - first, 0.5f, kTolerance);
}

TEST_P(TimerOnEachClock, StepTenthMovesFrozenTimeForward)
{
    QueryTimer(Resume);
    Advance(1.0);
    QueryTimer(Freeze);
    QueryTimer(StepTenth);
    EXPECT_NEAR(QueryTimer(AppSeconds), 1.1f, kTolerance);
    QueryTimer(StepTenth);
    EXPECT_NEAR(QueryTimer(AppSeconds), 1.2f, kTolerance);
}

TEST_P(TimerOnEachClock, CommandsWithoutAReadingReturnZero)
{
    for (TimerCommand command : {Rebase, Resume, Freeze, StepTenth})
        EXPECT_EQ(QueryTimer(command), 0.0f) << "command " << command;
}

TEST_P(TimerOnEachClock, UnknownCommandReturnsMinusOne)
{
    QueryTimer(Resume);
    EXPECT_EQ(QueryTimer(static_cast<TimerCommand>(7)), -1.0f);
    EXPECT_EQ(QueryTimer(static_cast<TimerCommand>(-1)), -1.0f);
}

// After 30 days of uptime a float of seconds since boot resolves 0.25 s; the
// timer's results must still resolve a 60 Hz frame to well under a
// millisecond, on either clock.
TEST_P(TimerOnEachClock, ThirtyDaysOfUptimeKeepFrameResolution)
{
    constexpr double kThirtyDays = 30.0 * 24 * 60 * 60;
    clockTicks = static_cast<LONGLONG>(kThirtyDays) * kTicksPerSecond;
    clockMilliseconds = static_cast<DWORD>(kThirtyDays * 1000.0);
    InstallTimerClock({FakeFrequency, FakeCounter, FakeMilliseconds});

    QueryTimer(Resume);
    const float clockAtStart = QueryTimer(ClockSeconds);
    float previousClock = clockAtStart;
    for (int frame = 1; frame <= 120; ++frame)
    {
        // 1/60 s on the counter, 17 ms on the millisecond clock.
        clockTicks += kTicksPerSecond / 60;
        clockMilliseconds += 17;
        const double step = GetParam() ? 1.0 / 60.0 : 0.017;
        SCOPED_TRACE(frame);
        EXPECT_NEAR(QueryTimer(DeltaSeconds), step, 1e-6);
        EXPECT_NEAR(QueryTimer(AppSeconds), frame * step, 1e-5);
        const float clock = QueryTimer(ClockSeconds);
        EXPECT_NEAR(clock - previousClock, step, 1e-5);
        previousClock = clock;
    }
    EXPECT_NEAR(previousClock - clockAtStart, GetParam() ? 2.0 : 2.04, 1e-4);
}

TEST(TimerClockSource, MillisecondClockGoesOnAcrossItsWrap)
{
    InstallFakeClock(false);
    clockMilliseconds = 0xFFFFFFFFu - 499; // half a second before the wrap
    InstallTimerClock({FakeFrequency, FakeCounter, FakeMilliseconds});
    QueryTimer(Resume);
    QueryTimer(DeltaSeconds);

    clockMilliseconds += 1000; // wraps past zero
    EXPECT_NEAR(QueryTimer(DeltaSeconds), 1.0f, kTolerance);
    EXPECT_NEAR(QueryTimer(AppSeconds), 1.0f, kTolerance);
    EXPECT_NEAR(QueryTimer(ClockSeconds), 1.0f, kTolerance);
}

TEST(TimerClockSource, UsesTheCounterWhenTheSystemHasOne)
{
    InstallFakeClock(true);
    QueryTimer(Resume);
    QueryTimer(AppSeconds);
    EXPECT_GT(counterReads, 0);
    EXPECT_EQ(millisecondReads, 0);
}

TEST(TimerClockSource, FallsBackToMillisecondsWithoutACounter)
{
    InstallFakeClock(false);
    QueryTimer(Resume);
    clockMilliseconds += 1; // the counter does not move: only the fallback sees time pass
    EXPECT_NEAR(QueryTimer(DeltaSeconds), 0.001f, 1e-6f);
    EXPECT_EQ(counterReads, 0);
    EXPECT_GT(millisecondReads, 0);
}

TEST(TimerClockSource, CounterGivesSubMillisecondDeltas)
{
    InstallFakeClock(true);
    QueryTimer(Resume);
    clockTicks += kTicksPerSecond / 10000; // 0.1 ms
    EXPECT_NEAR(QueryTimer(DeltaSeconds), 0.0001f, 1e-7f);
}
TEST_P(TimerOnEachClock, FixedStepIgnoresTheClockAndTheFreeze)
{
    QueryTimer(Resume);
    Advance(3.0);
    SetFixedTimeStep(0.25f);
    EXPECT_EQ(QueryTimer(AppSeconds), 0.0f);
    Advance(7.0); // the clock does not count
    EXPECT_EQ(QueryTimer(DeltaSeconds), 0.25f);
    EXPECT_EQ(QueryTimer(AppSeconds), 0.25f);
    QueryTimer(Freeze); // nor does a pause
    EXPECT_EQ(QueryTimer(DeltaSeconds), 0.25f);
    EXPECT_EQ(QueryTimer(DeltaSeconds), 0.25f);
    EXPECT_EQ(QueryTimer(AppSeconds), 0.75f);
    QueryTimer(Resume);
    EXPECT_NEAR(QueryTimer(ClockSeconds), 10.0f, kTolerance);

    // Back on the clock, application time is the clock's again.
    SetFixedTimeStep(0.0f);
    Advance(1.0);
    EXPECT_NEAR(QueryTimer(DeltaSeconds), 1.0f, kTolerance);
}

} // namespace
