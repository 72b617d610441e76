/*
 * Runs the whole demo in process against a private copy of the run folder and reports what
 * happened. CopyRunFolder fills a folder that MakeEmptyFolder has just wiped; the test alters the
 * copy and hands its path to RunProgramIn. That function enters the folder, diverts message boxes
 * to RecordBox, then creates, draws and closes the app before putting the hooks and the working
 * folder back. The boxes reach the result through one file-wide pointer, so runs must not overlap.
 * The folder names come from the current gtest case, so those helpers work only inside a running
 * test.
 */
#include "tests/device/badmedia/BadMediaRun.h"

#include <cstdio>

#include "demo/ParallaxApp.h"
#include "shell/ErrorMessages.h"

namespace
{
std::vector<SeenBox>* seenBoxes = nullptr;

// Answers at once, so no modal box holds up the test. Null strings become empty ones, since
// std::string cannot be built from null.
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR title, UINT type)
{
    if (seenBoxes)
        seenBoxes->push_back({title ? title : "", text ? text : "", type});
    return IDOK;
}

// Parameterised names contain slashes: "SamplesPath/BadMediaRegistry" becomes
// "SamplesPath-BadMediaRegistry". Left in, they would name nested folders, which CreateDirectoryA
// does not create in one call.
std::string CaseName()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name)
        if (c == '/')
            c = '-';
    return name;
}

std::string WorkFolder()
{
    // Kept from the first call, so later changes of the working folder do not move the test
    // folders.
    static std::string folder;
    if (folder.empty())
    {
        char here[MAX_PATH] = "";
        GetCurrentDirectoryA(MAX_PATH, here);
        folder = here;
    }
    return folder;
}

void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found = {};
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
        {
            const std::string name = found.cFileName;
            // Following these two entries would recurse into the folder itself and its parent.
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            // DeleteFileA refuses read-only files, and CopyFileA carries that attribute over from
            // the source.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        // Closed before the folder is removed, since an open search can keep the directory in use.
        FindClose(search);
    }
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(folder.c_str());
}

// A null mesh or a mesh without a texture array gives an empty list, which differs from a list of
// false entries for textures that failed.
std::vector<bool> Loaded(const CFileMesh* mesh)
{
    std::vector<bool> loaded;
    if (mesh && mesh->textures)
        for (DWORD i = 0; i < mesh->materialCount; ++i)
            loaded.push_back(mesh->textures[i] != nullptr);
    return loaded;
}
} // namespace

std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    char chunk[65536];
    size_t read;
    while ((read = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.append(chunk, read);
    std::fclose(file);
    return bytes;
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

bool CopyOneFile(const std::string& from, const std::string& to)
{
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

std::string MakeEmptyFolder(const char* suffix)
{
    const std::string folder = WorkFolder() + "\\" + CaseName() + suffix;
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string CopyRunFolder()
{
    const std::string folder = MakeEmptyFolder("");
    const std::string run = PARALLAX_RUN_DIR;
    WIN32_FIND_DATAA found = {};
    HANDLE search = FindFirstFileA((run + "/*").c_str(), &found);
    // Not an ASSERT, which would need a function returning void.
    EXPECT_NE(search, INVALID_HANDLE_VALUE);
    if (search == INVALID_HANDLE_VALUE)
        return folder;
    do
    {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::string name = found.cFileName;
        if (name == "parallax.exe" || name == "screenshot.png")
            continue;
        EXPECT_TRUE(CopyOneFile(run + "/" + name, folder + "\\" + name)) << name;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return folder;
}

ProgramRun RunProgramIn(const std::string& folder, int frames)
{
    ProgramRun run;
    char previous[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, previous);
    EXPECT_TRUE(SetCurrentDirectoryA(folder.c_str())) << folder;

    seenBoxes = &run.boxes;
    ResetFatalLatchForTesting();
    MessageBoxFunction shellBox = ReplaceMessageBoxFunction(RecordBox);
    MessageBoxFunction demoBox = ReplaceDemoMessageBoxFunction(RecordBox);
    {
        // The inner scope destroys the app while the hooks are still in place, so a box shown by
        // its destructor is recorded too.
        CParallaxApp app;
        run.created = app.Create(GetModuleHandleA(nullptr));
        if (SUCCEEDED(run.created))
        {
            run.effect = app.effect != nullptr;
            run.teapotDrawable = app.teapot && app.teapot->drawMesh;
            run.teapotTextures = Loaded(app.teapot);
            run.groundTextures = Loaded(app.ground);
            for (int frame = 0; frame < frames; ++frame)
                run.framesDrawn += app.RenderNextFrame() == S_OK;
            // SendMessageA returns only after the window has handled the message, so the state can
            // be checked right away.
            SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
        }
        run.closedCleanly = app.mainWindow == nullptr && app.renderDevice == nullptr;
    }
    ReplaceDemoMessageBoxFunction(demoBox);
    ReplaceMessageBoxFunction(shellBox);
    // run is a local, so the pointer must not outlive this call.
    seenBoxes = nullptr;
    SetCurrentDirectoryA(previous);
    return run;
}
