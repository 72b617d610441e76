// Dialog 144 as it is stored in the program file: caption, font, size, styles
// and every control, read back from the linked resource template.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "resources/resource.h"

namespace
{

// Decodes the dialog's resource from the running executable into plain structs and compares them
// with a table of what the dialog should hold. CTemplateReader walks the bytes strictly forward,
// so ReadSettingsTemplate has to ask for the fields in the order in which the template stores
// them; one field skipped or read twice shifts everything behind it. The SettingsDialogTemplate
// fixture repeats this parse before each test, and the tests then look at the header, the styles
// and the controls separately.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kComboBoxClass = 0x0085;
// The id of labels and group boxes is -1, which reads as 0xFFFF in a 16-bit field.
constexpr WORD kNoId = 0xFFFF;

// What a control is, as window class plus type bits of the style: four of the kinds share the
// button class and differ only in those bits.
enum class Kind
{
    GroupBox,
    Label,
    List,
    AutoRadio,
    DefaultButton,
    Button
};

// Positions and sizes are in dialog units, as the template stores them, not in pixels.
struct ExpectedControl
{
    WORD id;
    Kind kind;
    const char* text;
    short x, y, width, height;
};

// Row i is compared with control i, so the rows must keep the template's order, which is the tab
// order too. The radio button test reaches rows 6 to 8 by index, and a row inserted above them
// moves those numbers. The ampersands belong to the stored text and mark the access keys. For a
// drop-down list the height is that of the opened list.
const ExpectedControl kControls[] = {
    {kNoId, Kind::GroupBox, "Adapter and device", 5, 5, 276, 47},
    {kNoId, Kind::Label, "Display &Adapter:", 16, 17, 98, 10},
    {1002, Kind::List, "", 124, 15, 149, 100},
    {kNoId, Kind::Label, "Render &Device:", 16, 34, 98, 10},
    {1000, Kind::List, "", 124, 32, 149, 100},
    {kNoId, Kind::GroupBox, "Display mode settings", 5, 56, 276, 98},
    {1016, Kind::AutoRadio, "&Windowed", 16, 68, 98, 15},
    {1018, Kind::AutoRadio, "&Fullscreen", 16, 83, 98, 15},
    {kNoId, Kind::Label, "Adapter F&ormat:", 16, 103, 98, 8},
    {1003, Kind::List, "", 124, 101, 149, 204},
    {kNoId, Kind::Label, "&Resolution:", 16, 120, 98, 8},
    {1004, Kind::List, "", 124, 118, 149, 204},
    {kNoId, Kind::Label, "R&efresh Rate:", 16, 137, 98, 8},
    {1006, Kind::List, "", 124, 135, 149, 204},
    {kNoId, Kind::GroupBox, "Device settings", 7, 158, 274, 118},
    {kNoId, Kind::Label, "&Back Buffer Format:", 16, 173, 98, 8},
    {1007, Kind::List, "", 124, 170, 149, 100},
    {kNoId, Kind::Label, "De&pth/Stencil Buffer Format:", 16, 190, 98, 8},
    {1008, Kind::List, "", 124, 187, 149, 100},
    {kNoId, Kind::Label, "&Multisample Type:", 16, 207, 98, 10},
    {1005, Kind::List, "", 124, 204, 149, 100},
    {kNoId, Kind::Label, "Multisample &Quality:", 16, 224, 98, 8},
    {1011, Kind::List, "", 124, 221, 149, 100},
    {kNoId, Kind::Label, "&Vertex Processing:", 16, 241, 98, 8},
    {1009, Kind::List, "", 124, 238, 149, 100},
    {kNoId, Kind::Label, "Present &Interval:", 16, 258, 98, 8},
    {1010, Kind::List, "", 124, 255, 149, 100},
    {1, Kind::DefaultButton, "OK", 86, 286, 50, 14},
    {2, Kind::Button, "Cancel", 152, 286, 50, 14},
};

struct ParsedControl
{
    DWORD style;
    short x, y, width, height;
    WORD id;
    WORD classAtom; // 0 when the class is given by name
    std::string text;
};

// The point size and the face stay zero and empty when the style lacks DS_SETFONT.
struct ParsedDialog
{
    DWORD style;
    WORD itemCount;
    short x, y, width, height;
    std::string caption;
    WORD pointSize;
    std::string fontFace;
    std::vector<ParsedControl> controls;
};

// Reads the classic (non-extended) dialog template layout.
class CTemplateReader
{
public:
    explicit CTemplateReader(const BYTE* start) : base(start), at(start) {}

