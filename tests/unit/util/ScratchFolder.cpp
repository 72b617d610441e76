/*
 * Makes a directory named after the running test, moves the process into it, and on destruction
 * moves back and deletes it. The constructor works out path from the old current directory, which
 * it keeps in previous for the destructor. RemoveTree runs at both ends, so leftovers of an
 * earlier run do not reach the test. MakeFolder and WriteFile resolve their arguments against
 * path, not against the current directory.
 */
#include "tests/unit/util/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
std::string CurrentDirectory()
{
    char buffer[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, buffer);
    return buffer;
}

// Empties the folder depth first, since RemoveDirectoryA takes away only empty ones; a missing
// folder is no error.
void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
        {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string child = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
            {
                // DeleteFileA refuses a read-only file.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}
} // namespace

CScratchFolder::CScratchFolder()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    previous = CurrentDirectory();
    path = previous + "\\" + test->test_suite_name() + "." + test->name();
    RemoveTree(path);
    CreateDirectoryA(path.c_str(), nullptr);
    SetCurrentDirectoryA(path.c_str());
}

CScratchFolder::~CScratchFolder()
{
    // The process must leave first: Windows does not remove a current directory.
    SetCurrentDirectoryA(previous.c_str());
    RemoveTree(path);
}

// For "a/b" it creates "a", then "a/b". Failures on the way are ignored because a folder may
// already exist; the attribute check at the end decides.
bool CScratchFolder::MakeFolder(const std::string& relative)
{
    std::string::size_type next = 0;
    while (true)
    {
        next = relative.find_first_of("\\/", next);
        const std::string part = relative.substr(0, next);
        if (!part.empty())
            CreateDirectoryA(FullPath(part).c_str(), nullptr);
        if (next == std::string::npos)
            break;
        ++next;
    }
    DWORD attributes = GetFileAttributesA(FullPath(relative).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CScratchFolder::WriteFile(const std::string& relative, const char* contents)
{
    const std::string::size_type slash = relative.find_last_of("\\/");
    if (slash != std::string::npos && !MakeFolder(relative.substr(0, slash)))
        return false;
    HANDLE file = CreateFileA(FullPath(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // The length stops at the first zero byte, so contents must be text.
    const DWORD length = static_cast<DWORD>(std::strlen(contents));
    const BOOL ok = ::WriteFile(file, contents, length, &written, nullptr);
    CloseHandle(file);
    return ok && written == length;
}
