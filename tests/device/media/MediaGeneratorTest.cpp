// The media generator as the build runs it: the same bytes on every run, and
// a clear failure without output for teapot data it cannot use.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Runs the generator as a separate process and judges it by its exit code and the files it leaves.
// One test compares two fresh runs with each other and with the build's run folder; the
// parameterised one feeds it unusable data and expects no teapot. Both clear their output folders
// first, and this list drives both the clearing and the comparison, so an output left out of it is
// neither deleted nor compared.
const char* const kMediaFiles[] = {"t-pot.x",        "map.x",         "height.bmp",
                                   "normal.bmp",     "brick-red.dds", "brick-slate.dds",
                                   "brick-sand.dds", "ground.dds"};

// Reads in binary, chunk by chunk, until fread returns nothing. The buffer is cleared first, so a
// file that does not open leaves it empty.
bool ReadWholeFile(const char* path, std::vector<char>& bytes)
{
    bytes.clear();
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return true;
}

// Also true for a folder of that name, since only the attributes are asked for.
bool FileExists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// A fresh, empty folder below the test's working folder.
void MakeEmptyFolder(const char* folder)
{
    // The call fails if the folder is there from an earlier run, which does no harm: its old files
    // are deleted next.
    CreateDirectoryA(folder, nullptr);
    for (const char* name : kMediaFiles)
    {
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s\\%s", folder, name);
        DeleteFileA(path);
    }
}

// Runs the generator and returns its exit code, or -1 if it did not start.
long RunGenerator(const char* dataPath, const char* folder)
{
    char commandLine[1024];
    // The quotes keep a path with spaces in one argument; the first one also names the program, as
    // CreateProcess gets no separate name.
    std::snprintf(commandLine, sizeof commandLine, "\"%s\" \"%s\" \"%s\"", MEDIAGEN_PATH, dataPath,
                  folder);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    // The exit code is final only once the process has ended; before that Windows reports it as
    // still active.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    // The caller owns both handles, the thread's as well as the process's.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<long>(code);
}

void WriteTextFile(const char* path, const char* text)
{
    FILE* file = std::fopen(path, "wb");
    ASSERT_NE(nullptr, file);
    std::fputs(text, file);
    std::fclose(file);
}
} // namespace

TEST(MediaGenerator, TwoRunsWriteTheSameBytesAsTheBuild)
{
    MakeEmptyFolder("run-a");
    MakeEmptyFolder("run-b");
    ASSERT_EQ(0, RunGenerator(TEAPOT_DATA_PATH, "run-a"));
    ASSERT_EQ(0, RunGenerator(TEAPOT_DATA_PATH, "run-b"));
    for (const char* name : kMediaFiles)
    {
        char pathA[MAX_PATH], pathB[MAX_PATH], pathBuild[MAX_PATH];
        std::snprintf(pathA, sizeof pathA, "run-a\\%s", name);
        std::snprintf(pathB, sizeof pathB, "run-b\\%s", name);
        std::snprintf(pathBuild, sizeof pathBuild, "%s/%s", PARALLAX_RUN_DIR, name);
        std::vector<char> a, b, build;
        ASSERT_TRUE(ReadWholeFile(pathA, a)) << pathA;
        ASSERT_TRUE(ReadWholeFile(pathB, b)) << pathB;
        ASSERT_TRUE(ReadWholeFile(pathBuild, build)) << pathBuild;
        // Keeps empty or stub files from passing as equal.
        EXPECT_GT(a.size(), 1000u) << name;
        EXPECT_TRUE(a == b) << name << " differs between two runs";
        EXPECT_TRUE(a == build) << name << " differs from the build's";
    }
}

struct BadData
{
    const char* label;
    const char* text; // null: no file at all
};

// gtest finds this by its name and shows the label when a case fails, not the raw bytes of the
// struct.
void PrintTo(const BadData& bad, std::ostream* out)
{
    *out << bad.label;
}

class MediaGeneratorBadData : public ::testing::TestWithParam<BadData>
{
};

// Each case has its own files: ctest may run the cases side by side.
TEST_P(MediaGeneratorBadData, FailsWithoutWritingTheTeapot)
{
    const BadData& bad = GetParam();
    char dataPath[MAX_PATH], folder[MAX_PATH], teapotPath[MAX_PATH];
    std::snprintf(dataPath, sizeof dataPath, "bad-%s.txt", bad.label);
    std::snprintf(folder, sizeof folder, "run-bad-%s", bad.label);
    std::snprintf(teapotPath, sizeof teapotPath, "%s\\t-pot.x", folder);
    // Text left from an earlier run would give the Missing case a file to read.
    DeleteFileA(dataPath);
    if (bad.text)
        WriteTextFile(dataPath, bad.text);
    MakeEmptyFolder(folder);
    // Exactly 1, so neither a generator that did not start (-1) nor a crash passes as a refusal.
    EXPECT_EQ(1, RunGenerator(dataPath, folder));
    EXPECT_FALSE(FileExists(teapotPath));
}

// The labels become test names as well as file names, so they must be unique and hold only letters
// and digits. TooFewPoints announces three points and gives two; IndexOutOfRange ends its patch
// with point 2 where only point 1 exists; the last case has valid indices but just one patch on a
// single point.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediaGeneratorBadData,
    ::testing::Values(BadData{"Missing", nullptr}, BadData{"Empty", ""},
                      BadData{"TooFewPoints", "vertices 3\n1 0 0 0\n2 1 0 0\n"},
                      BadData{"IndexOutOfRange", "vertices 1\n1 0 0 0\npatches 1\n"
                                                 "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 2\n"},
                      BadData{"NotTheTeapotLayout", "vertices 1\n1 0 0 0\npatches 1\n"
                                                    "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n"}),
    [](const ::testing::TestParamInfo<BadData>& info) { return std::string(info.param.label); });