    WORD Word()
    {
        WORD value;
        // Copying the bytes asks for no alignment of the read position.
        memcpy(&value, at, sizeof value);
        at += sizeof value;
        return value;
    }
    DWORD Dword()
    {
        DWORD value;
        memcpy(&value, at, sizeof value);
        at += sizeof value;
        return value;
    }
    // Coordinates are signed: the word 0xFFFB comes back as -5.
    short Short() { return static_cast<short>(Word()); }
    std::string String()
    {
        // Consumes the terminating zero word too, so the next read starts behind the string. Only
        // the low byte of each 16-bit character is kept, which is enough for ASCII text.
        std::string text;
        for (WORD c = Word(); c != 0; c = Word())
            text += static_cast<char>(c);
        return text;
    }
    // A name or an ordinal; returns the ordinal, 0 for a name (kept in text).
    WORD NameOrOrdinal(std::string* text)
    {
        WORD first;
        // Looks at the word without moving on: if it is not the 0xFFFF marker, it is already the
        // first character of a name, or the zero of an empty one, and String has to read it again.
        memcpy(&first, at, sizeof first);
        if (first == 0xFFFF)
        {
            // Steps over the marker; the ordinal is the word behind it.
            Word();
            return Word();
        }
        std::string name = String();
        if (text)
            *text = name;
        return 0;
    }
    void AlignToDword()
    {
        // Counts from the start of the template: offset 30 moves on to 32, and offset 32 stays.
        while ((at - base) % 4 != 0)
            ++at;
    }

private:
    const BYTE* base;
    const BYTE* at;
};

bool ReadSettingsTemplate(ParsedDialog& dialog)
{
    // A null module means the executable of the process, so the resource has to be linked into the
    // test program itself.
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(IDD_SELECTDEVICE), RT_DIALOG);
    if (!resource)
        return false;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(loaded));
    if (!bytes)
        return false;

    CTemplateReader reader(bytes);
    dialog.style = reader.Dword();
    reader.Dword(); // extended style
    dialog.itemCount = reader.Word();
    dialog.x = reader.Short();
    dialog.y = reader.Short();
    dialog.width = reader.Short();
    dialog.height = reader.Short();
    reader.NameOrOrdinal(nullptr); // menu
    reader.NameOrOrdinal(nullptr); // class
    dialog.caption = reader.String();
    // Without this style the bytes hold no font fields, and reading them anyway would eat into the
    // first control.
    if (dialog.style & DS_SETFONT)
    {
        dialog.pointSize = reader.Word();
        dialog.fontFace = reader.String();
    }
    for (WORD i = 0; i < dialog.itemCount; ++i)
    {
        // Items start on DWORD boundaries, while the string or the word before them may end
        // between two.
        reader.AlignToDword();
        ParsedControl control;
        control.style = reader.Dword();
        reader.Dword();
        control.x = reader.Short();
        control.y = reader.Short();
        control.width = reader.Short();
        control.height = reader.Short();
        control.id = reader.Word();
        control.classAtom = reader.NameOrOrdinal(nullptr);
        reader.NameOrOrdinal(&control.text);
        WORD extra = reader.Word();
        for (WORD b = 0; b < extra; b += 2)
            reader.Word();
        dialog.controls.push_back(control);
    }
    return true;
}

class SettingsDialogTemplate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The classic layout starts with the style, not the 0xFFFF signature
        // of the extended one.
        ASSERT_TRUE(ReadSettingsTemplate(dialog));
        // An extended template opens with the words 1 and 0xFFFF, which read as one little-endian
        // DWORD give 0xFFFF0001.
        ASSERT_NE(0xFFFF0001u, dialog.style);
    }
    ParsedDialog dialog{};
};

