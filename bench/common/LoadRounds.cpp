/*
 * Times two loaders and a check over several rounds, reduces each series to its median and writes
 * the result as one line. TimeLoadRounds fills the medians, EmitLoadRounds formats them, and
 * EmitBenchLine sends the line out.
 */
#include "bench/common/LoadRounds.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper middle
// value: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
} // namespace

bool TimeLoadRounds(int rounds, const TimedPass& platform, const TimedPass& checked,
                    const TimedPass& check, LoadRounds& medians)
{
    std::vector<double> platformMs, checkedMs, ratios, added, checkMs;
    double ms = 0.0;
    // A round of each first: the files in the cache, the loaders warm.
    bool ok = platform(ms) && checked(ms);
    for (int round = 0; ok && round < rounds; ++round)
    {
        double a = 0.0, b = 0.0, c = 0.0;
        // Odd rounds run the checked loader first, so neither side always gains from going second.
        ok = (round % 2 ? checked(b) && platform(a) : platform(a) && checked(b)) && check(c);
        platformMs.push_back(a);
        checkedMs.push_back(b);
        ratios.push_back(b / a);
        added.push_back(b - a);
        checkMs.push_back(c);
    }
    medians.platform = Median(platformMs);
    medians.checked = Median(checkedMs);
    medians.ratio = Median(ratios);
    medians.added = Median(added);
    medians.check = Median(checkMs);
    return ok;
}

void EmitLoadRounds(const char* name, const LoadRounds& medians)
{
    char line[256];
    std::snprintf(line, sizeof line,
                  "%s platform=%.2f checked=%.2f ratio=%.3f added=%.2f check=%.2f\n", name,
                  medians.platform, medians.checked, medians.ratio, medians.added, medians.check);
    EmitBenchLine(line);
}

void EmitBenchLine(const char* line)
{
    std::fputs(line, stdout);
    // Without a path in the variable the line goes to stdout only.
    const char* resultsPath = std::getenv("PARALLAX_BENCH_RESULTS");
    if (FILE* results = resultsPath && resultsPath[0] ? std::fopen(resultsPath, "a") : nullptr)
    {
        std::fputs(line, results);
        std::fclose(results);
    }
}
