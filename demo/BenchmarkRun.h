// The benchmark run (-b): the scene on a fixed camera path at a fixed time
// step, so that two runs draw the same frames; a warm-up of wall-clock
// seconds, then the measured part (seconds or a number of frames), each
// frame's time taken from the start of one frame to the start of the next;
// at the end the results as CSV and a one-line summary, and the program
// closes itself. The run's clock and statistics are kept here; the
// application object feeds it frame by frame (demo/BenchmarkRun.cpp).
#pragma once

#include <windows.h>

#include <vector>

#include "options/BenchmarkFigures.h"
#include "options/CommandLine.h"

// The scene's time step in a benchmark run, seconds.
constexpr float kBenchmarkTimeStep = 1.0f / 60.0f;

class CBenchmarkRun
{
public:
    void Start(const StartOptions& options);
    bool Active() const { return active; }
    bool Finished() const { return finished; }
    const StartOptions& Options() const { return options; }

    // At the start of every frame: counts it, takes the previous frame's
    // time while measuring. Returns true once, at the frame where the run is
    // complete (measured part over, picture taken).
    bool BeginFrame();
    unsigned long FrameNumber() const { return frameNumber; }
    bool PictureDue() const;
    // The picture of this frame is saved; the time it took is not the frame's.
    void NotePictureTaken(LONGLONG ticksSpent);

    // The camera on its path at scene time t.
    static void PlaceCamera(float t, float* pitch, float* yaw, float* eyeDistance);

    const std::vector<float>& FrameTimes() const { return frameMs; }

private:
    LONGLONG Now() const;

    StartOptions options;
    bool active = false;
    LONGLONG ticksPerSecond = 1;
    // Counter readings: the first frame's start, the measured part's, the
    // previous frame's, and the time of this frame that is not its own.
    struct Readings
    {
        LONGLONG firstFrameStart, measureStart, previousFrameStart, excluded;
    } ticks = {};
    unsigned long frameNumber = 0;
    std::vector<float> frameMs;
    // The phases: warm-up, measuring, measured part over, finished.
    bool measuring = false;
    bool measuredPartOver = false;
    bool finished = false;
    bool pictureTaken = false;
};
