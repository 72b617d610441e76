// The command line's parser against a table of good and bad lines: what each
// good line asks for, and for each bad one the fault's exact text, which
// names the offending option.
#include "options/CommandLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
struct Parsed
{
    CommandLineVerdict verdict;
    StartOptions options;
    std::string message;
};

// The list holds only the arguments, not the program's name, so an empty list is a line with no
// options. The buffer is not initialised here: the parser must end the text with a zero even on a
// good line, where it has nothing to say, or the copy into a string would read garbage.
Parsed Parse(const std::vector<const wchar_t*>& arguments)
{
    Parsed parsed{CommandLineVerdict::Invalid, {}, {}};
    char message[kCommandLineMessageSize];
    parsed.verdict = ParseArguments(static_cast<int>(arguments.size()), arguments.data(),
                                    &parsed.options, message, sizeof message);
    parsed.message = message;
    return parsed;
}

struct BadLine
{
    const char* name;
    std::vector<const wchar_t*> arguments;
    const char* message;
};

// A value of digits alone counts as a number and can only be out of range, however long; a sign,
// blank, exponent or stray point makes it no number. 4294967896 is 2^32 + 600, so a 32-bit
// conversion would wrap to 600 and pass the check for 64 to 16384. Each character outside ASCII is
// quoted as ?, and the 50-letter word as its first 40 letters and three points. A screenshot's
// ending needs a name before it, so .bmp alone is refused. The bad width wins over --help because
// it stands first.
const BadLine kBadLines[] = {
    {"WidthWithoutValue", {L"-w"}, "-w needs a value"},
    {"WidthNotANumber", {L"-w", L"abc"}, "-w: \"abc\" is not a number (64 to 16384)"},
    {"WidthBelowRange", {L"-w", L"63"}, "-w: 63 is out of range (64 to 16384)"},
    {"WidthAboveRange", {L"-w", L"16385"}, "-w: 16385 is out of range (64 to 16384)"},
    {"WidthNegative", {L"-w", L"-800"}, "-w: \"-800\" is not a number (64 to 16384)"},
    {"WidthWithPlus", {L"-w", L"+800"}, "-w: \"+800\" is not a number (64 to 16384)"},
    {"WidthWithExponent", {L"-w", L"8e2"}, "-w: \"8e2\" is not a number (64 to 16384)"},
    {"WidthWithBlank", {L"-w", L"800 "}, "-w: \"800 \" is not a number (64 to 16384)"},
    {"WidthEmpty", {L"-w", L""}, "-w: \"\" is not a number (64 to 16384)"},
    {"HeightOverflowingLong",
     {L"-h", L"99999999999999999999999999"},
     "-h: 99999999999999999999999999 is out of range (64 to 16384)"},
    {"HeightWrappingTo600", {L"-h", L"4294967896"}, "-h: 4294967896 is out of range (64 to 16384)"},
    {"HeightWithoutValueAfterWidth", {L"-w", L"800", L"-h"}, "-h needs a value"},
    {"AdapterWithoutValue", {L"--adapter"}, "--adapter needs a value"},
    {"AdapterAboveRange", {L"--adapter", L"1001"}, "--adapter: 1001 is out of range (0 to 1000)"},
    {"AdapterNotANumber",
     {L"--adapter", L"first"},
     "--adapter: \"first\" is not a number (0 to 1000)"},
    {"VsyncUnknownWord", {L"--vsync", L"maybe"}, "--vsync: \"maybe\" is not on or off"},
    {"VsyncWithoutValue", {L"--vsync"}, "--vsync needs a value"},
    {"TechniqueUnknownWord",
     {L"--technique", L"phong"},
     "--technique: \"phong\" is not parallax, bump or occlusion"},
    {"TechniqueWordCut",
     {L"--technique", L"bum"},
     "--technique: \"bum\" is not parallax, bump or occlusion"},
    {"WarmUpNegative",
     {L"-b", L"-bw", L"-1"},
     "-bw: \"-1\" is not a number of seconds (0 to 86400 seconds)"},
    {"WarmUpAboveRange",
     {L"-b", L"-bw", L"86401"},
     "-bw: 86401 is out of range (0 to 86400 seconds)"},
    {"RunZero",
     {L"-b", L"-br", L"0"},
     "-br: 0 is out of range (more than 0, at most 86400 seconds)"},
    {"RunZeroFraction",
     {L"-b", L"-br", L"0.000"},
     "-br: 0.000 is out of range (more than 0, at most 86400 seconds)"},
    {"RunTrailingPoint",
     {L"-b", L"-br", L"1."},
     "-br: \"1.\" is not a number of seconds (more than 0, at most 86400 seconds)"},
    {"RunLeadingPoint",
     {L"-b", L"-br", L".5"},
     "-br: \".5\" is not a number of seconds (more than 0, at most 86400 seconds)"},
    {"RunTwoPoints",
     {L"-b", L"-br", L"1.5.2"},
     "-br: \"1.5.2\" is not a number of seconds (more than 0, at most 86400 seconds)"},
    {"RunWithComma",
     {L"-b", L"-br", L"1,5"},
     "-br: \"1,5\" is not a number of seconds (more than 0, at most 86400 seconds)"},
    {"FramesZero", {L"-b", L"-bfs", L"0"}, "-bfs: 0 is out of range (1 to 10000000)"},
    {"FramesAboveRange",
     {L"-b", L"-bfs", L"10000001"},
     "-bfs: 10000001 is out of range (1 to 10000000)"},
    {"CsvWithoutFile", {L"-b", L"-bf"}, "-bf needs a value"},
    {"CsvEmptyName", {L"-b", L"-bf", L""}, "-bf needs a file name, not an empty one"},
    {"ScreenshotWithoutFrame", {L"-b", L"--screenshot-at"}, "--screenshot-at needs a value"},
    {"ScreenshotWithoutFile",
     {L"-b", L"--screenshot-at", L"5"},
     "--screenshot-at needs a file name after the frame number"},
    {"ScreenshotFrameNotANumber",
     {L"-b", L"--screenshot-at", L"x", L"a.bmp"},
     "--screenshot-at: \"x\" is not a number (1 to 10000000)"},
    {"ScreenshotFrameZero",
     {L"-b", L"--screenshot-at", L"0", L"a.bmp"},
     "--screenshot-at: 0 is out of range (1 to 10000000)"},
    {"ScreenshotOtherType",
     {L"-b", L"--screenshot-at", L"5", L"a.jpg"},
     "--screenshot-at: \"a.jpg\" does not end in .bmp or .png"},
    {"ScreenshotOnlyAnEnding",
     {L"-b", L"--screenshot-at", L"5", L".bmp"},
     "--screenshot-at: \".bmp\" does not end in .bmp or .png"},
    {"FrameTimesWithoutBenchmark", {L"-bt"}, "-bt belongs to the benchmark: add -b"},
    {"WarmUpWithoutBenchmark",
     {L"-w", L"800", L"-bw", L"2"},
     "-bw belongs to the benchmark: add -b"},
    {"CsvWithoutBenchmark", {L"-bf", L"out.csv"}, "-bf belongs to the benchmark: add -b"},
    {"UnknownOption", {L"-x"}, "\"-x\" is not an option"},
    {"OptionInOtherCase", {L"-W", L"800"}, "\"-W\" is not an option"},
    {"OptionWithEquals", {L"-w=800"}, "\"-w=800\" is not an option"},
    {"BareValue", {L"800"}, "\"800\" is not an option"},
    {"EmptyArgument", {L""}, "\"\" is not an option"},
    {"SingleDashHelpWord", {L"-help"}, "\"-help\" is not an option"},
    {"WidthTwice", {L"-w", L"800", L"-w", L"600"}, "-w is given twice"},
    {"BenchmarkTwiceByBothNames", {L"-b", L"--benchmark"}, "--benchmark is given twice"},
    {"FaultBeforeHelp", {L"-w", L"abc", L"--help"}, "-w: \"abc\" is not a number (64 to 16384)"},
    {"NonAsciiValue", {L"--vsync", L"\u00e9t\u00e9"}, "--vsync: \"?t?\" is not on or off"},
    {"LongValueCut",
     {L"--technique", L"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij"},
     "--technique: \"abcdefghijabcdefghijabcdefghijabcdefghij...\" is not parallax, bump or "
     "occlusion"},
};

