/*
 * Turns the argument strings into a StartOptions by way of one table, kOptions, whose rows say
 * what kind of value follows an option. CArgumentReader walks the strings with a single cursor:
 * Read takes an option and finds its row, then Apply switches on the row's kind and takes the
 * values through the same cursor. A helper that meets a fault writes the message through Fail and
 * returns false, which Read turns into Invalid. ParseArguments lets all this work on a local
 * StartOptions and copies it out only on Run, so that Help and Invalid leave the caller's options
 * as they were.
 */
#include "options/CommandLine.h"

#include <cstdio>
#include <cwchar>

namespace
{
// Fixed text, not built from the constants: the limits 64 and 16384, the defaults 1 and 10 and the
// exit codes have to be kept in step with CommandLine.h by hand.
const char kUsage[] =
    "Usage: parallax.exe [options]\n"
    "  -w N, -h N              client width and height in pixels, 64 to 16384\n"
    "  -f                      start fullscreen in the desktop's display mode\n"
    "  --adapter N             the adapter to use, by ordinal (0: the primary one)\n"
    "  --vsync on|off          wait for the vertical retrace or not\n"
    "  --technique parallax|bump|occlusion\n"
    "                          the technique to start with\n"
    "  -b, --benchmark         draw a fixed camera path at a fixed time step, measure\n"
    "                          the frames, print a summary and end\n"
    "  -bw S                   seconds of warm-up before measuring (default 1, 0 allowed)\n"
    "  -br S                   seconds measured (default 10)\n"
    "  -bfs N                  measure N frames instead of a time\n"
    "  -bf FILE                write the results to FILE as CSV\n"
    "  -bt                     add one frame,ms row per measured frame to the CSV\n"
    "  --screenshot-at N FILE  save frame N (from 1, warm-up included) as a .bmp or\n"
    "                          .png picture\n"
    "  --help, -?, /?          show this text\n"
    "Exit codes: 0 done, 2 bad command line, 3 an output file cannot be written,\n"
    "4 the benchmark could not run.\n";

// Values longer than this are cut in messages.
constexpr std::size_t kQuotedValueLength = 40;

// The two failures are kept apart because Judge words them differently. The readers below write
// *value only on Ok.
enum class NumberRead
{
    Ok,
    NotANumber,
    OutOfRange,
};

// Decimal digits only: no sign, no blanks, no other base.
NumberRead ReadWholeNumber(const wchar_t* text, unsigned long lowest, unsigned long highest,
                           unsigned long* value)
{
    // Without this test an empty string would skip the loop and read as 0.
    if (!*text)
        return NumberRead::NotANumber;
    unsigned long result = 0;
    // Remembered instead of returned at once, so that the remaining characters are still checked:
    // "99999x" is not a number rather than out of range.
    bool tooLarge = false;
    for (const wchar_t* c = text; *c; ++c)
    {
        if (*c < L'0' || *c > L'9')
            return NumberRead::NotANumber;
        const unsigned long digit = static_cast<unsigned long>(*c - L'0');
        // This is result * 10 + digit > highest, rearranged so that nothing overflows. With
        // highest 16384, result 1638 and digit 5, (16384 - 5) / 10 is 1637, so 16385 is refused.
        // The first test keeps highest - digit from wrapping below zero.
        if (digit > highest || result > (highest - digit) / 10)
            tooLarge = true;
        else
            result = result * 10 + digit;
    }
    if (tooLarge || result < lowest)
        return NumberRead::OutOfRange;
    *value = result;
    return NumberRead::Ok;
}

// Digits with an optional fraction, "10", "0.5", "2.25"; no exponent, no
// sign, the same in every locale.
NumberRead ReadSeconds(const wchar_t* text, bool zeroAllowed, double* value)
{
    if (!*text)
        return NumberRead::NotANumber;
    double whole = 0.0;
    double fraction = 0.0;
    double scale = 1.0;
    bool inFraction = false;
    std::size_t digits = 0;
    std::size_t fractionDigits = 0;
    for (const wchar_t* c = text; *c; ++c)
    {
        // A point counts only once and only after a digit; in ".5" or "1.2.3" the offending point
        // falls through to the digit test and is refused.
        if (*c == L'.' && !inFraction && digits > 0)
        {
            inFraction = true;
            continue;
        }
        if (*c < L'0' || *c > L'9')
            return NumberRead::NotANumber;
        const double digit = static_cast<double>(*c - L'0');
        if (inFraction)
        {
            // For "2.25" the scale goes 0.1, 0.01, so the fraction grows from 0.2 to 0.25 and is
            // added to the whole part 2 at the end.
            scale /= 10.0;
            fraction += digit * scale;
            ++fractionDigits;
        }
        else
        {
            whole = whole * 10.0 + digit;
            ++digits;
        }
    }
    // Refuses "10.", a point with nothing behind it.
    if (inFraction && fractionDigits == 0)
        return NumberRead::NotANumber;
    const double seconds = whole + fraction;
    // A row of digits too long for a double grows to infinity, which the upper limit catches too.
    if (seconds > kMaximumBenchmarkSeconds || (!zeroAllowed && seconds <= 0.0))
        return NumberRead::OutOfRange;
    *value = seconds;
    return NumberRead::Ok;
}

// Folds A to Z in text but not in word, so the words passed in have to be lower case. Both strings
// must end together: neither "o" nor "only" matches "on".
bool SameWord(const wchar_t* text, const char* word)
{
    for (; *text && *word; ++text, ++word)
    {
        wchar_t c = *text;
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != static_cast<wchar_t>(*word))
            return false;
    }
    return !*text && !*word;
}

