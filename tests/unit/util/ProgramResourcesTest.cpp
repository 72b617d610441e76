// The resources that parallax.exe carries, read from the built program loaded
// as a data file: the menu, the accelerator table, the icon group, the version
// resource and the manifest.
#include <windows.h>

#include "resources/resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// The path CMake passes is a host path; Windows wants backslashes, and on a
// Linux host the file system is drive Z: under Wine.
std::string ProgramPath()
{
    // The leading slash is tested before the slashes are turned, as afterwards it would no longer
    // be found. "/build/parallax.exe" becomes "Z:\build\parallax.exe".
    std::string path = PARALLAX_EXE_PATH;
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Maps the program anew for each test and unmaps it afterwards. RawResource hands out copies, so
// its bytes do not depend on the module staying loaded.
class ProgramResources : public testing::Test
{
protected:
    void SetUp() override
    {
        // As a data file the program is only mapped for its resources; none of its code runs and
        // its imports are not resolved.
        module = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << ProgramPath() << " error " << GetLastError();
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp has failed, and then there is no module to free.
        if (module)
            FreeLibrary(module);
    }

    // The raw bytes of one resource, empty when it is missing.
    std::vector<BYTE> RawResource(int id, LPCSTR type) const
    {
        HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
        if (!found)
            return {};
        HGLOBAL loaded = LoadResource(module, found);
        // Points into the mapped module, so there is nothing to unlock or free, but the bytes are
        // valid only until FreeLibrary. The vector returned below is a copy.
        const BYTE* bytes = static_cast<const BYTE*>(LockResource(loaded));
        if (!bytes)
            return {};
        return std::vector<BYTE>(bytes, bytes + SizeofResource(module, found));
    }

    HMODULE module = nullptr;
};

// Returns the text as stored, with the & of the mnemonic and the tab before the key name. Text
// beyond 127 characters would be cut.
std::string MenuText(HMENU menu, UINT position)
{
    char text[128] = "";
    GetMenuStringA(menu, position, text, sizeof(text), MF_BYPOSITION);
    return text;
}

// Low byte first, as resources store it: the bytes 09 00 give 9. The caller must make sure that
// offset + 1 is within the vector.
WORD Word(const std::vector<BYTE>& bytes, size_t offset)
{
    return static_cast<WORD>(bytes[offset] | bytes[offset + 1] << 8);
}

// The high word is cast before the shift, because as an int a value from 0x8000 up would be
// shifted into the sign bit.
DWORD Dword(const std::vector<BYTE>& bytes, size_t offset)
{
    return Word(bytes, offset) | static_cast<DWORD>(Word(bytes, offset + 2)) << 16;
}
} // namespace

TEST_F(ProgramResources, MenuHasFilePopupWithConfigSeparatorAndExit)
{
    // The number is written out and not taken from the header, so a changed constant cannot move
    // both sides of the check. CommandNumbersMatchTheHeader ties the header to the same numbers.
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(141));
    ASSERT_NE(menu, nullptr);

    ASSERT_EQ(GetMenuItemCount(menu), 1);
    EXPECT_EQ(MenuText(menu, 0), "&File");
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(GetMenuItemCount(file), 3);

    EXPECT_EQ(GetMenuItemID(file, 0), 40002u);
    // The part after the tab is only shown to the user. The key itself works through the
    // accelerator table, where F2 has the same command, 40002.
    EXPECT_EQ(MenuText(file, 0), "Config &display...\tF2");

    MENUITEMINFOA separator = {};
    // The size must be set before the call, which uses it to tell which form of the structure it
    // was given.
    separator.cbSize = sizeof(separator);
    separator.fMask = MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfoA(file, 1, TRUE, &separator));
    EXPECT_TRUE(separator.fType & MFT_SEPARATOR);

    EXPECT_EQ(GetMenuItemID(file, 2), 40006u);
    EXPECT_EQ(MenuText(file, 2), "E&xit\tESC");

    // Also destroys the File popup, which belongs to this menu.
    DestroyMenu(menu);
}

TEST_F(ProgramResources, CommandNumbersMatchTheHeader)
{
    EXPECT_EQ(IDI_MAIN_ICON, 101);
    EXPECT_EQ(IDR_MAIN_ACCEL, 113);
    EXPECT_EQ(IDR_MAIN_MENU, 141);
    EXPECT_EQ(IDM_CHANGEDEVICE, 40002);
    EXPECT_EQ(IDM_TOGGLEFULLSCREEN, 40003);
    EXPECT_EQ(IDM_EXIT, 40006);
}

