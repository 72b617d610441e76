// A file beside the running test program, the search's last candidate. It is
// named after the running test, so that the cases of the test programs that
// share the folder never see each other's, and removed at the end.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

class CProgramFolderFile
{
public:
    explicit CProgramFolderFile(const std::string& suffix)
        : name(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               suffix)
    {
    }
    ~CProgramFolderFile() { DeleteFileA(Path().c_str()); }
    CProgramFolderFile(const CProgramFolderFile&) = delete;
    CProgramFolderFile& operator=(const CProgramFolderFile&) = delete;

    // The folder the build puts the test programs in, as the program sees it
    // (drive Z: under Wine), with its separator.
    static std::string Folder()
    {
        std::string folder = PARALLAX_TEST_PROGRAM_DIR;
        if (!folder.empty() && folder[0] == '/')
            folder = "Z:" + folder;
        std::replace(folder.begin(), folder.end(), '/', '\\');
        return folder + "\\";
    }

    std::string Path() const { return Folder() + name; }

    bool Write() const
    {
        HANDLE file = CreateFileA(Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        const bool ok = WriteFile(file, "media", 5, &written, nullptr) && written == 5;
        CloseHandle(file);
        return ok;
    }

    const std::string name;
};
