// The program's command line: the start options a user may give and the
// benchmark run's settings, read from the arguments after the program's
// name. Plain C++ without platform headers, so that the parser is also built
// natively for the sanitizers and the fuzzer.
//
// ParseArguments reads every argument left to right and stops at the first
// fault: a missing value, a value that is not a number, out of range or not
// one of the known words, an option given twice, a benchmark option without
// -b, or an argument that is no option at all. The message then names the
// offending option; the caller shows it above UsageText() and ends with
// kExitBadCommandLine without making a window or a device.
#pragma once

#include <cstddef>

constexpr int kOptionPathSize = 260;
constexpr unsigned long kMinimumClientSize = 64;
constexpr unsigned long kMaximumClientSize = 16384;
// Longer runs than a day are a mistake, not a measurement.
constexpr double kMaximumBenchmarkSeconds = 86400.0;
constexpr unsigned long kMaximumBenchmarkFrames = 10000000;
constexpr unsigned long kMaximumAdapterOrdinal = 1000;
constexpr int kCommandLineMessageSize = 200;

// The program's exit codes beside 0.
constexpr int kExitBadCommandLine = 2;
constexpr int kExitOutputNotWritable = 3;
constexpr int kExitBenchmarkFailed = 4;

enum class TechniqueChoice
{
    Default, // what the program starts with anyway: parallax mapping
    Parallax,
    Bump,
    Occlusion,
};

enum class VsyncChoice
{
    Default, // the presentation interval the settings would choose
    On,
    Off,
};

enum class PictureFileType
{
    Bmp,
    Png,
};

struct StartOptions
{
    // 0: the program's own client size.
    unsigned long clientWidth = 0;
    unsigned long clientHeight = 0;
    bool fullscreen = false;
    // -1: the adapter the settings would choose.
    long adapter = -1;
    VsyncChoice vsync = VsyncChoice::Default;
    TechniqueChoice technique = TechniqueChoice::Default;

    bool benchmark = false;
    double warmUpSeconds = 1.0;
    double runSeconds = 10.0;
    // 0: the measured part lasts runSeconds; otherwise exactly this many frames.
    unsigned long frameLimit = 0;
    // Empty: no CSV file.
    wchar_t csvPath[kOptionPathSize] = L"";
    bool frameTimes = false;
    // 0: no picture. Frames count from 1, the warm-up's included.
    unsigned long screenshotFrame = 0;
    wchar_t screenshotPath[kOptionPathSize] = L"";
    PictureFileType screenshotType = PictureFileType::Bmp;
};

enum class CommandLineVerdict
{
    Run,     // options holds what was asked
    Help,    // --help, -? or /?: show the usage and end with 0
    Invalid, // message names the fault; show it with the usage, end with kExitBadCommandLine
};

// arguments: count strings after the program's name. message receives the
// fault's text (empty otherwise); messageSize counts the NUL.
CommandLineVerdict ParseArguments(int count, const wchar_t* const* arguments, StartOptions* options,
                                  char* message, std::size_t messageSize);

// The usage text, several lines ending in a newline.
const char* UsageText();
