// The benchmark run's clock and its end: the CSV file, the summary line and
// the close of the program. The application object calls StepBenchmarkFrame
// at the start of every frame and SaveBenchmarkPicture after drawing it.
#include "demo/BenchmarkRun.h"

#include <cmath>
#include <cstdio>

#include "demo/ConsoleOutput.h"
#include "demo/ParallaxApp.h"
#include "demo/SceneView.h"
#include "demo/Screenshot.h"
#include "util/FormatNames.h"

namespace
{
// The camera's path: a slow turn about the teapot, rising and falling, coming
// nearer and going away, all within the views a user reaches with the keys.
struct CameraPath
{
    float turnRate;      // radians a second
    float pitchSwing;    // radians either way
    float pitchRate;     // radians of the swing's phase a second
    float distanceSwing; // scene units either way
    float distanceRate;
};
// At these rates a full turn takes about 21 seconds (2 pi / 0.3), a pitch swing about 9 and a
// distance swing about 16.
constexpr CameraPath kCameraPath = {0.3f, 0.2f, 0.7f, 0.8f, 0.4f};
// Room for the frames of a run at a high rate without growing while measuring.
constexpr double kFramesReservedPerSecond = 2000.0;
// These 4,194,304 entries cap only the reservation; a longer run still records its frames, but the
// vector then reallocates while measuring.
constexpr std::size_t kMostFramesReserved = 1u << 22;

// The device's type as the overlay's device line names it: its first word.
void CopyDeviceType(const char* deviceLabel, char* type, std::size_t size)
{
    // Stopping at n + 1 < size keeps room for the terminator: 16 bytes take at most 15 characters.
    std::size_t n = 0;
    while (deviceLabel[n] && deviceLabel[n] != ' ' && n + 1 < size)
    {
        type[n] = deviceLabel[n];
        ++n;
    }
    type[n] = '\0';
}

// A text field of the CSV: quoted, with its quotes doubled.
void WriteCsvText(FILE* file, const char* text)
{
    std::fputc('"', file);
    for (const char* c = text; *c; ++c)
    {
        // The extra quote goes out before the original, so a"b becomes "a""b".
        if (*c == '"')
            std::fputc('"', file);
        std::fputc(*c, file);
    }
    std::fputc('"', file);
}
} // namespace

void CBenchmarkRun::Start(const StartOptions& startOptions)
{
    options = startOptions;
    active = options.benchmark;
    if (!active)
        return;
    LARGE_INTEGER frequency = {};
    QueryPerformanceFrequency(&frequency);
    ticksPerSecond = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
    // A frame limit takes precedence over the duration: limit 500 reserves 501 entries, 10 seconds
    // without a limit 20,001.
    const double expected = options.frameLimit ? static_cast<double>(options.frameLimit)
                                               : options.runSeconds * kFramesReservedPerSecond;
    frameMs.reserve(expected < static_cast<double>(kMostFramesReserved)
                        ? static_cast<std::size_t>(expected) + 1
                        : kMostFramesReserved);
}

