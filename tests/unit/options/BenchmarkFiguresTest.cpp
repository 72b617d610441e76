// The benchmark's figures from frame times worked out by hand.
#include "options/BenchmarkFigures.h"

#include <gtest/gtest.h>

namespace
{
TEST(BenchmarkFigures, NoFramesGiveZeros)
{
    const BenchmarkFigures figures = FiguresOfFrameTimes({});
    EXPECT_EQ(figures.frames, 0u);
    EXPECT_EQ(figures.durationMs, 0.0);
    EXPECT_EQ(figures.framesPerSecond, 0.0);
    EXPECT_EQ(figures.percentile99Ms, 0.0);
}

TEST(BenchmarkFigures, OddCountTakesTheMiddleTime)
{
    const BenchmarkFigures figures = FiguresOfFrameTimes({4.0f, 1.0f, 10.0f, 2.0f, 3.0f});
    EXPECT_EQ(figures.frames, 5u);
    EXPECT_DOUBLE_EQ(figures.durationMs, 20.0);
    EXPECT_DOUBLE_EQ(figures.framesPerSecond, 250.0);
    EXPECT_DOUBLE_EQ(figures.minimumMs, 1.0);
    EXPECT_DOUBLE_EQ(figures.medianMs, 3.0);
    EXPECT_DOUBLE_EQ(figures.percentile99Ms, 10.0);
    EXPECT_DOUBLE_EQ(figures.maximumMs, 10.0);
}

TEST(BenchmarkFigures, EvenCountTakesTheMeanOfTheMiddleTwo)
{
    const BenchmarkFigures figures = FiguresOfFrameTimes({2.0f, 8.0f, 4.0f, 6.0f});
    EXPECT_DOUBLE_EQ(figures.medianMs, 5.0);
    EXPECT_DOUBLE_EQ(figures.framesPerSecond, 200.0);
}

TEST(BenchmarkFigures, PercentileIsTheNearestRank)
{
    // 200 frames: 197 of 1 ms, then 5, 6 and 7 ms. Rank ceil(0.99 * 200) =
    // 198 is the 5 ms frame; the two slower ones are the 1 % above it.
    std::vector<float> times(197, 1.0f);
    times.push_back(7.0f);
    times.push_back(5.0f);
    times.push_back(6.0f);
    const BenchmarkFigures figures = FiguresOfFrameTimes(times);
    EXPECT_DOUBLE_EQ(figures.percentile99Ms, 5.0);
    EXPECT_DOUBLE_EQ(figures.maximumMs, 7.0);
    EXPECT_DOUBLE_EQ(figures.medianMs, 1.0);

    // 100 frames: rank 99, the second slowest.
    std::vector<float> hundred(98, 2.0f);
    hundred.push_back(9.0f);
    hundred.push_back(3.0f);
    EXPECT_DOUBLE_EQ(FiguresOfFrameTimes(hundred).percentile99Ms, 3.0);

    // One frame is every figure.
    EXPECT_DOUBLE_EQ(FiguresOfFrameTimes({4.5f}).percentile99Ms, 4.5);
}
} // namespace
