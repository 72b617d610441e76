// The bounded read-only view of a whole file: every byte of it, a missing
// file's own code, a file over the bound not mapped at all, with its size
// told, and no writer while it is viewed.
#include "util/ReadOnlyFileView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
// Names the file after the running test, so it must be called from inside a test body:
// current_test_info() is null elsewhere. A second call in the same test would overwrite the first
// file.
std::string WriteCaseFile(const std::string& bytes)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = std::string("file-view-") + test->name() + ".bin";
    // Binary mode, because text mode on Windows would write a line feed as two bytes and the size
    // on disk would no longer be bytes.size().
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

TEST(ReadOnlyFileView, HoldsEveryByteOfTheFile)
{
    // The length of 8 is given because the plain literal would end the string at its zero byte,
    // after "xof ".
    const std::string bytes("xof \0\x01\x02\xff", 8);
    CReadOnlyFileView view;
    ASSERT_EQ(view.Open(WriteCaseFile(bytes).c_str(), 8), S_OK);
    ASSERT_EQ(view.Size(), 8u);
    EXPECT_EQ(view.FileBytes(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.Bytes()), view.Size()), bytes);
    view.Close();
    EXPECT_EQ(view.Bytes(), nullptr);
    EXPECT_EQ(view.Size(), 0u);
}

TEST(ReadOnlyFileView, AnEmptyFileHasNoBytes)
{
    CReadOnlyFileView view;
    ASSERT_EQ(view.Open(WriteCaseFile("").c_str(), 8), S_OK);
    EXPECT_EQ(view.Size(), 0u);
    // A null pointer stands for nothing being viewed, so an empty file that did open must give a
    // non-null one with size 0.
    EXPECT_NE(view.Bytes(), nullptr);
}

TEST(ReadOnlyFileView, AFileOverTheBoundIsNotRead)
{
    CReadOnlyFileView view;
    EXPECT_EQ(view.Open(WriteCaseFile(std::string(9, 'x')).c_str(), 8),
              HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(view.FileBytes(), 9u);
    EXPECT_EQ(view.Bytes(), nullptr);
    EXPECT_EQ(view.Size(), 0u);
}

TEST(ReadOnlyFileView, AMissingFileGivesTheSystemsCode)
{
    CReadOnlyFileView view;
    EXPECT_EQ(view.Open("file-view-no-such-file.bin", 8), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(view.Bytes(), nullptr);
}
TEST(ReadOnlyFileView, NoOneWritesTheFileWhileItIsViewed)
{
    const std::string path = WriteCaseFile("xof 0303txt 0032");
    CReadOnlyFileView view;
    ASSERT_EQ(view.Open(path.c_str(), 64), S_OK);
    // The writer itself shares both reading and writing, so a sharing violation must come from the
    // share mode of the view's own handle.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.Bytes()), view.Size()),
              "xof 0303txt 0032");
    view.Close();
    // Share mode 0 succeeds only when no other handle to the file is open, which shows that
    // Close() let go of it.
    writer = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
}

TEST(ReadOnlyFileView, OpeningAnotherFileLetsTheFirstGo)
{
    const std::string first = WriteCaseFile("first");
    CReadOnlyFileView view;
    ASSERT_EQ(view.Open(first.c_str(), 64), S_OK);
    // The second Open() fails, yet the first file must be released all the same: the view ends up
    // empty instead of still showing the old bytes.
    ASSERT_EQ(view.Open("file-view-no-such-file.bin", 64),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(view.Bytes(), nullptr);
    EXPECT_EQ(view.Size(), 0u);
    HANDLE writer = CreateFileA(first.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
}
} // namespace