class BadCommandLine : public testing::TestWithParam<BadLine>
{
};

TEST_P(BadCommandLine, IsRefusedWithTheFaultNamingTheOption)
{
    const Parsed parsed = Parse(GetParam().arguments);
    EXPECT_EQ(parsed.verdict, CommandLineVerdict::Invalid);
    EXPECT_EQ(parsed.message, GetParam().message);
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Table, BadCommandLine, testing::ValuesIn(kBadLines),
                         [](const testing::TestParamInfo<BadLine>& info)
                         { return std::string(info.param.name); });

TEST(CommandLine, NoArgumentsKeepEverythingAsItIs)
{
    const Parsed parsed = Parse({});
    ASSERT_EQ(parsed.verdict, CommandLineVerdict::Run);
    EXPECT_EQ(parsed.message, "");
    // Zero can mean that no size was given because the smallest size accepted is 64.
    EXPECT_EQ(parsed.options.clientWidth, 0u);
    EXPECT_EQ(parsed.options.clientHeight, 0u);
    EXPECT_FALSE(parsed.options.fullscreen);
    // Adapter 0 is a real choice, so the absent one has to be -1.
    EXPECT_EQ(parsed.options.adapter, -1);
    EXPECT_EQ(parsed.options.vsync, VsyncChoice::Default);
    EXPECT_EQ(parsed.options.technique, TechniqueChoice::Default);
    EXPECT_FALSE(parsed.options.benchmark);
    EXPECT_EQ(parsed.options.screenshotFrame, 0u);
    // An empty file name is refused on the line, so an empty path can only mean that no CSV was
    // asked for.
    EXPECT_EQ(parsed.options.csvPath[0], L'\0');
}

