/*
 * Sorts a copy of the frame times once, so that extremes, median and percentile are read by index.
 */
#include "options/BenchmarkFigures.h"

#include <algorithm>

BenchmarkFigures FiguresOfFrameTimes(const std::vector<float>& frameMs)
{
    BenchmarkFigures figures;
    if (frameMs.empty())
        return figures;
    std::vector<float> sorted(frameMs);
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    double sum = 0.0;
    for (float ms : sorted)
        sum += ms;
    figures.frames = static_cast<unsigned long>(n);
    figures.durationMs = sum;
    figures.framesPerSecond = sum > 0.0 ? static_cast<double>(n) * 1000.0 / sum : 0.0;
    figures.minimumMs = sorted.front();
    figures.maximumMs = sorted.back();
    figures.medianMs =
        n % 2 ? sorted[n / 2] : (static_cast<double>(sorted[n / 2 - 1]) + sorted[n / 2]) / 2.0;
    // Nearest rank: ceil(0.99 n), counted from 1, in whole numbers.
    const std::size_t rank = (99 * n + 99) / 100;
    // For n = 100 the rank is 9999 / 100 = 99, index 98; for n = 1 it is 198 / 100 = 1, index 0.
    figures.percentile99Ms = sorted[rank - 1];
    return figures;
}