TEST_F(ProgramResources, AcceleratorTableHasTheSixKeys)
{
    // Raw entries: flags, key, command, padding; the last entry carries 0x80.
    const std::vector<BYTE> raw = RawResource(113, MAKEINTRESOURCEA(9)); // RT_ACCELERATOR
    // Six entries of eight bytes, 48 in all. The loop below reads no further than this size
    // allows.
    ASSERT_EQ(raw.size(), 6u * 8u);
    using Entry = std::tuple<WORD, WORD, WORD>; // flags, key, command
    // A set leaves the order of the entries open, but a duplicate in place of a missing key would
    // still make it too small to match.
    std::set<Entry> entries;
    for (size_t i = 0; i < 6; ++i)
    {
        WORD flags = Word(raw, i * 8);
        // Only the last entry may carry the end mark: one set earlier would end the table there.
        // It is masked off before the entries are compared.
        EXPECT_EQ((flags & 0x80) != 0, i == 5) << "end mark on entry " << i;
        entries.insert(
            Entry(static_cast<WORD>(flags & ~0x80), Word(raw, i * 8 + 2), Word(raw, i * 8 + 4)));
    }

    const WORD plain = FVIRTKEY | FNOINVERT;
    const WORD withAlt = FVIRTKEY | FNOINVERT | FALT;
    // Escape and Alt+X share the exit command, so the six keys give five different commands.
    const std::set<Entry> expected = {
        Entry(plain, VK_ESCAPE, 40006),
        Entry(plain, VK_F2, 40002),
        Entry(withAlt, VK_RETURN, 40003),
        Entry(withAlt, 'X', 40006),
        Entry(plain, VK_F1, 40010),
        Entry(plain, VK_F12, 40011),
    };
    EXPECT_EQ(entries, expected);
}

TEST_F(ProgramResources, AcceleratorTableLoadsWithTheSameEntries)
{
    HACCEL table = LoadAcceleratorsA(module, MAKEINTRESOURCEA(113));
    ASSERT_NE(table, nullptr);
    // Two slots more than needed, so that a seventh entry would show in the count and not be cut
    // off unseen.
    ACCEL entries[8] = {};
    const int count = CopyAcceleratorTableA(table, entries, 8);
    DestroyAcceleratorTable(table);

    ASSERT_EQ(count, 6);
    std::set<std::tuple<int, int, int>> loaded;
    for (int i = 0; i < count; ++i)
        loaded.insert({entries[i].fVirt & ~0x80, entries[i].key, entries[i].cmd});
    const std::set<std::tuple<int, int, int>> expected = {
        {FVIRTKEY | FNOINVERT, VK_ESCAPE, 40006},
        {FVIRTKEY | FNOINVERT, VK_F2, 40002},
        {FVIRTKEY | FNOINVERT | FALT, VK_RETURN, 40003},
        {FVIRTKEY | FNOINVERT | FALT, 'X', 40006},
        {FVIRTKEY | FNOINVERT, VK_F1, 40010},
        {FVIRTKEY | FNOINVERT, VK_F12, 40011},
    };
    EXPECT_EQ(loaded, expected);
}

TEST_F(ProgramResources, IconGroupHasNineImagesOfThreeSizesAndDepths)
{
    const std::vector<BYTE> group = RawResource(101, MAKEINTRESOURCEA(14)); // RT_GROUP_ICON
    // The header is three words: reserved, type and count. It must be there before any of them is
    // read.
    ASSERT_GE(group.size(), 6u);
    EXPECT_EQ(Word(group, 0), 0);
    EXPECT_EQ(Word(group, 2), 1); // icons, not cursors
    const WORD count = Word(group, 4);
    ASSERT_EQ(count, 9);
    // Two bytes less than an entry in an .ico file, because a resource entry ends in a two-byte
    // resource id where the file has a four-byte offset. Nine images make 6 + 9 * 14 = 132 bytes.
    constexpr size_t kEntryBytes = 14;
    ASSERT_EQ(group.size(), 6 + count * kEntryBytes);

    std::set<std::pair<int, int>> images; // size, bits per pixel
    for (size_t i = 0; i < count; ++i)
    {
        const size_t entry = 6 + i * kEntryBytes;
        // Offsets within an entry: width at 0, height at 1, bits per pixel at 6, byte count at 8
        // and resource id at 12.
        const int width = group[entry];
        const int height = group[entry + 1];
        const int bits = Word(group, entry + 6);
        const DWORD bytes = Dword(group, entry + 8);
        const WORD id = Word(group, entry + 12);
        SCOPED_TRACE(testing::Message() << width << "x" << height << " at " << bits << " bpp");
        EXPECT_EQ(width, height);
        images.insert({width, bits});

        // The image itself: a DIB of that size and depth, its height counting
        // the colour rows and the mask rows.
        const std::vector<BYTE> image = RawResource(id, MAKEINTRESOURCEA(3)); // RT_ICON
        ASSERT_EQ(image.size(), bytes);
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        // Copied out rather than read through a cast pointer, since the bytes in the vector are
        // not a BITMAPINFOHEADER object.
        std::memcpy(&header, image.data(), sizeof(header));
        EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(header.biWidth, width);
        // A 48 pixel icon therefore has a height of 96 in its header.
        EXPECT_EQ(header.biHeight, 2 * height);
        EXPECT_EQ(header.biBitCount, bits);

        // Shows that Windows accepts the image, beyond its header being right. The const_cast is
        // needed because the parameter is not const; the icon made belongs to the caller.
        HICON icon = CreateIconFromResourceEx(const_cast<BYTE*>(image.data()), bytes, TRUE,
                                              0x00030000, width, height, LR_DEFAULTCOLOR);
        EXPECT_NE(icon, nullptr);
        if (icon)
            DestroyIcon(icon);
    }
    const std::set<std::pair<int, int>> expected = {
        {48, 4}, {48, 8}, {48, 32}, {32, 4}, {32, 8}, {32, 32}, {16, 4}, {16, 8}, {16, 32},
    };
    EXPECT_EQ(images, expected);
}

