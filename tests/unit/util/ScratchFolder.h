// A fresh folder under the working directory for one test case, made the
// current directory for the life of the object and removed afterwards with
// everything in it. Each test case runs in a process of its own, so the
// test's name keeps parallel cases apart.
#pragma once

#include <windows.h>

#include <string>

class CScratchFolder
{
public:
    CScratchFolder();
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    // Full path without a trailing separator.
    const std::string& Path() const { return path; }
    // The full path of a path relative to the folder.
    std::string FullPath(const std::string& relative) const { return path + "\\" + relative; }

    // Relative paths; folders on the way are made as needed.
    bool MakeFolder(const std::string& relative);
    bool WriteFile(const std::string& relative, const char* contents = "media");

private:
    std::string path;
    std::string previous;
};
