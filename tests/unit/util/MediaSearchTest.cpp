// LocateMediaFile with real files in a scratch folder that is the current
// directory: the full path first, then the final component alone, and last
// the final component beside the running program. The SDK media folder
// between them is in the registry tests; LocateWorkingFolderFile and
// GetProgramFolder are here too.
#include "util/MediaSearch.h"

#include "tests/unit/util/LockedFile.h"
#include "tests/unit/util/ProgramFolderFile.h"
#include "tests/unit/util/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Checks where LocateMediaFile, LocateWorkingFolderFile and GetProgramFolder find things, using
// real files that each test creates for itself. A lookup is judged by its HRESULT and by the text
// left in the buffer, whose form tells which candidate won. For LocateMediaFile that is a full
// path for the name as given, the bare name for the fallback in the current folder, and folder
// plus name beside the program. Where the order of candidates matters, a CCandidateLog passed as
// listener records them and can end the search early.
constexpr int kPathSize = MAX_PATH;

// A new fixture object is made for each test, so no file in the scratch folder and no buffer
// content carries over from one test to the next.
class MediaSearch : public testing::Test
{
protected:
    CScratchFolder folder;
    char buffer[kPathSize] = "";
};
} // namespace

TEST_F(MediaSearch, FindsBareNameInCurrentFolderAsFullPath)
{
    ASSERT_TRUE(folder.WriteFile("t-pot.x"));

    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "t-pot.x"), S_OK);

    EXPECT_EQ(std::string(buffer), folder.FullPath("t-pot.x"));
}

TEST_F(MediaSearch, FindsRelativePathWithFoldersAsFullPath)
{
    ASSERT_TRUE(folder.WriteFile("textures\\stone\\wall.bmp"));

    // Four spellings of one file. Forward slashes and the . and .. steps must all be resolved, so
    // that each gives the same normalised path.
    for (const char* name :
         {"textures\\stone\\wall.bmp", "textures/stone/wall.bmp", ".\\textures\\.\\stone\\wall.bmp",
          "textures\\..\\textures\\stone\\wall.bmp"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(LocateMediaFile(buffer, kPathSize, name), S_OK);
        EXPECT_EQ(std::string(buffer), folder.FullPath("textures\\stone\\wall.bmp"));
    }
}

TEST_F(MediaSearch, FindsAbsoluteNameAsItStands)
{
    ASSERT_TRUE(folder.WriteFile("maps\\height.bmp"));
    const std::string absolute = folder.FullPath("maps\\height.bmp");

    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, absolute.c_str()), S_OK);

    EXPECT_EQ(std::string(buffer), absolute);
}

TEST_F(MediaSearch, FullPathComesBeforeBareName)
{
    // Both files exist with the same final component, so only the order of the search decides
    // which path comes back.
    ASSERT_TRUE(folder.WriteFile("textures\\wood.bmp"));
    ASSERT_TRUE(folder.WriteFile("wood.bmp"));

    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "textures\\wood.bmp"), S_OK);

    EXPECT_EQ(std::string(buffer), folder.FullPath("textures\\wood.bmp"));
}

TEST_F(MediaSearch, FallsBackToFinalComponentInCurrentFolder)
{
    ASSERT_TRUE(folder.WriteFile("wood.bmp"));
    // An absolute name whose folder does not exist: the fallback to the final component holds for
    // absolute names as well as relative ones.
    const std::string elsewhere = folder.FullPath("no such folder\\wood.bmp");

    for (const char* name : {"missing\\wood.bmp", "a\\b\\c\\wood.bmp", "missing/wood.bmp",
                             "..\\elsewhere\\wood.bmp", elsewhere.c_str()})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(LocateMediaFile(buffer, kPathSize, name), S_OK);
        // The relative name, not a full path.
        EXPECT_STREQ(buffer, "wood.bmp");
    }
}

TEST_F(MediaSearch, FullPathMustFitTheBuffer)
{
    ASSERT_TRUE(folder.WriteFile("t-pot.x"));
    const std::string full = folder.FullPath("t-pot.x");
    // Counts the characters without the terminator. A buffer of exactly this size is one byte
    // short, and length + 1 is the smallest that works.
    const int length = static_cast<int>(full.size());

    // The bare name would fit in this buffer, yet the search fails with E_FAIL and does not fall
    // back to it.
    EXPECT_EQ(LocateMediaFile(buffer, length, "t-pot.x"), E_FAIL);
    EXPECT_EQ(LocateMediaFile(buffer, 1, "t-pot.x"), E_FAIL);

    EXPECT_EQ(LocateMediaFile(buffer, length + 1, "t-pot.x"), S_OK);
    EXPECT_EQ(std::string(buffer), full);
}

