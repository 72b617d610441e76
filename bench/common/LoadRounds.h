// What a check in front of the platform's loader adds: the same files loaded
// by the platform's loader and by the checked road, in alternating rounds
// after one warm round of each, and the check alone, each round timed; the
// medians over the rounds, in milliseconds, make one line
//   <name> platform=<ms> checked=<ms> ratio=<checked/platform> added=<ms> check=<ms>
// written to stdout and appended to $PARALLAX_BENCH_RESULTS.
#pragma once

#include <functional>

// One timed pass over all files: false when a load or a check fails.
using TimedPass = std::function<bool(double& milliseconds)>;

struct LoadRounds
{
    double platform = 0.0;
    double checked = 0.0;
    double ratio = 0.0;
    double added = 0.0;
    double check = 0.0;
};

bool TimeLoadRounds(int rounds, const TimedPass& platform, const TimedPass& checked,
                    const TimedPass& check, LoadRounds& medians);

// The line above, for the named benchmark.
void EmitLoadRounds(const char* name, const LoadRounds& medians);

// A line to stdout and to the results file.
void EmitBenchLine(const char* line);
