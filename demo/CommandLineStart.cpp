/*
 * Turns the command line into start options, refuses a start whose output files cannot be written,
 * and carries the accepted options into the application object. ReadProgramCommandLine splits the
 * line and passes it to ReadProgramArguments, which parses it and then tries the two output paths;
 * whichever step refuses has already told the user and set the exit code. ApplyStartOptions only
 * stores choices in the application's fields, while ApplyStartTechnique has to run once
 * occlusionHandle is settled, because that handle decides whether the occlusion request is
 * granted.
 */
#include "demo/CommandLineStart.h"

#include <shellapi.h>

#include <cstdio>
#include <cwchar>

#include "demo/ConsoleOutput.h"
#include "demo/OcclusionPass.h"
#include "demo/ParallaxApp.h"
#include "shell/Timer.h"

namespace
{
// Holds the fault followed by the usage text; snprintf cuts whatever exceeds it and still
// terminates the string.
constexpr int kReportSize = 2048;

void ReportFault(const char* fault)
{
    char report[kReportSize];
    std::snprintf(report, sizeof report, "parallax.exe: %s\n\n%s", fault, UsageText());
    ShowConsoleOrBox(ConsoleStream::Error, report);
}

// 0 when the file can be made or opened for writing (one that was not there
// before is not left behind), otherwise the platform's error code.
DWORD WriteError(const wchar_t* path)
{
    // OPEN_ALWAYS does not truncate, so the results of an earlier run survive this trial.
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        const DWORD error = GetLastError();
        // A last error of 0 would read as success to the caller, so it is replaced by a real code.
        return error ? error : ERROR_ACCESS_DENIED;
    }
    // A successful OPEN_ALWAYS reports through the last error whether the file was there before.
    // It is read ahead of CloseHandle, which may overwrite it, and decides whether the file is
    // deleted again.
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    CloseHandle(file);
    if (!existed)
        DeleteFileW(path);
    return 0;
}

// An empty path stands for an option that was not given and passes without touching the disk.
bool CheckOutputFile(const wchar_t* path, const char* option, int* exitCode)
{
    const DWORD error = path[0] ? WriteError(path) : 0;
    if (!error)
        return true;
    char name[96];
    const int length =
        WideCharToMultiByte(CP_ACP, 0, path, -1, name, sizeof name, nullptr, nullptr);
    // The conversion returns 0 when the name does not fit in 96 bytes, and the buffer may then be
    // unterminated, so it is overwritten before being printed.
    if (length <= 0)
        std::snprintf(name, sizeof name, "%s", "(a name this console cannot show)");
    char report[256];
    std::snprintf(report, sizeof report,
                  "parallax.exe: %s: \"%s\" cannot be written (error %lu); nothing was started\n",
                  option, name, error);
    ShowConsoleOrBox(ConsoleStream::Error, report);
    *exitCode = kExitOutputNotWritable;
    return false;
}
} // namespace

bool ReadProgramArguments(int count, const wchar_t* const* arguments, StartOptions* options,
                          int* exitCode)
{
    char fault[kCommandLineMessageSize];
    // The program's own name is left out: a count of 3 parses 2 arguments, a count of 1 parses
    // none.
    const CommandLineVerdict verdict =
        ParseArguments(count > 1 ? count - 1 : 0, arguments + 1, options, fault, sizeof fault);
    if (verdict == CommandLineVerdict::Help)
    {
        ShowConsoleOrBox(ConsoleStream::Output, UsageText());
        *exitCode = 0;
        return false;
    }
    if (verdict == CommandLineVerdict::Invalid)
    {
        ReportFault(fault);
        *exitCode = kExitBadCommandLine;
        return false;
    }
    // The second path is not tried when the first fails, so the user gets a single report.
    return CheckOutputFile(options->csvPath, "-bf", exitCode) &&
           CheckOutputFile(options->screenshotPath, "--screenshot-at", exitCode);
}

bool ReadProgramCommandLine(StartOptions* options, int* exitCode)
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
    {
        // Nothing could be read: the program starts as it always did.
        *options = StartOptions();
        return true;
    }
    const bool start = ReadProgramArguments(count, arguments, options, exitCode);
    LocalFree(arguments);
    return start;
}

int ExitCodeForFailedStart(HRESULT hr, const StartOptions& options)
{
    if (hr == APP_E_ADAPTER_NOT_IN_CATALOGUE)
    {
        char fault[kCommandLineMessageSize];
        std::snprintf(fault, sizeof fault,
                      "--adapter: %ld is not an adapter of this machine that the program can use",
                      options.adapter);
        ReportFault(fault);
        return kExitBadCommandLine;
    }
    return options.benchmark ? kExitBenchmarkFailed : 0;
}

void CParallaxApp::ApplyStartOptions(const StartOptions& options)
{
    // Zero means the size was not given. Width and height are independent, so giving one keeps the
    // application's default for the other.
    if (options.clientWidth)
        initialClientWidth = options.clientWidth;
    if (options.clientHeight)
        initialClientHeight = options.clientHeight;
    if (options.fullscreen)
        preferFullscreen = true;
    startRequest.adapterOrdinal = options.adapter;
    // With the default choice no interval is requested at all, which differs from requesting
    // either value.
    if (options.vsync != VsyncChoice::Default)
    {
        startRequest.presentIntervalWanted = true;
        startRequest.presentInterval = options.vsync == VsyncChoice::On
                                           ? D3DPRESENT_INTERVAL_ONE
                                           : D3DPRESENT_INTERVAL_IMMEDIATE;
    }
    // Bump is only an index and can be set right away; occlusion depends on the device and waits
    // for ApplyStartTechnique.
    if (options.technique == TechniqueChoice::Bump)
        shaderIndex = 1;
    startTechnique = options.technique;
    if (options.benchmark)
    {
        benchmark.Start(options);
        SetFixedTimeStep(kBenchmarkTimeStep);
    }
}

void CParallaxApp::ApplyStartTechnique()
{
    if (startTechnique != TechniqueChoice::Occlusion || startTechniqueApplied)
        return;
    // Set before the outcome is known, so a repeated call neither switches occlusion on again nor
    // reports the refusal twice.
    startTechniqueApplied = true;
    if (occlusionHandle)
    {
        occlusionOn = 1;
        return;
    }
    char text[400];
    std::snprintf(text, sizeof text,
                  "--technique occlusion: this device does not run the occlusion pass (it needs "
                  "pixel and vertex shader 3.0 and the effect's %s technique). %s\n",
                  kOcclusionTechniqueName,
                  benchmark.Active() ? "The benchmark does not run."
                                     : "The program shows parallax mapping instead.");
    if (ConsoleAvailable(ConsoleStream::Error))
        WriteConsoleText(ConsoleStream::Error, text);
    else
        ShowDemoMessageBox(text, caption, MB_OK | MB_ICONWARNING);
    if (benchmark.Active())
        EndBenchmark(kExitBenchmarkFailed);
}