template <class T> struct NamedValue
{
    const char* name;
    T value;
};

const NamedValue<VsyncChoice> kVsyncWords[] = {{"on", VsyncChoice::On}, {"off", VsyncChoice::Off}};
const NamedValue<TechniqueChoice> kTechniqueWords[] = {
    {"parallax", TechniqueChoice::Parallax},
    {"bump", TechniqueChoice::Bump},
    {"occlusion", TechniqueChoice::Occlusion},
};

// Leaves *value alone when no word matches, so the caller can report the fault with nothing to
// undo.
template <class T, std::size_t N>
bool FindWord(const wchar_t* text, const NamedValue<T> (&words)[N], T* value)
{
    for (const NamedValue<T>& word : words)
        if (SameWord(text, word.name))
        {
            *value = word.value;
            return true;
        }
    return false;
}

// The text must be longer than the ending, which refuses a bare ".png" and also keeps the
// subtraction from wrapping. SameWord ignores case, so "SHOT.PNG" passes.
bool EndsWith(const wchar_t* text, const char* ending)
{
    const std::size_t length = std::wcslen(text);
    std::size_t endingLength = 0;
    while (ending[endingLength])
        ++endingLength;
    return length > endingLength && SameWord(text + (length - endingLength), ending);
}

// The value as it may stand in a message: printable ASCII, others as '?',
// cut at kQuotedValueLength.
void QuoteValue(const wchar_t* value, char* out, std::size_t outSize)
{
    std::size_t n = 0;
    for (const wchar_t* c = value; *c && n + 1 < outSize; ++c)
    {
        // Reached only when a 41st character exists, so a value of exactly 40 stays whole. A cut
        // value takes 40 characters, three dots and the NUL: the kQuotedValueLength + 4 that the
        // callers reserve.
        if (n == kQuotedValueLength)
        {
            for (int dot = 0; dot < 3 && n + 1 < outSize; ++dot)
                out[n++] = '.';
            break;
        }
        out[n++] = (*c >= 0x20 && *c < 0x7F) ? static_cast<char>(*c) : '?';
    }
    out[n] = '\0';
}

enum class ValueKind
{
    None, // a switch: sets the option's flag
    ClientWidth,
    ClientHeight,
    Adapter,
    Vsync,
    Technique,
    WarmUpSeconds,
    RunSeconds,
    FrameCount,
    File,
    FrameAndFile,
};

// Apply writes through flag without testing it, so a row of kind None must name a member; for the
// other kinds it stays null.
struct OptionRow
{
    const char* name;
    const char* otherName; // or null
    ValueKind kind;
    bool benchmarkOnly;
    bool StartOptions::*flag; // of a switch
};