// The ANSI full-path call stops at MAX_PATH, so a larger buffer does not help.
TEST_F(MediaSearch, OverlongNameFailsCleanly)
{
    // 7 + 300 + 2 = 309 characters: more than MAX_PATH, but well within the 1024 bytes of the
    // second buffer.
    const std::string overlong = "models\\" + std::string(300, 'n') + ".x";
    // Has no initial value, so the strlen check below holds only if the failing call still leaves
    // a terminated string.
    char wide[1024];

    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, overlong.c_str()), E_FAIL);
    EXPECT_LT(std::strlen(buffer), static_cast<size_t>(kPathSize));

    EXPECT_EQ(LocateMediaFile(wide, sizeof(wide), overlong.c_str()), E_FAIL);
    EXPECT_LT(std::strlen(wide), sizeof(wide));
}

// Whether or not an SDK folder is registered, a file that is nowhere comes
// back as not found with the name as passed, for the loader and the trace.
TEST_F(MediaSearch, FileFoundNowhereGivesNotFoundAndTheName)
{
    ASSERT_TRUE(folder.WriteFile("other.x"));
    // The last name ends in a separator and so has an empty final component; it too must come back
    // as not found and unchanged.
    for (const char* name :
         {"t-pot-nowhere.x", "models\\t-pot-nowhere.x", "models/t-pot-nowhere.x", "models\\"})
    {
        SCOPED_TRACE(name);
        // Fills the buffer without a terminator, so the comparison below passes only if the call
        // wrote the name and its end.
        std::memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(LocateMediaFile(buffer, kPathSize, name),
                  HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
        EXPECT_STREQ(buffer, name);
    }
}

TEST_F(MediaSearch, LockedFileCountsAsNotFound)
{
    ASSERT_TRUE(folder.WriteFile("maps\\height.bmp", "locked"));
    ASSERT_TRUE(folder.WriteFile("height.bmp", "free"));
    // The file exists but cannot be opened while this object holds it. The search goes by whether
    // a candidate opens, so it moves on to the bare name.
    CLockedFile locked(folder.FullPath("maps\\height.bmp"));
    ASSERT_TRUE(locked.IsLocked());

    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "maps\\height.bmp"), S_OK);

    EXPECT_STREQ(buffer, "height.bmp");
}

TEST_F(MediaSearch, FileLockedAfterwardsIsFoundAgainOnceFree)
{
    ASSERT_TRUE(folder.WriteFile("maps\\height.bmp"));
    ASSERT_TRUE(folder.WriteFile("height.bmp"));
    {
        // The inner block ends the lock before the second lookup. That lookup must try the full
        // path afresh and not repeat the earlier fallback.
        CLockedFile locked(folder.FullPath("maps\\height.bmp"));
        ASSERT_EQ(LocateMediaFile(buffer, kPathSize, "maps\\height.bmp"), S_OK);
        ASSERT_STREQ(buffer, "height.bmp");
    }

    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "maps\\height.bmp"), S_OK);

    EXPECT_EQ(std::string(buffer), folder.FullPath("maps\\height.bmp"));
}

TEST_F(MediaSearch, RejectsBadArgumentsBeforeWriting)
{
    ASSERT_TRUE(folder.WriteFile("t-pot.x"));
    struct Case
    {
        bool nullBuffer;
        const char* name;
        int size;
    };
    // One bad argument at a time: no name, no buffer, then a size of zero and two negative ones,
    // down to the smallest int.
    const Case cases[] = {
        {false, nullptr, kPathSize}, {true, "t-pot.x", kPathSize}, {false, "t-pot.x", 0},
        {false, "t-pot.x", -1},      {false, "t-pot.x", INT_MIN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.nullBuffer << ' ' << (c.name != nullptr) << ' ' << c.size);
        std::memset(buffer, '#', sizeof(buffer));

        EXPECT_EQ(LocateMediaFile(c.nullBuffer ? nullptr : buffer, c.size, c.name), E_INVALIDARG);

        // The first byte is enough, since even writing an empty string would change it.
        EXPECT_EQ(buffer[0], '#');
    }
}

namespace
{
// Every candidate the search names, as one line each.
class CCandidateLog : public CMediaSearchListener
{
public:
    // Four is the number of candidate kinds, so the default does not cut a search short. A smaller
    // number ends the search after that many candidates.
    explicit CCandidateLog(int stopAfter = 4) : stopAfter(stopAfter) {}

