// The meshes and their textures found through the SDK folder that the
// registry names, with and without a trailing separator on the value: the
// program runs in full. The value is restored afterwards.
#include "tests/device/badmedia/BadMediaRun.h"

#include <windows.h>

namespace
{
const char kSdkKey[] = "Software\\Microsoft\\DirectX SDK";
const char kSamplesPath[] = "DX9SDK Samples Path";

// Sets the samples path for the life of the object and puts back what was there.
class CSamplesPath
{
public:
    // Reads the old state before Write, because Write creates the key when it is absent and the
    // destructor could then no longer tell whether it had been there.
    explicit CSamplesPath(const std::string& value)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSdkKey, 0, KEY_READ, &key) == ERROR_SUCCESS)
        {
            keyExisted = true;
            char saved[MAX_PATH] = "";
            DWORD bytes = sizeof(saved);
            valueExisted =
                RegQueryValueExA(key, kSamplesPath, nullptr, &savedType,
                                 reinterpret_cast<BYTE*>(saved), &bytes) == ERROR_SUCCESS;
            // bytes now holds the stored size, including a terminator if one was stored, so the
            // destructor can write back exactly the same bytes.
            if (valueExisted)
                savedValue.assign(saved, bytes);
            RegCloseKey(key);
        }
        // The extra byte is the terminating null, which counts as part of a REG_SZ value.
        written = Write(REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
    }
    // Goes back one step at a time: an old value is rewritten with its old type; otherwise the
    // value is deleted, and the key too if it was not there before.
    ~CSamplesPath()
    {
        if (valueExisted)
        {
            Write(savedType, savedValue.data(), static_cast<DWORD>(savedValue.size()));
            return;
        }
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSdkKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS)
        {
            RegDeleteValueA(key, kSamplesPath);
            RegCloseKey(key);
        }
        if (!keyExisted)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSdkKey);
    }
    // A constructor has no result to return, so a test must assert this before it relies on the
    // value; writing under HKEY_LOCAL_MACHINE usually needs elevated rights.
    bool written = false;

private:
    // Serves both the constructor and the destructor. RegCreateKeyExA opens the key if it exists
    // and creates it if not.
    static bool Write(DWORD type, const void* data, DWORD bytes)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSdkKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return false;
        const bool done = RegSetValueExA(key, kSamplesPath, 0, type, static_cast<const BYTE*>(data),
                                         bytes) == ERROR_SUCCESS;
        RegCloseKey(key);
        return done;
    }
    bool keyExisted = false;
    bool valueExisted = false;
    DWORD savedType = REG_SZ;
    std::string savedValue;
};

const char* const kSdkMedia[] = {"t-pot.x",       "map.x",           "ground.dds",
                                 "brick-red.dds", "brick-slate.dds", "brick-sand.dds"};

class BadMediaRegistry : public testing::TestWithParam<const char*>
{
};

TEST_P(BadMediaRegistry, MeshesAndTexturesFromTheSdkFolderRunInFull)
{
    // The working folder keeps what is opened by bare name; the rest moves
    // into <sdk>\Media.
    const std::string folder = CopyRunFolder();
    // The suffix matters: MakeEmptyFolder wipes the folder of the same name, so without it the
    // copy just made would be lost.
    const std::string sdk = MakeEmptyFolder(".sdk");
    ASSERT_TRUE(CreateDirectoryA((sdk + "\\Media").c_str(), nullptr));
    // Moved, not copied, so a file that loads cannot have come from the working folder.
    for (const char* name : kSdkMedia)
        ASSERT_TRUE(MoveFileA((folder + "\\" + name).c_str(), (sdk + "\\Media\\" + name).c_str()))
            << name;

    // Must stay in scope until the program has run. Its destructor also restores the registry when
    // an ASSERT below leaves the test early.
    CSamplesPath samples(sdk + GetParam());
    ASSERT_TRUE(samples.written);
    const ProgramRun run = RunProgramIn(folder);
    for (const SeenBox& box : run.boxes)
        ADD_FAILURE() << "[" << box.title << "] " << box.text;
    ASSERT_EQ(run.created, S_OK);
    EXPECT_TRUE(run.effect);
    EXPECT_TRUE(run.teapotDrawable);
    EXPECT_EQ(run.teapotTextures, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(run.groundTextures, std::vector<bool>{true});
    EXPECT_EQ(run.framesDrawn, 3);
    EXPECT_TRUE(run.closedCleanly);
}

// Test names may not hold a backslash, so the parameter is turned into words.
std::string SeparatorName(const testing::TestParamInfo<const char*>& info)
{
    return *info.param ? "WithTrailingSeparator" : "WithoutTrailingSeparator";
}

INSTANTIATE_TEST_SUITE_P(SamplesPath, BadMediaRegistry, testing::Values("", "\\"), SeparatorName);

TEST(BadMediaRegistryElsewhere, MeshFoundNowhereWithTheSdkFolderSetIsMissingMedia)
{
    const std::string folder = CopyRunFolder();
    const std::string sdk = MakeEmptyFolder(".sdk");
    CreateDirectoryA((sdk + "\\Media").c_str(), nullptr);
    // The mesh is now in neither place: Media was created empty, and the working copy is deleted.
    DeleteFileA((folder + "\\t-pot.x").c_str());
    CSamplesPath samples(sdk);
    ASSERT_TRUE(samples.written);
    const ProgramRun run = RunProgramIn(folder);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].title, "main");
    EXPECT_EQ(run.boxes[0].text, "Could not load required media.\n\nThis sample will now exit.");
    EXPECT_EQ(run.boxes[0].type, static_cast<unsigned>(MB_ICONERROR));
    EXPECT_TRUE(FAILED(run.created));
    EXPECT_TRUE(run.closedCleanly);
}
} // namespace