// A row's position is its bit in the seen-mask. A new option needs a row here and a line in
// kUsage, and a case in Apply if its kind is new. The help words have no row because Read tests
// them first.
const OptionRow kOptions[] = {
    {"-w", nullptr, ValueKind::ClientWidth, false, nullptr},
    {"-h", nullptr, ValueKind::ClientHeight, false, nullptr},
    {"-f", nullptr, ValueKind::None, false, &StartOptions::fullscreen},
    {"--adapter", nullptr, ValueKind::Adapter, false, nullptr},
    {"--vsync", nullptr, ValueKind::Vsync, false, nullptr},
    {"--technique", nullptr, ValueKind::Technique, false, nullptr},
    {"-b", "--benchmark", ValueKind::None, false, &StartOptions::benchmark},
    {"-bw", nullptr, ValueKind::WarmUpSeconds, true, nullptr},
    {"-br", nullptr, ValueKind::RunSeconds, true, nullptr},
    {"-bfs", nullptr, ValueKind::FrameCount, true, nullptr},
    {"-bf", nullptr, ValueKind::File, true, nullptr},
    {"-bt", nullptr, ValueKind::None, true, &StartOptions::frameTimes},
    {"--screenshot-at", nullptr, ValueKind::FrameAndFile, true, nullptr},
};
constexpr std::size_t kOptionCount = sizeof kOptions / sizeof kOptions[0];
// With a 32-bit unsigned, a 33rd row would shift 1u by 32 places, which is undefined.
static_assert(kOptionCount <= 32, "one bit of a seen-mask per option");

// Unlike SameWord this respects case, so "-F" is not "-f".
bool IsExactly(const wchar_t* text, const char* name)
{
    for (; *text && *name; ++text, ++name)
        if (*text != static_cast<wchar_t>(static_cast<unsigned char>(*name)))
            return false;
    return !*text && !*name;
}

// The pointer leads into kOptions itself, never to a copy, because Read subtracts the table's
// start from it to get the row's index.
const OptionRow* FindOption(const wchar_t* argument)
{
    for (const OptionRow& row : kOptions)
        if (IsExactly(argument, row.name) || (row.otherName && IsExactly(argument, row.otherName)))
            return &row;
    return nullptr;
}

bool IsHelp(const wchar_t* argument)
{
    return IsExactly(argument, "--help") || IsExactly(argument, "-?") || IsExactly(argument, "/?");
}

// Holds pointers to the caller's arguments and message buffer, so both must outlive it. The cursor
// and the seen-mask are not reset, so a reader serves for one Read.
class CArgumentReader
{
public:
    CArgumentReader(int count, const wchar_t* const* arguments, char* message, std::size_t size)
        : count(count), arguments(arguments), message(message), messageSize(size)
    {
    }

    CommandLineVerdict Read(StartOptions* options);

private:
    // Returns false in every case, so that a caller can report and fail in one return statement. A
    // format may use fewer than four %s, as surplus arguments are ignored; a text too long for the
    // buffer is cut.
    bool Fail(const char* format, const char* first, const char* second = "",
              const char* third = "", const char* fourth = "")
    {
        std::snprintf(message, messageSize, format, first, second, third, fourth);
        return false;
    }
    bool Judge(NumberRead read, const OptionRow& row, const wchar_t* value, const char* what,
               const char* range);
    bool Take(const OptionRow& row, const wchar_t** value);
    bool Apply(const OptionRow& row, StartOptions* options);
    bool ReadNumber(const OptionRow& row, const wchar_t* value, unsigned long lowest,
                    unsigned long highest, unsigned long* out);
    bool ReadTime(const OptionRow& row, const wchar_t* value, bool zeroAllowed, double* out);
    bool ReadPath(const OptionRow& row, const wchar_t* value, wchar_t* out);

    int count;
    const wchar_t* const* arguments;
    int next = 0;
    char* message;
    std::size_t messageSize;
    unsigned seen = 0;
};

// Whatever stands next is the value, even if it looks like an option: "-bf -b" names a file "-b"
// and does not switch the benchmark on. The cursor moves only when there is a value.
bool CArgumentReader::Take(const OptionRow& row, const wchar_t** value)
{
    if (next >= count || !arguments[next])
        return Fail("%s needs a value", row.name);
    *value = arguments[next++];
    return true;
}