TEST(CommandLine, ReadsTheWindowAndDeviceOptions)
{
    // --adapter takes 0 here to tell the lowest number from the -1 of no choice, and -f stands
    // between options with values to show that it takes none itself.
    const Parsed parsed = Parse({L"-w", L"800", L"-h", L"600", L"-f", L"--adapter", L"0",
                                 L"--vsync", L"off", L"--technique", L"bump"});
    ASSERT_EQ(parsed.verdict, CommandLineVerdict::Run) << parsed.message;
    EXPECT_EQ(parsed.options.clientWidth, 800u);
    EXPECT_EQ(parsed.options.clientHeight, 600u);
    EXPECT_TRUE(parsed.options.fullscreen);
    EXPECT_EQ(parsed.options.adapter, 0);
    EXPECT_EQ(parsed.options.vsync, VsyncChoice::Off);
    EXPECT_EQ(parsed.options.technique, TechniqueChoice::Bump);
    EXPECT_FALSE(parsed.options.benchmark);
}

TEST(CommandLine, TakesTheSizeLimitsThemselves)
{
    Parsed parsed = Parse({L"-w", L"64", L"-h", L"16384"});
    ASSERT_EQ(parsed.verdict, CommandLineVerdict::Run) << parsed.message;
    EXPECT_EQ(parsed.options.clientWidth, 64u);
    EXPECT_EQ(parsed.options.clientHeight, 16384u);
    // Leading zeros do not make the number octal, in which 8 is no digit: 00800 is 800.
    parsed = Parse({L"-w", L"00800"});
    ASSERT_EQ(parsed.verdict, CommandLineVerdict::Run) << parsed.message;
    EXPECT_EQ(parsed.options.clientWidth, 800u);
}

