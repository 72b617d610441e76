// The media search through the DirectX SDK's media folder, with the registry
// value really present: each test writes "DX9SDK Samples Path" itself and
// puts back what was there before. The tests run one at a time (ctest
// resource lock), since they share that value.
#include "util/MediaSearch.h"

#include "tests/unit/util/LockedFile.h"
#include "tests/unit/util/ProgramFolderFile.h"
#include "tests/unit/util/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
const char kSdkKey[] = "Software\\Microsoft\\DirectX SDK";
const char kSamplesPath[] = "DX9SDK Samples Path";
constexpr int kPathSize = MAX_PATH;
const HRESULT kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// Owns the samples-path value for one test: removes it at the start, and at
// the end restores what was there (or removes the key if the test made it).
class CSdkRegistryValue
{
public:
    CSdkRegistryValue()
    {
        HKEY key = nullptr;
        keyExisted = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSdkKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (keyExisted)
        {
            DWORD bytes = 0;
            if (RegQueryValueExA(key, kSamplesPath, nullptr, &savedType, nullptr, &bytes) ==
                ERROR_SUCCESS)
            {
                saved.resize(bytes);
                valueExisted = RegQueryValueExA(key, kSamplesPath, nullptr, &savedType,
                                                saved.data(), &bytes) == ERROR_SUCCESS;
            }
            RegCloseKey(key);
        }
        Remove();
    }

    ~CSdkRegistryValue()
    {
        if (valueExisted)
            Set(savedType, saved.data(), static_cast<DWORD>(saved.size()));
        else
            Remove();
        if (!keyExisted)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSdkKey);
    }

    bool Set(DWORD type, const void* data, DWORD bytes)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSdkKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return false;
        const bool written = RegSetValueExA(key, kSamplesPath, 0, type,
                                            static_cast<const BYTE*>(data), bytes) == ERROR_SUCCESS;
        RegCloseKey(key);
        return written;
    }

    // Stored with its NUL, as a registry editor stores it.
    bool SetString(const std::string& value, DWORD type = REG_SZ)
    {
        return Set(type, value.c_str(), static_cast<DWORD>(value.size() + 1));
    }

    void Remove()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSdkKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS)
        {
            RegDeleteValueA(key, kSamplesPath);
            RegCloseKey(key);
        }
    }

    // Removes the key too, when it is the test's own.
    bool RemoveKey()
    {
        if (keyExisted)
            return false;
        Remove();
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSdkKey);
        return true;
    }

private:
    bool keyExisted = false;
    bool valueExisted = false;
    DWORD savedType = REG_NONE;
    std::vector<BYTE> saved;
};

class SdkMediaFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        sdk = folder.Path() + "\\sdk";
        media = sdk + "\\Media\\";
        ASSERT_TRUE(folder.MakeFolder("sdk\\Media"));
        ASSERT_TRUE(registry.SetString(sdk));
        std::memset(buffer, '#', sizeof(buffer));
    }

    CScratchFolder folder;
    CSdkRegistryValue registry;
    std::string sdk;   // the registry value
    std::string media; // the root it gives, ending in a separator
    char buffer[kPathSize];
};

using SdkMediaRoot = SdkMediaFolder;
} // namespace

TEST_F(SdkMediaRoot, IsTheSamplesPathFollowedByMedia)
{
    EXPECT_EQ(GetMediaSearchRoot(buffer, kPathSize), S_OK);

    EXPECT_EQ(std::string(buffer), sdk + "\\Media\\");
}

TEST_F(SdkMediaRoot, ValueEndingInSeparatorGivesDoubledSeparator)
{
    ASSERT_TRUE(registry.SetString("C:\\DXSDK\\"));

    EXPECT_EQ(GetMediaSearchRoot(buffer, kPathSize), S_OK);

    EXPECT_STREQ(buffer, "C:\\DXSDK\\\\Media\\");
}

TEST_F(SdkMediaRoot, ExpandableStringIsTakenAsItStands)
{
    ASSERT_TRUE(registry.SetString("%ProgramFiles%\\DXSDK", REG_EXPAND_SZ));

    EXPECT_EQ(GetMediaSearchRoot(buffer, kPathSize), S_OK);

    EXPECT_STREQ(buffer, "%ProgramFiles%\\DXSDK\\Media\\");
}