// Turns a reader's result into the true or false that Apply returns, with the message written for
// both failures.
bool CArgumentReader::Judge(NumberRead read, const OptionRow& row, const wchar_t* value,
                            const char* what, const char* range)
{
    if (read == NumberRead::Ok)
        return true;
    char quoted[kQuotedValueLength + 4];
    QuoteValue(value, quoted, sizeof quoted);
    if (read == NumberRead::NotANumber)
        return Fail("%s: \"%s\" is not %s (%s)", row.name, quoted, what, range);
    return Fail("%s: %s is out of range (%s)", row.name, quoted, range);
}

bool CArgumentReader::ReadNumber(const OptionRow& row, const wchar_t* value, unsigned long lowest,
                                 unsigned long highest, unsigned long* out)
{
    // Room for two 64-bit numbers: 20 digits, " to ", 20 digits and the NUL make 45.
    char range[48];
    std::snprintf(range, sizeof range, "%lu to %lu", lowest, highest);
    return Judge(ReadWholeNumber(value, lowest, highest, out), row, value, "a number", range);
}

bool CArgumentReader::ReadTime(const OptionRow& row, const wchar_t* value, bool zeroAllowed,
                               double* out)
{
    // The 86400 in these texts repeats kMaximumBenchmarkSeconds and has to change with it.
    return Judge(ReadSeconds(value, zeroAllowed, out), row, value, "a number of seconds",
                 zeroAllowed ? "0 to 86400 seconds" : "more than 0, at most 86400 seconds");
}

// out must have room for kOptionPathSize characters, the NUL included.
bool CArgumentReader::ReadPath(const OptionRow& row, const wchar_t* value, wchar_t* out)
{
    const std::size_t length = std::wcslen(value);
    if (length == 0)
        return Fail("%s needs a file name, not an empty one", row.name);
    // The limit of 260 counts the NUL, so 259 characters still fit. The "259" in the message is
    // written out and has to follow the constant.
    if (length >= static_cast<std::size_t>(kOptionPathSize))
        return Fail("%s: the file name is longer than %s characters", row.name, "259");
    std::wmemcpy(out, value, length + 1);
    return true;
}

// May leave options half filled when it fails, for instance with a frame number but no file name;
// that does no harm because Read is given ParseArguments' local copy.
bool CArgumentReader::Apply(const OptionRow& row, StartOptions* options)
{
    const wchar_t* value = nullptr;
    if (row.kind != ValueKind::None && !Take(row, &value))
        return false;
    // Prepared for the messages of the word options; the number readers quote the value themselves
    // through Judge.
    char quoted[kQuotedValueLength + 4] = "";
    if (value)
        QuoteValue(value, quoted, sizeof quoted);

    switch (row.kind)
    {
    case ValueKind::None:
        options->*row.flag = true;
        return true;
    case ValueKind::ClientWidth:
        return ReadNumber(row, value, kMinimumClientSize, kMaximumClientSize,
                          &options->clientWidth);
    case ValueKind::ClientHeight:
        return ReadNumber(row, value, kMinimumClientSize, kMaximumClientSize,
                          &options->clientHeight);
    case ValueKind::Adapter:
    {
        // Read into a local because adapter is a signed long, with -1 for no choice; the highest
        // ordinal, 1000, fits either type.
        unsigned long ordinal = 0;
        if (!ReadNumber(row, value, 0, kMaximumAdapterOrdinal, &ordinal))
            return false;
        options->adapter = static_cast<long>(ordinal);
        return true;
    }
    case ValueKind::Vsync:
        // Fail runs only when no word matched, and its false becomes the result.
        return FindWord(value, kVsyncWords, &options->vsync) ||
               Fail("%s: \"%s\" is not on or off", row.name, quoted);
    case ValueKind::Technique:
        return FindWord(value, kTechniqueWords, &options->technique) ||
               Fail("%s: \"%s\" is not parallax, bump or occlusion", row.name, quoted);
    case ValueKind::WarmUpSeconds:
        return ReadTime(row, value, true, &options->warmUpSeconds);
    case ValueKind::RunSeconds:
        return ReadTime(row, value, false, &options->runSeconds);
    case ValueKind::FrameCount:
        // The lowest count is 1 because a frameLimit of 0 means that runSeconds decides.
        return ReadNumber(row, value, 1, kMaximumBenchmarkFrames, &options->frameLimit);
    case ValueKind::File:
        return ReadPath(row, value, options->csvPath);
    case ValueKind::FrameAndFile:
    {
        if (!ReadNumber(row, value, 1, kMaximumBenchmarkFrames, &options->screenshotFrame))
            return false;
        const wchar_t* file = nullptr;
        // Take fetched the frame number; the file name is a second value from the same cursor,
        // with a message of its own.
        if (next >= count || !arguments[next])
            return Fail("%s needs a file name after the frame number", row.name);
        file = arguments[next++];
        // The ending alone selects the picture type. It is tested before the length, so an empty
        // name is reported here as a wrong ending and not by ReadPath.
        if (EndsWith(file, ".bmp"))
            options->screenshotType = PictureFileType::Bmp;
        else if (EndsWith(file, ".png"))
            options->screenshotType = PictureFileType::Png;
        else
        {
            QuoteValue(file, quoted, sizeof quoted);
            return Fail("%s: \"%s\" does not end in .bmp or .png", row.name, quoted);
        }
        return ReadPath(row, file, options->screenshotPath);
    }
    }
    // Every kind above returns from its own case. A kind added without one would end here and give
    // Invalid with an empty message.
    return false;
}