TEST(CommandLine, ReadsEveryWordOfVsyncAndTechniqueInAnyCase)
{
    // Each row states both choices, so a word that changed the other option as well would fail:
    // after --vsync on, the technique must still be Default.
    struct Word
    {
        const wchar_t* option;
        const wchar_t* value;
        VsyncChoice vsync;
        TechniqueChoice technique;
    };
    const Word words[] = {
        {L"--vsync", L"on", VsyncChoice::On, TechniqueChoice::Default},
        {L"--vsync", L"OFF", VsyncChoice::Off, TechniqueChoice::Default},
        {L"--technique", L"parallax", VsyncChoice::Default, TechniqueChoice::Parallax},
        {L"--technique", L"Occlusion", VsyncChoice::Default, TechniqueChoice::Occlusion},
        {L"--technique", L"BUMP", VsyncChoice::Default, TechniqueChoice::Bump},
    };
    for (const Word& word : words)
    {
        const Parsed parsed = Parse({word.option, word.value});
        ASSERT_EQ(parsed.verdict, CommandLineVerdict::Run) << parsed.message;
        EXPECT_EQ(parsed.options.vsync, word.vsync);
        EXPECT_EQ(parsed.options.technique, word.technique);
    }
}

TEST(CommandLine, BenchmarkHasItsDefaults)
{
    for (const wchar_t* name : {L"-b", L"--benchmark"})
    {
        const Parsed parsed = Parse({name});
        ASSERT_EQ(parsed.verdict, CommandLineVerdict::Run) << parsed.message;
        EXPECT_TRUE(parsed.options.benchmark);
        EXPECT_EQ(parsed.options.warmUpSeconds, 1.0);
        EXPECT_EQ(parsed.options.runSeconds, 10.0);
        // -bfs accepts 1 and up, so 0 stays free for a run with no limit given.
        EXPECT_EQ(parsed.options.frameLimit, 0u);
        EXPECT_FALSE(parsed.options.frameTimes);
        EXPECT_EQ(parsed.options.csvPath[0], L'\0');
        EXPECT_EQ(parsed.options.screenshotFrame, 0u);
    }
}

TEST(CommandLine, ReadsEveryBenchmarkOption)
{
    // With -b at the very end, the parser can tell whether the benchmark's options belong to a
    // benchmark only after it has read the whole line; a check at each option would refuse this
    // line at -bw.
    const Parsed parsed =
        Parse({L"-bw", L"0", L"-br", L"2.25", L"-bfs", L"120", L"-bf", L"C:\\out dir\\run.csv",
               L"-bt", L"--screenshot-at", L"30", L"frame.PNG", L"-b"});
    ASSERT_EQ(parsed.verdict, CommandLineVerdict::Run) << parsed.message;
    EXPECT_TRUE(parsed.options.benchmark);
    EXPECT_EQ(parsed.options.warmUpSeconds, 0.0);
    // 2.25 is 2 + 1/4, exact in binary, so plain equality holds as long as the parser adds no
    // rounding of its own.
    EXPECT_EQ(parsed.options.runSeconds, 2.25);
    EXPECT_EQ(parsed.options.frameLimit, 120u);
    EXPECT_STREQ(parsed.options.csvPath, L"C:\\out dir\\run.csv");
    EXPECT_TRUE(parsed.options.frameTimes);
    EXPECT_EQ(parsed.options.screenshotFrame, 30u);
    EXPECT_STREQ(parsed.options.screenshotPath, L"frame.PNG");
    // The type comes from the ending in upper or lower case, while the path keeps the spelling
    // given.
    EXPECT_EQ(parsed.options.screenshotType, PictureFileType::Png);
}