TEST_F(SdkMediaRoot, StringStoredWithoutItsNulEndsAtItsLength)
{
    const char value[] = "C:\\DXSDK";
    ASSERT_TRUE(registry.Set(REG_SZ, value, sizeof(value) - 1));

    EXPECT_EQ(GetMediaSearchRoot(buffer, kPathSize), S_OK);

    EXPECT_STREQ(buffer, "C:\\DXSDK\\Media\\");
}

TEST_F(SdkMediaRoot, MissingValueFailsWithEmptyBuffer)
{
    registry.Remove();

    EXPECT_EQ(GetMediaSearchRoot(buffer, kPathSize), E_FAIL);

    EXPECT_STREQ(buffer, "");
}

TEST_F(SdkMediaRoot, MissingKeyFailsWithEmptyBuffer)
{
    if (!registry.RemoveKey())
        GTEST_SKIP() << "the SDK key belongs to an installed SDK";

    EXPECT_EQ(GetMediaSearchRoot(buffer, kPathSize), E_FAIL);

    EXPECT_STREQ(buffer, "");
}

// A value of another type is refused as if it were absent, even when its
// bytes would read as a folder name.
TEST_F(SdkMediaRoot, ValueThatIsNoStringIsRefused)
{
    const char bytes[] = "C:\\\0";        // as a DWORD: the bytes 'C' ':' '\' NUL
    const char multi[] = "C:\\DXSDK\0\0"; // REG_MULTI_SZ with one string
    struct Case
    {
        DWORD type;
        const void* data;
        DWORD size;
    };
    const Case cases[] = {
        {REG_DWORD, bytes, 4},
        {REG_BINARY, multi, 9},
        {REG_MULTI_SZ, multi, sizeof(multi)},
        {REG_NONE, multi, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(registry.Set(c.type, c.data, c.size));
        std::memset(buffer, '#', sizeof(buffer));

        EXPECT_EQ(GetMediaSearchRoot(buffer, kPathSize), E_FAIL);

        EXPECT_STREQ(buffer, "");
    }
}

TEST_F(SdkMediaRoot, MustFitTheBufferWithMedia)
{
    const std::string value = "C:\\DXSDK";
    ASSERT_TRUE(registry.SetString(value));
    const int length = static_cast<int>(value.size());
    const int mediaLength = 7; // "\Media\"

    EXPECT_EQ(GetMediaSearchRoot(buffer, length + mediaLength + 1), S_OK);
    EXPECT_STREQ(buffer, "C:\\DXSDK\\Media\\");

    // The value fits but the suffix does not: the buffer keeps the value.
    for (int size : {length + mediaLength, length + 1})
    {
        SCOPED_TRACE(size);
        std::memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(GetMediaSearchRoot(buffer, size), E_INVALIDARG);
        EXPECT_EQ(std::string(buffer), value);
    }
}

TEST_F(SdkMediaRoot, ValueLongerThanTheBufferFailsWithinTheBuffer)
{
    const std::string value = "C:\\DXSDK";
    ASSERT_TRUE(registry.SetString(value));

    for (int size : {static_cast<int>(value.size()), 4, 1})
    {
        SCOPED_TRACE(size);
        std::memset(buffer, '#', sizeof(buffer));

        EXPECT_EQ(GetMediaSearchRoot(buffer, size), E_FAIL);

        EXPECT_LT(std::strlen(buffer), static_cast<size_t>(size));
        for (int i = size; i < kPathSize; ++i)
            ASSERT_EQ(buffer[i], '#') << "byte " << i << " written past the size";
    }
}

TEST_F(SdkMediaRoot, RejectsBadArgumentsBeforeWriting)
{
    EXPECT_EQ(GetMediaSearchRoot(nullptr, kPathSize), E_INVALIDARG);
    for (int size : {0, -1})
    {
        EXPECT_EQ(GetMediaSearchRoot(buffer, size), E_INVALIDARG);
        EXPECT_EQ(buffer[0], '#');
    }
}

TEST_F(SdkMediaFolder, FindsFileInMediaFolder)
{
    ASSERT_TRUE(folder.WriteFile("sdk\\Media\\t-pot.x"));

    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "t-pot.x"), S_OK);

    EXPECT_EQ(std::string(buffer), media + "t-pot.x");
}