CommandLineVerdict CArgumentReader::Read(StartOptions* options)
{
    // The first benchmark-only option met, kept until the loop ends because -b may come later:
    // "-bw 2 -b" is valid.
    const char* benchmarkOption = nullptr;
    while (next < count)
    {
        const wchar_t* argument = arguments[next++];
        // A null entry becomes an empty string, which matches no row and is reported as "" is not
        // an option.
        if (!argument)
            argument = L"";
        // Help wins over what follows it, but not over an earlier fault: "--help -x" gives Help,
        // "-x --help" Invalid. As the value of another option, "--help" never gets here.
        if (IsHelp(argument))
            return CommandLineVerdict::Help;
        const OptionRow* row = FindOption(argument);
        if (!row)
        {
            char quoted[kQuotedValueLength + 4];
            QuoteValue(argument, quoted, sizeof quoted);
            Fail("\"%s\" is not an option", quoted);
            return CommandLineVerdict::Invalid;
        }
        // The index in the table picks the bit: -b is row 6, so its bit is 64, and --benchmark
        // finds the same row.
        const unsigned bit = 1u << static_cast<unsigned>(row - kOptions);
        if (seen & bit)
        {
            // As the user wrote it: -b and --benchmark are one option.
            char quoted[kQuotedValueLength + 4];
            QuoteValue(argument, quoted, sizeof quoted);
            Fail("%s is given twice", quoted);
            return CommandLineVerdict::Invalid;
        }
        seen |= bit;
        if (row->benchmarkOnly && !benchmarkOption)
            benchmarkOption = row->name;
        if (!Apply(*row, options))
            return CommandLineVerdict::Invalid;
    }
    if (benchmarkOption && !options->benchmark)
    {
        Fail("%s belongs to the benchmark: add -b", benchmarkOption);
        return CommandLineVerdict::Invalid;
    }
    return CommandLineVerdict::Run;
}
} // namespace

// options may be null when only the verdict and the message are wanted. A negative count is read
// as no arguments, which gives Run with the defaults.
CommandLineVerdict ParseArguments(int count, const wchar_t* const* arguments, StartOptions* options,
                                  char* message, std::size_t messageSize)
{
    // Takes the message when the caller has no buffer, so that Fail can write without a test.
    char ignored[kCommandLineMessageSize];
    if (!message || messageSize == 0)
    {
        message = ignored;
        messageSize = sizeof ignored;
    }
    // Emptied first, so that Run and Help leave an empty message.
    message[0] = '\0';
    StartOptions parsed;
    CArgumentReader reader(count < 0 ? 0 : count, arguments, message, messageSize);
    const CommandLineVerdict verdict = reader.Read(&parsed);
    if (verdict == CommandLineVerdict::Run && options)
        *options = parsed;
    return verdict;
}

// Points to static text, which the caller must not free.
const char* UsageText()
{
    return kUsage;
}