    bool Tried(MediaCandidate candidate, const char* folder, const char* fileName,
               bool opens) override
    {
        // Indexed by the numeric value of the candidate, so the order here must stay that of the
        // MediaCandidate enumerators.
        const char* kinds[] = {"full path", "bare name", "sdk folder", "program folder"};
        // The SDK folder depends on the registry, which other tests write.
        const std::string where = candidate == MediaCandidate::SdkFolder
                                      ? std::string(folder ? "(registered)" : "(none)")
                                      : std::string(folder);
        lines.push_back(std::string(kinds[static_cast<int>(candidate)]) + " " + where + " " +
                        fileName + (opens ? " opens" : ""));
        // True lets the search go on. With stopAfter at 3 the first two calls return true and the
        // third returns false.
        return static_cast<int>(lines.size()) < stopAfter;
    }

    const int stopAfter;
    std::vector<std::string> lines;
};
} // namespace

TEST_F(MediaSearch, TellsTheListenerEachCandidateItTriesInOrder)
{
    ASSERT_TRUE(folder.WriteFile("wood.bmp"));
    const std::string here = folder.Path() + "\\";

    CCandidateLog found;
    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "textures\\wood.bmp", &found), S_OK);
    EXPECT_STREQ(buffer, "wood.bmp");
    // The listener is told the current folder in full even for the bare name, while the buffer
    // holds only "wood.bmp".
    EXPECT_EQ(found.lines, (std::vector<std::string>{"full path " + here + "textures\\ wood.bmp",
                                                     "bare name " + here + " wood.bmp opens"}));

    CCandidateLog missing;
    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "models\\t-pot.x", &missing),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // Has to be an ASSERT, because the checks below index the four lines.
    ASSERT_EQ(missing.lines.size(), 4u);
    EXPECT_EQ(missing.lines[0], "full path " + here + "models\\ t-pot.x");
    EXPECT_EQ(missing.lines[1], "bare name " + here + " t-pot.x");
    // Only the start is compared: this candidate is reported whether or not a folder is
    // registered, as "(registered)" or "(none)".
    EXPECT_EQ(missing.lines[2].rfind("sdk folder (", 0), 0u) << missing.lines[2];
    EXPECT_EQ(missing.lines[3], "program folder " + CProgramFolderFile::Folder() + " t-pot.x");

    // A listener that ends the search at the SDK folder ends it before the
    // program's folder.
    CCandidateLog beforeProgram(3);
    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "models\\t-pot.x", &beforeProgram),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(beforeProgram.lines.size(), 3u);

    // The bare file does exist in the current folder, but the listener ends the search before it
    // is tried. The result is then not found, with the name as passed.
    CCandidateLog firstOnly(1);
    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "textures\\wood.bmp", &firstOnly),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_STREQ(buffer, "textures\\wood.bmp");
    EXPECT_EQ(firstOnly.lines,
              (std::vector<std::string>{"full path " + here + "textures\\ wood.bmp"}));
}

// A program started from another folder finds its media beside itself, but
// only where the current folder has no such file: there the search gives what
// it always gave.
TEST_F(MediaSearch, FileOnlyBesideTheProgramIsFoundThereLast)
{
    // The name carries the name of this test, so the scratch folder has no such file until the
    // test writes one.
    CProgramFolderFile beside("t-pot.x");
    ASSERT_TRUE(beside.Write()) << beside.Path();

    for (const std::string& name : {beside.name, "models\\" + beside.name})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(LocateMediaFile(buffer, kPathSize, name.c_str()), S_OK);
        EXPECT_EQ(std::string(buffer), CProgramFolderFile::Folder() + beside.name);
    }

    ASSERT_TRUE(folder.WriteFile(beside.name));
    // Now the current folder wins in both forms: the bare name gives the full path, and the name
    // with a missing folder gives the final component alone.
    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, beside.name.c_str()), S_OK);
    EXPECT_EQ(std::string(buffer), folder.FullPath(beside.name));
    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, ("models\\" + beside.name).c_str()), S_OK);
    EXPECT_EQ(std::string(buffer), beside.name);
}

