// Fuzz target of the command line's parser: the input's NUL-separated pieces
// are the arguments, each byte one character. Besides the sanitizers'
// findings it stops on a verdict that breaks the parser's promises: a fault
// without a message, a message without a fault, or accepted options outside
// their ranges.
#include "options/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace
{
constexpr std::size_t kMostArguments = 64;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::vector<wchar_t>> pieces(1);
    for (std::size_t i = 0; i < size && pieces.size() <= kMostArguments; ++i)
    {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back().push_back(static_cast<wchar_t>(data[i]));
    }
    if (size == 0)
        pieces.clear();
    std::vector<const wchar_t*> arguments;
    for (std::vector<wchar_t>& piece : pieces)
    {
        piece.push_back(L'\0');
        arguments.push_back(piece.data());
    }

    StartOptions options;
    char message[kCommandLineMessageSize];
    const CommandLineVerdict verdict = ParseArguments(
        static_cast<int>(arguments.size()), arguments.data(), &options, message, sizeof message);
    Check(std::memchr(message, '\0', sizeof message) != nullptr);
    Check((verdict == CommandLineVerdict::Invalid) == (message[0] != '\0'));
    if (verdict != CommandLineVerdict::Run)
        return 0;
    Check(options.clientWidth == 0 ||
          (options.clientWidth >= kMinimumClientSize && options.clientWidth <= kMaximumClientSize));
    Check(options.clientHeight == 0 || (options.clientHeight >= kMinimumClientSize &&
                                        options.clientHeight <= kMaximumClientSize));
    Check(options.adapter >= -1 && options.adapter <= static_cast<long>(kMaximumAdapterOrdinal));
    Check(options.warmUpSeconds >= 0.0 && options.warmUpSeconds <= kMaximumBenchmarkSeconds);
    Check(options.runSeconds > 0.0 && options.runSeconds <= kMaximumBenchmarkSeconds);
    Check(options.frameLimit <= kMaximumBenchmarkFrames);
    Check(options.screenshotFrame <= kMaximumBenchmarkFrames);
    Check(std::wmemchr(options.csvPath, L'\0', kOptionPathSize) != nullptr);
    Check(std::wmemchr(options.screenshotPath, L'\0', kOptionPathSize) != nullptr);
    Check(options.benchmark || (options.csvPath[0] == L'\0' && options.screenshotFrame == 0 &&
                                !options.frameTimes && options.frameLimit == 0));
    return 0;
}