TEST_F(SdkMediaFolder, FindsRelativeNameInMediaFolderByFinalComponent)
{
    ASSERT_TRUE(folder.WriteFile("sdk\\Media\\wood.bmp"));

    for (const char* name : {"models\\textures\\wood.bmp", "textures/wood.bmp"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(LocateMediaFile(buffer, kPathSize, name), S_OK);
        EXPECT_EQ(std::string(buffer), media + "wood.bmp");
    }
}

TEST_F(SdkMediaFolder, TriesFullPathThenFinalComponentThenMediaFolder)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> files;
        std::string expected;
        HRESULT result;
    };
    const Case cases[] = {
        {"everywhere",
         {"models\\t-pot.x", "t-pot.x", "sdk\\Media\\t-pot.x"},
         folder.FullPath("models\\t-pot.x"),
         S_OK},
        {"current folder and media folder", {"t-pot.x", "sdk\\Media\\t-pot.x"}, "t-pot.x", S_OK},
        {"media folder only", {"sdk\\Media\\t-pot.x"}, media + "t-pot.x", S_OK},
        {"media folder, wrong subfolder",
         {"sdk\\Media\\models\\t-pot.x"},
         "models\\t-pot.x",
         kFileNotFound},
        {"nowhere", {}, "models\\t-pot.x", kFileNotFound},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const char* file : c.files)
            ASSERT_TRUE(folder.WriteFile(file));

        EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "models\\t-pot.x"), c.result);
        EXPECT_EQ(std::string(buffer), c.expected);

        for (const char* file : c.files)
            DeleteFileA(folder.FullPath(file).c_str());
    }
}

// The program's folder comes after the SDK's: where the SDK folder has the
// file, the search gives what it always gave.
TEST_F(SdkMediaFolder, ProgramFolderComesAfterTheMediaFolder)
{
    CProgramFolderFile beside("t-pot.x");
    ASSERT_TRUE(beside.Write());
    const std::string name = "models\\" + beside.name;

    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, name.c_str()), S_OK);
    EXPECT_EQ(std::string(buffer), CProgramFolderFile::Folder() + beside.name);

    ASSERT_TRUE(folder.WriteFile("sdk\\Media\\" + beside.name));
    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, name.c_str()), S_OK);
    EXPECT_EQ(std::string(buffer), media + beside.name);

    registry.Remove();
    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, name.c_str()), S_OK);
    EXPECT_EQ(std::string(buffer), CProgramFolderFile::Folder() + beside.name);
}

TEST_F(SdkMediaFolder, DoubledSeparatorIsKeptAndStillOpens)
{
    ASSERT_TRUE(registry.SetString(sdk + "\\"));
    ASSERT_TRUE(folder.WriteFile("sdk\\Media\\t-pot.x"));

    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "t-pot.x"), S_OK);

    EXPECT_EQ(std::string(buffer), sdk + "\\\\Media\\t-pot.x");
}

TEST_F(SdkMediaFolder, NotFoundGivesBackTheNameAsPassed)
{
    ASSERT_TRUE(folder.WriteFile("sdk\\Media\\other.x"));

    for (const char* name : {"missing.x", "models\\missing.x", "models/missing.x"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(LocateMediaFile(buffer, kPathSize, name), kFileNotFound);
        EXPECT_STREQ(buffer, name);
    }
}

TEST_F(SdkMediaFolder, NameEndingInSeparatorIsNotFound)
{
    ASSERT_TRUE(folder.MakeFolder("models"));
    // Neither the folders themselves nor the media folder open as files.
    for (const char* name : {"models\\", "models/", "sdk\\Media\\", "missing\\"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(LocateMediaFile(buffer, kPathSize, name), kFileNotFound);
        EXPECT_STREQ(buffer, name);
    }
}

TEST_F(SdkMediaFolder, LockedFileIsPassedOverForTheNextCandidate)
{
    ASSERT_TRUE(folder.WriteFile("t-pot.x"));
    ASSERT_TRUE(folder.WriteFile("sdk\\Media\\t-pot.x"));
    CLockedFile locked(folder.FullPath("t-pot.x"));
    ASSERT_TRUE(locked.IsLocked());

    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "t-pot.x"), S_OK);
    EXPECT_EQ(std::string(buffer), media + "t-pot.x");

    CLockedFile lockedToo(media + "t-pot.x");
    ASSERT_TRUE(lockedToo.IsLocked());
    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "t-pot.x"), kFileNotFound);
    EXPECT_STREQ(buffer, "t-pot.x");
}

