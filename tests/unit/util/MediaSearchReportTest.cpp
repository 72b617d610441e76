// The line that names a media file which could not be loaded and the folders
// it was looked for in, with real files in a scratch folder that is the
// current directory. What the line says about the SDK folder depends on the
// registry, which other tests write, so only its start is checked here.
#include "util/MediaSearchReport.h"

#include "tests/unit/util/ProgramFolderFile.h"
#include "tests/unit/util/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Runs DescribeMediaSearch and TraceMediaSearch against a scratch folder and compares the text
// they give. The tests that go through Describe share its S_OK check and read the fixture's buffer
// back as a string, closing newline included. Expected folders are built from the scratch folder
// and CProgramFolderFile::Folder(). The last tests call the functions directly, for a short
// buffer, bad arguments and the returned code.
constexpr int kLineSize = 1024;

class MediaSearchReport : public testing::Test
{
protected:
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. After a failure
    // the test goes on with what the buffer holds, which is why the buffer starts as an empty
    // string.
    std::string Describe(const char* name, MediaLookup lookup)
    {
        EXPECT_EQ(DescribeMediaSearch(line, kLineSize, name, lookup), S_OK);
        return line;
    }

    CScratchFolder folder;
    char line[kLineSize] = "";
};
} // namespace

TEST_F(MediaSearchReport, MissingFileInTheWorkingFolderNamesTheFileTheFolderAndTheProgramsFolder)
{
    // The whole line can be compared, since this lookup names no SDK folder. Path() has no closing
    // separator and gets one here; Folder() already ends in one.
    EXPECT_EQ(Describe("height.bmp", MediaLookup::WorkingFolder),
              "\"height.bmp\" was not found; searched: " + folder.Path() + "\\, " +
                  CProgramFolderFile::Folder() + "\n");
}

TEST_F(MediaSearchReport,
       MissingMediaNamesTheNamedFolderTheCurrentOneTheSdkFolderAndTheProgramsFolder)
{
    const std::string text = Describe("models\\t-pot.x", MediaLookup::MediaSearch);

    const std::string start =
        "\"models\\t-pot.x\" was not found; searched: " + folder.FullPath("models\\") + ", " +
        folder.Path() + "\\, ";
    const std::string end = ", " + CProgramFolderFile::Folder() + "\n";
    EXPECT_EQ(text.substr(0, start.size()), start);
    // Must stop the test when it fails: with a shorter text the subtraction below would wrap
    // around and substr would throw.
    ASSERT_GT(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST_F(MediaSearchReport, WorkingFolderFileBesideTheProgramIsNamedWhereItWasFound)
{
    CProgramFolderFile beside("hlsl.fx");
    ASSERT_TRUE(beside.Write());

    EXPECT_EQ(Describe(beside.name.c_str(), MediaLookup::WorkingFolder),
              "\"" + beside.name + "\" was found at " + beside.Path() +
                  " but could not be loaded from it\n");
}

TEST_F(MediaSearchReport, BareMediaNameListsTheCurrentFolderOnce)
{
    const std::string text = Describe("t-pot.x", MediaLookup::MediaSearch);

    const std::string start = "\"t-pot.x\" was not found; searched: " + folder.Path() + "\\, ";
    EXPECT_EQ(text.substr(0, start.size()), start);
    // Looks only behind the first mention. The named folder and the current one are the same for a
    // bare name, so a second mention would be a duplicate.
    EXPECT_EQ(text.find(folder.Path(), start.size()), std::string::npos) << text;
}

TEST_F(MediaSearchReport, FileThatOpensIsNamedAsFoundButNotLoadable)
{
    ASSERT_TRUE(folder.WriteFile("hlsl.fx", "not an effect"));

    EXPECT_EQ(Describe("hlsl.fx", MediaLookup::WorkingFolder),
              "\"hlsl.fx\" was found at " + folder.FullPath("hlsl.fx") +
                  " but could not be loaded from it\n");
}

TEST_F(MediaSearchReport, MediaFoundByItsBareNameIsNamedWhereItWasFound)
{
    ASSERT_TRUE(folder.WriteFile("wood.bmp"));

    // The report gives the full path here, although LocateMediaFile returns just the bare name for
    // the same situation.
    EXPECT_EQ(Describe("textures\\wood.bmp", MediaLookup::MediaSearch),
              "\"textures\\wood.bmp\" was found at " + folder.FullPath("wood.bmp") +
                  " but could not be loaded from it\n");
}

TEST_F(MediaSearchReport, ShortBufferIsCutAndStillEndsTheLine)
{
    // Room for 23 characters and the terminator: 22 of the text, then the newline. The 16
    // characters compared at the end of the test fit well within that.
    char small[24];
    EXPECT_EQ(DescribeMediaSearch(small, sizeof(small), "height.bmp", MediaLookup::WorkingFolder),
              S_OK);
    EXPECT_EQ(std::strlen(small), sizeof(small) - 1);
    EXPECT_EQ(small[sizeof(small) - 2], '\n');
    EXPECT_EQ(std::string(small).rfind("\"height.bmp\" was", 0), 0u);
}

TEST_F(MediaSearchReport, BadArgumentsAreRejectedBeforeAnythingIsWritten)
{
    EXPECT_EQ(DescribeMediaSearch(nullptr, kLineSize, "t-pot.x", MediaLookup::MediaSearch),
              E_INVALIDARG);
    // A known text shows that the two rejected calls below leave a valid buffer alone.
    std::strcpy(line, "untouched");
    EXPECT_EQ(DescribeMediaSearch(line, 0, "t-pot.x", MediaLookup::MediaSearch), E_INVALIDARG);
    EXPECT_EQ(DescribeMediaSearch(line, kLineSize, nullptr, MediaLookup::MediaSearch),
              E_INVALIDARG);
    EXPECT_STREQ(line, "untouched");
}

TEST_F(MediaSearchReport, TraceReturnsTheCodeItWasGiven)
{
    EXPECT_EQ(TraceMediaSearch(E_FAIL, "t-pot.x", MediaLookup::MediaSearch), E_FAIL);
    EXPECT_EQ(TraceMediaSearch(S_OK, nullptr, MediaLookup::WorkingFolder), S_OK);
}