TEST_F(MediaSearch, ProgramFolderThatIsTheCurrentOneIsNotSearchedTwice)
{
    // Kept because this test leaves the scratch folder, which the fixture had made the current
    // directory.
    char previous[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(CProgramFolderFile::Folder().c_str()));

    CCandidateLog log;
    const HRESULT result = LocateMediaFile(buffer, kPathSize, "t-pot-nowhere.x", &log);
    CCandidateLog workingLog;
    const HRESULT working =
        LocateWorkingFolderFile(buffer, kPathSize, "t-pot-nowhere.x", &workingLog);
    // Goes back before any result is checked, since a failing ASSERT leaves the test at once and
    // would skip this call.
    SetCurrentDirectoryA(previous);

    EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // Full path, bare name and SDK folder. The first two are both reported although they mean the
    // same file here; only the program's folder is dropped.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[2].rfind("sdk folder (", 0), 0u) << log.lines[2];
    EXPECT_EQ(working, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(workingLog.lines,
              (std::vector<std::string>{"full path " + CProgramFolderFile::Folder() +
                                        " t-pot-nowhere.x"}));
}

// The files the program opens by name in its working folder: the name as it
// stands where it opens there (the program's own behaviour, unchanged), else
// the file beside the program.
TEST_F(MediaSearch, WorkingFolderFileFallsBackToTheProgramsFolder)
{
    CProgramFolderFile beside("height.bmp");
    const std::string name = beside.name;
    const std::string besidePath = CProgramFolderFile::Folder() + name;
    struct Case
    {
        const char* what;
        bool inWorkingFolder;
        bool besideProgram;
        HRESULT result;
        std::string expected;
    };
    const HRESULT notFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // Where the file opens in the working folder the expected text is the name itself, not a full
    // path as LocateMediaFile gives. Only the file beside the program comes with its folder.
    const Case cases[] = {
        {"working folder only", true, false, S_OK, name},
        {"both", true, true, S_OK, name},
        {"beside the program only", false, true, S_OK, besidePath},
        {"nowhere", false, false, notFound, name},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Reads as "if wanted, then written": the file is created only when the flag is set, and
        // the test stops only when that creation fails.
        ASSERT_TRUE(!c.inWorkingFolder || folder.WriteFile(name));
        ASSERT_TRUE(!c.besideProgram || beside.Write());
        std::memset(buffer, '#', sizeof(buffer));

        EXPECT_EQ(LocateWorkingFolderFile(buffer, kPathSize, name.c_str()), c.result);
        EXPECT_EQ(std::string(buffer), c.expected);

        // Removes both files after each case, so that the next one starts with neither. Where a
        // file was never created the call merely fails, and its result is ignored.
        DeleteFileA(folder.FullPath(name).c_str());
        DeleteFileA(besidePath.c_str());
    }
}

TEST_F(MediaSearch, WorkingFolderFileTellsTheWorkingFolderThenTheProgramsFolder)
{
    CCandidateLog log;
    EXPECT_EQ(LocateWorkingFolderFile(buffer, kPathSize, "hlsl-nowhere.fx", &log),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // Two candidates only: this lookup tries neither the bare name nor the SDK folder.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"full path " + folder.Path() + "\\ hlsl-nowhere.fx",
                                        "program folder " + CProgramFolderFile::Folder() +
                                            " hlsl-nowhere.fx"}));

    ASSERT_TRUE(folder.WriteFile("hlsl.fx"));
    CCandidateLog found;
    EXPECT_EQ(LocateWorkingFolderFile(buffer, kPathSize, "hlsl.fx", &found), S_OK);
    EXPECT_EQ(found.lines,
              (std::vector<std::string>{"full path " + folder.Path() + "\\ hlsl.fx opens"}));
}

TEST_F(MediaSearch, WorkingFolderFileRejectsBadArgumentsBeforeWriting)
{
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(LocateWorkingFolderFile(nullptr, kPathSize, "hlsl.fx"), E_INVALIDARG);
    EXPECT_EQ(LocateWorkingFolderFile(buffer, kPathSize, nullptr), E_INVALIDARG);
    EXPECT_EQ(LocateWorkingFolderFile(buffer, 0, "hlsl.fx"), E_INVALIDARG);
    EXPECT_EQ(buffer[0], '#');
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgramWithItsSeparator)
{
    char buffer[kPathSize];
    EXPECT_EQ(GetProgramFolder(buffer, kPathSize), S_OK);
    EXPECT_EQ(std::string(buffer), CProgramFolderFile::Folder());

    // Counts the closing backslash but not the terminator, so this size is one byte too small and
    // size + 1 just fits.
    const int size = static_cast<int>(CProgramFolderFile::Folder().size());
    EXPECT_EQ(GetProgramFolder(buffer, size), E_FAIL);
    // A folder that does not fit leaves an empty string, not a path cut in the middle.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetProgramFolder(buffer, size + 1), S_OK);
    EXPECT_EQ(GetProgramFolder(nullptr, kPathSize), E_INVALIDARG);
    EXPECT_EQ(GetProgramFolder(buffer, 0), E_INVALIDARG);
}