LONGLONG CBenchmarkRun::Now() const
{
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Closes the previous frame's timing and moves the run from warm-up to measuring to finished. It
// returns true once, at the start of the frame that finds the run complete; later calls record
// nothing.
bool CBenchmarkRun::BeginFrame()
{
    if (!active || finished)
        return false;
    const LONGLONG now = Now();
    ++frameNumber;
    if (frameNumber == 1)
        ticks.firstFrameStart = now;

    if (measuring)
    {
        // The span between two starts is the earlier frame's time, less any picture saving in it:
        // 250,000 ticks with 90,000 excluded at 10 MHz give 16 ms.
        const LONGLONG spent = now - ticks.previousFrameStart - ticks.excluded;
        frameMs.push_back(static_cast<float>(static_cast<double>(spent) * 1000.0 /
                                             static_cast<double>(ticksPerSecond)));
        const double measuredSeconds =
            static_cast<double>(now - ticks.measureStart) / static_cast<double>(ticksPerSecond);
        if (options.frameLimit ? frameMs.size() >= options.frameLimit
                               : measuredSeconds >= options.runSeconds)
        {
            measuring = false;
            measuredPartOver = true;
        }
    }
    else if (!measuredPartOver && static_cast<double>(now - ticks.firstFrameStart) >=
                                      options.warmUpSeconds * static_cast<double>(ticksPerSecond))
    {
        // The frame starting now is the first one measured; its time is pushed by the next call.
        // With no warm-up this is frame 1.
        measuring = true;
        ticks.measureStart = now;
    }
    // Updated during warm-up too, so the first measured frame has a valid start and carries no
    // picture time left from an earlier one.
    ticks.previousFrameStart = now;
    ticks.excluded = 0;

    // A requested picture holds the run open: if measuring ends at frame 300 and the picture is
    // due at frame 500, frames go on unrecorded until the start of frame 501.
    if (measuredPartOver && (options.screenshotFrame == 0 || pictureTaken))
    {
        finished = true;
        return true;
    }
    return false;
}

// Frames count from 1 and include the warm-up, which leaves 0 free to mean no picture. BeginFrame
// must already have counted the current frame.
bool CBenchmarkRun::PictureDue() const
{
    return active && !pictureTaken && options.screenshotFrame != 0 &&
           frameNumber == options.screenshotFrame;
}

// Also called after a failed save, so the picture is not tried again. The ticks are taken off the
// current frame when the next BeginFrame closes it.
void CBenchmarkRun::NotePictureTaken(LONGLONG ticksSpent)
{
    pictureTaken = true;
    ticks.excluded += ticksSpent;
}

// Depends on t alone, so equal times give equal views. At t = 5 the yaw has grown by 1.5, the
// pitch is 0.07 below its start and the distance 0.73 above.
void CBenchmarkRun::PlaceCamera(float t, float* pitch, float* yaw, float* eyeDistance)
{
    *yaw = kStartYaw + kCameraPath.turnRate * t;
    *pitch = kStartPitch + kCameraPath.pitchSwing * std::sin(kCameraPath.pitchRate * t);
    *eyeDistance =
        kStartEyeDistance + kCameraPath.distanceSwing * std::sin(kCameraPath.distanceRate * t);
}

void CParallaxApp::StepBenchmarkFrame()
{
    keys = {};
    if (benchmark.BeginFrame())
        FinishBenchmark();
    CBenchmarkRun::PlaceCamera(sceneTime, &pitch, &yaw, &eyeDistance);
}

void CParallaxApp::SaveBenchmarkPicture()
{
    if (!benchmark.PictureDue())
        return;
    LARGE_INTEGER start = {};
    LARGE_INTEGER end = {};
    // The clock runs over capture, writing and freeing, so none of that cost enters the frame
    // times.
    QueryPerformanceCounter(&start);
    const StartOptions& options = benchmark.Options();
    FramePixels pixels;
    HRESULT hr = CaptureBackBuffer(renderDevice, &pixels);
    if (SUCCEEDED(hr))
        hr = WritePictureFile(pixels, options.screenshotPath, options.screenshotType);
    FreeFramePixels(&pixels);
    QueryPerformanceCounter(&end);
    benchmark.NotePictureTaken(end.QuadPart - start.QuadPart);
    if (FAILED(hr))
    {
        char text[160];
        std::snprintf(text, sizeof text,
                      "--screenshot-at: frame %lu could not be saved (hr=0x%08lX)\n",
                      benchmark.FrameNumber(), static_cast<unsigned long>(hr));
        ShowConsoleOrBox(ConsoleStream::Error, text);
        EndBenchmark(kExitOutputNotWritable);
    }
}

// The first non-zero code wins: after a failed picture, a later EndBenchmark(0) from
// FinishBenchmark leaves the failure in place. Posting the message, rather than sending it, lets
// the caller finish before the window handles the close.
void CParallaxApp::EndBenchmark(int code)
{
    if (!exitCode)
        exitCode = code;
    PostMessageA(mainWindow, WM_CLOSE, 0, 0);
}

void CParallaxApp::FinishBenchmark()
{
    const BenchmarkFigures figures = FiguresOfFrameTimes(benchmark.FrameTimes());
    const StartOptions& options = benchmark.Options();
    const char* device = chosenSettings.CurrentAdapter()
                             ? chosenSettings.CurrentAdapter()->identifier.Description
                             : "";
    char type[16];
    CopyDeviceType(deviceLabel, type, sizeof type);
    const char* format = FormatToName(backBufferInfo.Format, false);

    if (options.csvPath[0])
    {
        // Binary mode keeps the \r\n endings as written; text mode would turn them into \r\r\n.
        FILE* file = _wfopen(options.csvPath, L"wb");
        bool written = file != nullptr;
        if (file)
        {
            std::fprintf(file, "device,device type,technique,width,height,format,warm-up s,"
                               "duration ms,frames,fps,frame ms min,frame ms median,"
                               "frame ms p99,frame ms max\r\n");
            WriteCsvText(file, device);
            std::fprintf(file, ",%s,", type);
            WriteCsvText(file, ActiveTechniqueName());
            std::fprintf(file, ",%u,%u,%s,%.3f,%.3f,%lu,%.3f,%.3f,%.3f,%.3f,%.3f\r\n",
                         backBufferInfo.Width, backBufferInfo.Height, format, options.warmUpSeconds,
                         figures.durationMs, figures.frames, figures.framesPerSecond,
                         figures.minimumMs, figures.medianMs, figures.percentile99Ms,
                         figures.maximumMs);
            if (options.frameTimes)
            {
                // A second table follows the result row; its numbers count measured frames from 1,
                // not frames of the run.
                std::fprintf(file, "frame,ms\r\n");
                const std::vector<float>& times = benchmark.FrameTimes();
                for (std::size_t i = 0; i < times.size(); ++i)
                    std::fprintf(file, "%u,%.4f\r\n", static_cast<unsigned>(i + 1),
                                 static_cast<double>(times[i]));
            }
            // Flushing first brings buffered write errors, such as a full disk, to light before
            // the stream is checked.
            written = std::fflush(file) == 0 && !std::ferror(file);
            // fclose stands on the left so that it runs even when written is already false.
            written = std::fclose(file) == 0 && written;
        }
        if (!written)
        {
            ShowConsoleOrBox(ConsoleStream::Error,
                             "-bf: the results could not be written to the CSV file\n");
            EndBenchmark(kExitOutputNotWritable);
            return;
        }
    }

    char summary[400];
    std::snprintf(summary, sizeof summary,
                  "benchmark: %lu frames in %.1f ms, %.2f fps; frame ms min %.3f, median %.3f, "
                  "99th percentile %.3f, max %.3f (%s, %ux%u %s, %s %s)\n",
                  figures.frames, figures.durationMs, figures.framesPerSecond, figures.minimumMs,
                  figures.medianMs, figures.percentile99Ms, figures.maximumMs,
                  ActiveTechniqueName(), backBufferInfo.Width, backBufferInfo.Height, format, type,
                  device);
    WriteConsoleText(ConsoleStream::Output, summary);
    OutputDebugStringA(summary);
    EndBenchmark(0);
}