TEST_F(SettingsDialogTemplate, HasCaptionFontAndSize)
{
    EXPECT_EQ("Direct3D Settings", dialog.caption);
    EXPECT_EQ(8, dialog.pointSize);
    EXPECT_EQ("MS Shell Dlg", dialog.fontFace);
    EXPECT_EQ(289, dialog.width);
    EXPECT_EQ(302, dialog.height);
}

TEST_F(SettingsDialogTemplate, IsCentredModalPopupWithSystemMenu)
{
    const DWORD required =
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    EXPECT_EQ(required, dialog.style & required);
    EXPECT_EQ(0u, dialog.style & (WS_THICKFRAME | WS_CHILD | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
}

TEST_F(SettingsDialogTemplate, HoldsEveryControlInOrderWithItsTextPositionAndSize)
{
    const size_t expectedCount = sizeof kControls / sizeof kControls[0];
    // Asserted because the loop uses one index for both lists.
    ASSERT_EQ(expectedCount, dialog.controls.size());
    for (size_t i = 0; i < expectedCount; ++i)
    {
        const ExpectedControl& expected = kControls[i];
        const ParsedControl& actual = dialog.controls[i];
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + expected.text + "\"");
        EXPECT_EQ(expected.id, actual.id);
        EXPECT_EQ(expected.text, actual.text);
        EXPECT_EQ(expected.x, actual.x);
        EXPECT_EQ(expected.y, actual.y);
        EXPECT_EQ(expected.width, actual.width);
        EXPECT_EQ(expected.height, actual.height);
        EXPECT_TRUE(actual.style & WS_CHILD);
        EXPECT_TRUE(actual.style & WS_VISIBLE);
        EXPECT_FALSE(actual.style & WS_DISABLED);
        switch (expected.kind)
        {
        case Kind::GroupBox:
            EXPECT_EQ(kButtonClass, actual.classAtom);
            // The button type is a number in the low bits, not a set of flags. A plain bit test
            // would find BS_DEFPUSHBUTTON (1) inside BS_AUTORADIOBUTTON (9), so the whole field is
            // masked out and compared.
            EXPECT_EQ(static_cast<DWORD>(BS_GROUPBOX), actual.style & BS_TYPEMASK);
            break;
        case Kind::Label:
            EXPECT_EQ(kStaticClass, actual.classAtom);
            EXPECT_EQ(static_cast<DWORD>(SS_LEFT), actual.style & SS_TYPEMASK);
            break;
        case Kind::List:
            EXPECT_EQ(kComboBoxClass, actual.classAtom);
            // CBS_DROPDOWNLIST is 3, both low bits set; the simple (1) and the editable drop-down
            // (2) styles differ under this mask.
            EXPECT_EQ(static_cast<DWORD>(CBS_DROPDOWNLIST), actual.style & 0x3);
            // A sorted list would leave the order in which the dialog adds its items.
            EXPECT_FALSE(actual.style & CBS_SORT);
            EXPECT_TRUE(actual.style & WS_TABSTOP);
            break;
        case Kind::AutoRadio:
            EXPECT_EQ(kButtonClass, actual.classAtom);
            EXPECT_EQ(static_cast<DWORD>(BS_AUTORADIOBUTTON), actual.style & BS_TYPEMASK);
            break;
        case Kind::DefaultButton:
            EXPECT_EQ(kButtonClass, actual.classAtom);
            EXPECT_EQ(static_cast<DWORD>(BS_DEFPUSHBUTTON), actual.style & BS_TYPEMASK);
            break;
        case Kind::Button:
            EXPECT_EQ(kButtonClass, actual.classAtom);
            EXPECT_EQ(static_cast<DWORD>(BS_PUSHBUTTON), actual.style & BS_TYPEMASK);
            break;
        }
    }
}

TEST_F(SettingsDialogTemplate, RadioButtonsFormOneGroup)
{
    // The two mode buttons must exclude each other; the label after them
    // closes the group.
    ASSERT_EQ(1016, dialog.controls[6].id);
    EXPECT_TRUE(dialog.controls[6].style & WS_GROUP);
    EXPECT_FALSE(dialog.controls[7].style & WS_GROUP);
    EXPECT_TRUE(dialog.controls[8].style & WS_GROUP);
}

} // namespace
