// One start of the whole program per case, in process: a copy of the run
// folder with one medium damaged (or the media placed elsewhere), the real
// shell's Create on the real device with every message box recorded, a few
// frames, and the close. What the case saw is returned for its checks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct SeenBox
{
    std::string title;
    std::string text;
    unsigned type;
};

struct ProgramRun
{
    long created = 0; // Create's result
    std::vector<SeenBox> boxes;
    bool effect = false;
    bool teapotDrawable = false;
    // Per material, whether its texture loaded; empty without materials.
    std::vector<bool> teapotTextures;
    std::vector<bool> groundTextures;
    int framesDrawn = 0;
    bool closedCleanly = false; // the close left no window and no device
};

// A fresh copy of the run folder named after the current test; returns its
// full path. The copy holds every file of the run folder.
std::string CopyRunFolder();

// A fresh empty folder named after the current test and suffix.
std::string MakeEmptyFolder(const char* suffix);

// Starts the program in the working folder `folder`, draws `frames` frames if
// it came up, and closes it.
ProgramRun RunProgramIn(const std::string& folder, int frames = 3);

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
bool CopyOneFile(const std::string& from, const std::string& to);
