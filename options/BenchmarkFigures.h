// The figures of a benchmark's frame times. Plain C++.
#pragma once

#include <vector>

struct BenchmarkFigures
{
    unsigned long frames = 0;
    double durationMs = 0.0;
    double framesPerSecond = 0.0;
    double minimumMs = 0.0;
    double medianMs = 0.0;
    double percentile99Ms = 0.0;
    double maximumMs = 0.0;
};

// The duration is the sum of the frame times. The median of an even count is
// the mean of the middle two; the 99th percentile is the nearest rank (the
// smallest time that at least 99 % of the frames do not exceed). No frames:
// every figure 0.
BenchmarkFigures FiguresOfFrameTimes(const std::vector<float>& frameMs);