TEST_F(SdkMediaFolder, RootPlusNameMustFitTheBuffer)
{
    // A long media folder, so that the root and name outgrow the buffer while
    // the name's full path in the current folder still fits.
    const std::string longSdk = sdk + "\\" + std::string(100, 'd');
    ASSERT_TRUE(folder.MakeFolder("sdk\\" + std::string(100, 'd') + "\\Media"));
    ASSERT_TRUE(folder.WriteFile("sdk\\" + std::string(100, 'd') + "\\Media\\t-pot.x"));
    ASSERT_TRUE(registry.SetString(longSdk));
    const std::string root = longSdk + "\\Media\\";
    const int fits = static_cast<int>(root.size() + std::strlen("t-pot.x")) + 1;
    ASSERT_LT(folder.FullPath("t-pot.x").size() + 1, static_cast<size_t>(fits - 1));
    std::vector<char> big(fits + 16);

    // The media-folder candidate does not fit: the search has nothing left.
    EXPECT_EQ(LocateMediaFile(big.data(), fits - 1, "t-pot.x"), kFileNotFound);
    EXPECT_STREQ(big.data(), "t-pot.x");

    EXPECT_EQ(LocateMediaFile(big.data(), fits, "t-pot.x"), S_OK);
    EXPECT_EQ(std::string(big.data()), root + "t-pot.x");
}

// A root that does not fit the buffer is a folder that cannot be searched:
// not found, and the caller gets the name back.
TEST_F(SdkMediaFolder, RootThatDoesNotFitEndsAsNotFoundWithTheName)
{
    const std::string longSdk = sdk + "\\" + std::string(100, 'd');
    ASSERT_TRUE(registry.SetString(longSdk));
    std::vector<char> big(1024);

    const int valueFits = static_cast<int>(longSdk.size()) + 1;
    for (int size : {valueFits, valueFits - 1})
    {
        SCOPED_TRACE(size == valueFits ? "the value fits, the media suffix does not"
                                       : "the value itself does not fit");
        EXPECT_EQ(LocateMediaFile(big.data(), size, "t-pot.x"), kFileNotFound);
        EXPECT_STREQ(big.data(), "t-pot.x");
    }
}

// The usual case under Wine and on most machines: no SDK at all. A file
// found nowhere still comes back as not found with its name.
TEST_F(SdkMediaFolder, WithoutTheValueAMissingFileIsNotFoundWithItsName)
{
    struct Case
    {
        const char* what;
        std::function<bool()> prepare;
    };
    const Case cases[] = {
        {"no value",
         [this]
         {
             registry.Remove();
             return true;
         }},
        {"no key", [this] { return registry.RemoveKey(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.prepare())
            continue; // the key belongs to an installed SDK
        for (const char* name : {"t-pot.x", "models\\t-pot.x", "models\\"})
        {
            SCOPED_TRACE(name);
            std::memset(buffer, '#', sizeof(buffer));
            EXPECT_EQ(LocateMediaFile(buffer, kPathSize, name), kFileNotFound);
            EXPECT_STREQ(buffer, name);
        }
    }
}

TEST_F(SdkMediaFolder, WithoutTheValueCurrentFolderStillWorks)
{
    registry.Remove();
    ASSERT_TRUE(folder.WriteFile("t-pot.x"));

    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "t-pot.x"), S_OK);
    EXPECT_EQ(std::string(buffer), folder.FullPath("t-pot.x"));

    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "models\\t-pot.x"), S_OK);
    EXPECT_STREQ(buffer, "t-pot.x");
}

TEST_F(SdkMediaFolder, NonStringValueIsTreatedAsAbsent)
{
    const DWORD number = 0x005C3A43; // the bytes of "C:\" and a NUL
    ASSERT_TRUE(registry.Set(REG_DWORD, &number, sizeof(number)));

    EXPECT_EQ(LocateMediaFile(buffer, kPathSize, "t-pot.x"), kFileNotFound);

    EXPECT_STREQ(buffer, "t-pot.x");
}
