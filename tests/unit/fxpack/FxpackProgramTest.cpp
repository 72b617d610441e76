// The fxpack program as the build runs it: exit codes, the message on stderr,
// and the output file only on success.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{
struct ProgramRun
{
    // Kept when the program could not be started, so such a run matches none of the expected codes
    // 0, 1 and 2.
    DWORD exitCode = 0xFFFFFFFF;
    std::string errors;
};

ProgramRun RunFxpack(const std::string& arguments)
{
    ProgramRun run;
    // ctest runs the cases in parallel in one folder.
    std::string errorPath =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".stderr";
    // The child can write to this file only if the handle is inheritable, TRUE here, and
    // CreateProcessA is also told to inherit, by its fifth argument.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE errorFile = CreateFileA(errorPath.c_str(), GENERIC_WRITE | GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (errorFile == INVALID_HANDLE_VALUE)
        return run;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    // With this flag all three standard handles are taken from startup, so input and output are
    // passed on as well as the error file.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = errorFile;
    PROCESS_INFORMATION process = {};
    // The program path is quoted against spaces; the arguments go in as written, so a caller
    // quotes its own. CreateProcessA takes a writable buffer, hence &commandLine[0] below.
    std::string commandLine = std::string("\"") + FXPACK_PROGRAM + "\" " + arguments;
    if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process))
    {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(errorFile);

    FILE* file = std::fopen(errorPath.c_str(), "rb");
    if (file)
    {
        // stderr is a text stream: line ends arrive as CR LF.
        int c;
        while ((c = std::fgetc(file)) != EOF)
        {
            if (c != '\r')
                run.errors += static_cast<char>(c);
        }
        std::fclose(file);
    }
    return run;
}

bool FileExists(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (file)
        std::fclose(file);
    return file != nullptr;
}

// ASSERT_NE ends only this helper, not the calling test. The name is also that of a Win32
// function, which unqualified calls in this namespace do not reach.
void WriteFile(const char* path, const char* text)
{
    FILE* file = std::fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(text, file);
    std::fclose(file);
}

TEST(FxpackProgram, PacksGoodSourceAndExitsWithZero)
{
    WriteFile("program-good.fx.src", "float4 vColor = {1, 0, 0, 1};\n"
                                     "technique T { pass P { ZEnable = TRUE; } }\n");
    // Removed first so that the file found afterwards is this run's.
    std::remove("program-good.fx");
    ProgramRun run = RunFxpack("program-good.fx.src program-good.fx");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(FileExists("program-good.fx"));
}

TEST(FxpackProgram, BadSourcePrintsFileLineAndExitsWithOneWithoutOutput)
{
    WriteFile("program-bad.fx.src", "float4 vColor;\n"
                                    "technique T { pass P { ZEnable = MAYBE; } }\n");
    // Stands for the output of an earlier build: a failed run has to delete it, not merely write
    // nothing, or the stale file would pass for a current one.
    WriteFile("program-bad.fx", "stale");
    ProgramRun run = RunFxpack("program-bad.fx.src program-bad.fx");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.errors,
              "program-bad.fx.src:2: expected TRUE or FALSE for 'ZEnable', found 'MAYBE'\n");
    EXPECT_FALSE(FileExists("program-bad.fx"));
}

TEST(FxpackProgram, WrongArgumentsPrintUsageAndExitWithTwo)
{
    // One argument instead of two gives exit code 2, kept apart from the 1 that bad source gives.
    ProgramRun run = RunFxpack("only-one-argument.fx");
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(run.errors, "usage: fxpack SOURCE.fx OUTPUT.fx\n");
}
} // namespace