TEST(CommandLine, ReadsFractionsOfSeconds)
{
    const Parsed parsed = Parse({L"-b", L"-bw", L"0.5", L"-br", L"86400"});
    ASSERT_EQ(parsed.verdict, CommandLineVerdict::Run) << parsed.message;
    EXPECT_EQ(parsed.options.warmUpSeconds, 0.5);
    EXPECT_EQ(parsed.options.runSeconds, 86400.0);
}

TEST(CommandLine, AsksForHelpByEachName)
{
    for (const wchar_t* name : {L"--help", L"-?", L"/?"})
    {
        EXPECT_EQ(Parse({name}).verdict, CommandLineVerdict::Help);
        // Help ends the reading: the unknown -x behind it is not reported, whereas a fault in
        // front of it would be.
        EXPECT_EQ(Parse({L"-w", L"800", name, L"-x"}).verdict, CommandLineVerdict::Help);
    }
}

TEST(CommandLine, FileNamesUpToTheirLimit)
{
    // One place of the buffer goes to the final zero and four to the ending, so the full name has
    // kOptionPathSize - 1 characters, the 259 checked below.
    std::wstring longest(kOptionPathSize - 1 - 4, L'a');
    longest += L".bmp";
    Parsed parsed = Parse({L"-b", L"--screenshot-at", L"1", longest.c_str()});
    ASSERT_EQ(parsed.verdict, CommandLineVerdict::Run) << parsed.message;
    EXPECT_EQ(std::wcslen(parsed.options.screenshotPath), std::size_t(259));

    // One more letter makes 260 characters. The name goes to -bf this time, so the fault names
    // that option and the limit of 259.
    const std::wstring tooLong = L"a" + longest;
    parsed = Parse({L"-b", L"-bf", tooLong.c_str()});
    EXPECT_EQ(parsed.verdict, CommandLineVerdict::Invalid);
    EXPECT_EQ(parsed.message, "-bf: the file name is longer than 259 characters");
}

TEST(CommandLine, ARefusedLineLeavesTheOptionsAlone)
{
    StartOptions options;
    // 321 is neither the default nor the 800 of the line, so a write of either to the field shows.
    options.clientWidth = 321;
    // -w 800 is good on its own and stands before -h 12, which is below the minimum of 64. The
    // options may be written only once the whole line has passed, or a caller would be left with
    // half of a refused line.
    const wchar_t* arguments[] = {L"-w", L"800", L"-h", L"12"};
    char message[kCommandLineMessageSize];
    EXPECT_EQ(ParseArguments(4, arguments, &options, message, sizeof message),
              CommandLineVerdict::Invalid);
    EXPECT_EQ(options.clientWidth, 321u);
}

TEST(CommandLine, AShortMessageBufferIsCutAndEnded)
{
    const wchar_t* arguments[] = {L"--technique", L"phong"};
    // --technique is 11 characters long, so with the final zero it fills the 12 bytes exactly and
    // the rest of the fault's text is cut.
    char message[12];
    // The x's make a missing final zero visible, which a zero already lying in the buffer could
    // otherwise hide.
    std::memset(message, 'x', sizeof message);
    // The options are null here: a refused line must not write through them.
    EXPECT_EQ(ParseArguments(2, arguments, nullptr, message, sizeof message),
              CommandLineVerdict::Invalid);
    EXPECT_STREQ(message, "--technique");
}

TEST(CommandLine, UsageNamesEveryOption)
{
    const std::string usage = UsageText();
    // These are substrings of the usage text. The space after -f and -bt keeps a longer word
    // starting with the same letters from passing for the option, and the placeholders must match
    // the text letter for letter.
    for (const char* name :
         {"-w N", "-h N", "-f ", "--adapter N", "--vsync on|off",
          "--technique parallax|bump|occlusion", "-b, --benchmark", "-bw S", "-br S", "-bfs N",
          "-bf FILE", "-bt ", "--screenshot-at N FILE", "--help, -?, /?"})
        EXPECT_NE(usage.find(name), std::string::npos) << name;
}
} // namespace