TEST_F(ProgramResources, IconGroupLoadsAtEachSize)
{
    for (int size : {16, 32, 48})
    {
        SCOPED_TRACE(size);
        // Loaded without LR_SHARED, so the test owns the icon and destroys it.
        HICON icon = static_cast<HICON>(
            LoadImageA(module, MAKEINTRESOURCEA(101), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        ASSERT_NE(icon, nullptr);
        ICONINFO info = {};
        // Creates new bitmaps for the mask and the colours. The caller must delete them apart from
        // the icon, and the colour one is null for a black and white icon.
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP mask = {};
        GetObjectA(info.hbmMask, sizeof(mask), &mask);
        EXPECT_EQ(mask.bmWidth, size);
        DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        DestroyIcon(icon);
    }
}

// What Explorer shows in the file's properties, read as the system reads it.
TEST_F(ProgramResources, VersionResourceNamesTheProductAndItsVersion)
{
    DWORD handle = 0;
    // Works from the path and not from the fixture's module. The handle is a leftover of the
    // interface and is just set to zero.
    const DWORD size = GetFileVersionInfoSizeA(ProgramPath().c_str(), &handle);
    ASSERT_GT(size, 0u);
    // The pointers that VerQueryValueA gives below point into this block, so it must outlive them.
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(ProgramPath().c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each half holds two version numbers, the major one in the high word: 0x00010000 is 1.0, and
    // with the zero low half the version is 1.0.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const std::pair<const char*, const char*> fields[] = {
        {"ProductName", "Parallax Teapot"},
        {"ProductVersion", "1.0.0"},
        {"FileVersion", "1.0.0"},
        {"OriginalFilename", "parallax.exe"},
        {"FileDescription",
         "Parallax Teapot: per-pixel lighting with parallax mapping in Direct3D 9"},
    };
    for (const auto& field : fields)
    {
        SCOPED_TRACE(field.first);
        // The block is named after language 0409, US English, and code page 04B0, which is 1200,
        // Unicode. A string stored under another pair would not be found.
        const std::string query = std::string("\\StringFileInfo\\040904B0\\") + field.first;
        char* value = nullptr;
        ASSERT_TRUE(
            VerQueryValueA(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
        EXPECT_STREQ(value, field.second);
    }
}

// The manifest the loader reads from resource 1: the dialog's controls in
// the current style, no elevation, the systems it is written for, and the
// display's own DPI.
TEST_F(ProgramResources, ManifestAsksForCommonControlsSixInvokerLevelSystemsAndDpiAwareness)
{
    // Type 24 is RT_MANIFEST.
    const std::vector<BYTE> raw = RawResource(1, MAKEINTRESOURCEA(24));
    ASSERT_FALSE(raw.empty());
    // Built from the range of bytes, because a resource has no terminator to stop at.
    const std::string manifest(raw.begin(), raw.end());

    // The parts are searched for as exact text, so a different attribute order or spacing in the
    // manifest fails here even where the XML means the same.
    for (const char* part : {
             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
             "publicKeyToken=\"6595b64144ccf1df\"",
             "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
             "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>", // 7
             "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>", // 8
             "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>", // 8.1
             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>", // 10 and 11
             "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm"
             "</dpiAware>",
             "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
             "PerMonitorV2, PerMonitor</dpiAwareness>",
             "version=\"1.0.0.0\" processorArchitecture=\"amd64\"",
         })
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}
