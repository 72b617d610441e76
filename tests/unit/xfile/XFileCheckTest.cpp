// Our X-file reader in front of the platform's: the run folder's meshes and
// well-formed files of every form pass and name their textures; each damage
// that crashed or hung the platform's reader is refused with what and where.
#include "xfile/XFileCheck.h"
#include "tests/support/ExactCopy.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Collects what the reader reports, the texture names in order of arrival and the greatest depth,
// for the tests to read after Check() returns.
class CTextureNames : public IXFileVisitor
{
public:
    void OnObjectOpened(const char*, size_t, int depth) override
    {
        deepest = depth > deepest ? depth : deepest;
    }
    void OnTextureFilename(const char* text, size_t length) override
    {
        // Copied by length into a string of its own, because Check()'s copy of the file is gone by
        // the time the names are looked at.
        names.emplace_back(text, length);
    }
    std::vector<std::string> names;
    int deepest = 0;
};

// Folds the verdict into one string, "ok" or the fault's text with its byte, so a single
// comparison covers result, reason and place. With names left null the file is checked without a
// visitor.
std::string Check(const std::string& bytes, CTextureNames* names = nullptr)
{
    const CExactCopy file(bytes);
    char fault[160] = "";
    return CheckXFile(file.Data(), file.Size(), fault, sizeof(fault), names) ? "ok" : fault;
}

// Builds depth objects, each inside the one before. A level takes 13 bytes: 2 for the name token,
// 4 for its length, 5 for "Frame" and 2 for the brace. The 65th opening brace is therefore at 16 +
// 64 * 13 + 11 = 859, the byte the deep nesting rows expect. 100000 levels give the same byte,
// since the reader stops there.
std::string Nested(int depth, const char* header = "xof 0303bin 0032")
{
    CXTokens x(header);
    for (int i = 0; i < depth; ++i)
        x.Name("Frame").Open();
    for (int i = 0; i < depth; ++i)
        x.Close();
    return x.bytes;
}

// The text twin of Nested(). The header line is 17 bytes and a level's "Frame {" 7, so the 65th
// brace is at 17 + 64 * 7 + 6 = 471.
std::string TextNested(int depth)
{
    std::string text = "xof 0303txt 0032\n";
    for (int i = 0; i < depth; ++i)
        text += "Frame {";
    for (int i = 0; i < depth; ++i)
        text += "}";
    return text;
}

TEST(XFileCheck, TheRunFoldersMeshesPassAndNameTheirTextures)
{
    const struct
    {
        const char* file;
        std::vector<std::string> textures;
    } meshes[] = {
        {"t-pot.x", {"brick-red.dds", "brick-slate.dds", "brick-sand.dds"}},
        {"map.x", {"ground.dds"}},
    };
    for (const auto& mesh : meshes)
    {
        const std::vector<uint8_t> bytes =
            ReadFileBytes(std::string(PARALLAX_RUN_DIR) + "/" + mesh.file);
        ASSERT_FALSE(bytes.empty()) << mesh.file;
        CTextureNames names;
        EXPECT_EQ(Check(std::string(bytes.begin(), bytes.end()), &names), "ok") << mesh.file;
        EXPECT_EQ(names.names, mesh.textures) << mesh.file;
        EXPECT_EQ(names.deepest, 4) << mesh.file;
    }
}

TEST(XFileCheck, WellFormedFilesOfEachFormPass)
{
    CTextureNames binary, text;
    EXPECT_EQ(Check(BinaryXQuad("brick-red.dds"), &binary), "ok");
    EXPECT_EQ(binary.names, std::vector<std::string>{"brick-red.dds"});
    EXPECT_EQ(Check(TextXQuad("ground.dds"), &text), "ok");
    EXPECT_EQ(text.names, std::vector<std::string>{"ground.dds"});

    // Doubles, a template with its GUID and keywords, a data reference.
    CXTokens doubles("xof 0302bin 0064");
    // With 0064 in the header an element of this list is 8 bytes, so the count of 3 needs 24
    // bytes, the six dwords written below. Read as 4-byte floats, the list would end after three
    // of them and the rest would be taken for tokens.
    doubles.Name("Mesh").Open().Integers({1}).Token(7).Dword(3);
    for (int i = 0; i < 6; ++i)
        doubles.Dword(0);
    EXPECT_EQ(Check(doubles.Integers({0}).Close().bytes), "ok");
    // The binary counterpart of the text template below: a GUID, FLOAT x, array DWORD n[4] and
    // [...], then a braced name as the data reference. The GUID is 16 raw bytes after its token,
    // with no length in front.
    CXTokens definition;
    definition.Token(31).Name("Vector").Open().Token(5).Raw(std::string(16, '\x11'));
    definition.Token(42).Name("x").Token(20).Token(52).Token(41).Name("n").Token(14);
    definition.Token(3).Dword(4).Token(15).Token(20).Token(14).Token(18).Token(18).Token(18);
    EXPECT_EQ(Check(definition.Token(15).Close().Open().Name("red").Close().bytes), "ok");
    EXPECT_EQ(Check("xof 0303txt 0064\n"
                    "template Vector {\n <3D82AB5E-62DA-11cf-AB39-0020AF71E433>\n"
                    " FLOAT x; array DWORD n[4]; [...]\n}\n"
                    "# hash comment\nFrame root { 1.5e-3; -2; +0.25;;\n { red } }"),
              "ok");

    // The bounds themselves pass.
    EXPECT_EQ(Check(CXTokens().Name(std::string(259, 'n')).Open().Close().bytes), "ok");
    EXPECT_EQ(
        Check(
            CXTokens().Name("TextureFilename").Open().String(std::string(259, 's')).Close().bytes),
        "ok");
    EXPECT_EQ(Check(Nested(64)), "ok");
    EXPECT_EQ(Check(TextNested(64)), "ok");
}

// The string of a TextureFilename object counts as a material's texture only
// inside a Material, and whatever the case of the template names.
TEST(XFileCheck, TheVisitorHearsTexturesOnlyInsideAMaterial)
{
    CTextureNames names;
    CXTokens x;
    x.Name("TextureFilename").Open().String("loose.dds").Close();
    // Of two names before a brace the first is the template and the second the object's own, so
    // "m" must not hide "material". The list in between shows that the reader still knows the
    // enclosing object after plain data.
    x.Name("material").Name("m").Open().Floats({1}).Name("texturefilename").Open();
    x.String("kept.dds").Close().Close();
    ASSERT_EQ(Check(x.bytes, &names), "ok");
    EXPECT_EQ(names.names, std::vector<std::string>{"kept.dds"});
}

// One row of the two tables below. The name becomes part of the test's name, so it must be unique
// within its table and made of letters and digits. The fault is the text Check() must return; a
// null one, used in BadFiles() alone, accepts any refusal, and EdgeFiles() also expects "ok".
struct BadFile
{
    const char* name;
    std::string bytes;
    const char* fault;
};

// GoogleTest finds this through the namespace of BadFile. Without it a failing row would be
// printed as the raw bytes of the struct.
void PrintTo(const BadFile& bad, std::ostream* out)
{
    *out << bad.name;
}

std::string WithByte(std::string bytes, size_t at, char value)
{
    bytes[at] = value;
    return bytes;
}

std::vector<BadFile> BadFiles()
{
    const std::string quad = BinaryXQuad("brick-red.dds");
    // Positions follow from the layout. The header is 16 bytes and a token 2, so the first name's
    // length is at byte 18 and its high byte at 21: 0x80 there turns the 4 of "Mesh" into
    // 0x80000004, 2147483652. Overlong names and strings are blamed at their length, lists at
    // their token, and an unclosed object at the end of the file. In most text rows a newline and
    // "T { " put the next token at 21.
    std::vector<BadFile> files = {
        {"Empty", "", "a file shorter than the 16-byte X file header (at byte 0)"},
        {"NotAnXFile", "BM" + std::string(40, '\0'),
         "not an X file: no \"xof \" at its start (at byte 0)"},
        {"OtherVersion", "xof 0301bin 0032",
         "an X file version other than 0302 and 0303 (at byte 4)"},
        {"OtherForm", "xof 0303cmp 0032",
         "an X file form other than txt, bin, tzip and bzip (at byte 8)"},
        {"OtherFloatSize", "xof 0303bin 0016",
         "a float size other than 0032 and 0064 (at byte 12)"},
        {"CompressedNotInflated", "xof 0303bzip0032\x10\0\0\0",
         "a compressed file that was not inflated (at byte 8)"},
        // What crashed the platform's reader: names and strings kilobytes long.
        {"NameKilobytesLong", CXTokens().Name(std::string(4096, 'n')).Open().Close().bytes,
         "a name of 4096 bytes, longer than 259 (at byte 18)"},
        {"NameOneTooLong", CXTokens().Name(std::string(260, 'n')).Open().Close().bytes,
         "a name of 260 bytes, longer than 259 (at byte 18)"},
        {"StringKilobytesLong", BinaryXQuad(std::string(4096, 's')), nullptr},
        // The length of "Mesh" with its high byte flipped.
        {"FlippedNameLength", WithByte(quad, 21, '\x80'),
         "a name of 2147483652 bytes, longer than 259 (at byte 18)"},
        {"NameRunningPastTheEnd", CXTokens().Token(1).Dword(200).Raw("short").bytes,
         "a name running past the end of the file (at byte 18)"},
        {"UnknownToken", CXTokens().Name("Mesh").Open().Token(4).Close().bytes,
         "a token the binary form does not know (at byte 28)"},
        {"UnknownLargeToken", CXTokens().Token(0xBEEF).bytes,
         "a token the binary form does not know (at byte 16)"},
        {"TokenCutInHalf", CXTokens().Raw("\x0a").bytes,
         "a token cut off by the end of the file (at byte 16)"},
        {"UnopenedBrace", CXTokens().Name("Mesh").Open().Close().Close().bytes,
         "a closing brace without its opening brace (at byte 30)"},
        {"UnclosedBrace", CXTokens().Name("Mesh").Open().Name("Frame").Open().Close().bytes,
         "an object still open at the end of the file (at byte 43)"},
        {"DeepNesting", Nested(65), "braces nested more than 64 deep (at byte 859)"},
        {"VeryDeepNesting", Nested(100000), "braces nested more than 64 deep (at byte 859)"},
        // 2^30 + 1 integers are 4 bytes in 32 bits; 2^29 + 1 doubles too.
        {"CountTimesSizeWraps", CXTokens().Token(6).Dword(0x40000001).Dword(7).bytes,
         "a list whose count runs past the end of the file (at byte 16)"},
        {"DoubleCountTimesSizeWraps",
         CXTokens("xof 0303bin 0064").Token(7).Dword(0x20000001).Dword(0).Dword(0).bytes,
         "a list whose count runs past the end of the file (at byte 16)"},
        {"ListCountOneTooMany", CXTokens().Token(7).Dword(3).Dword(0).Dword(0).bytes,
         "a list whose count runs past the end of the file (at byte 16)"},
        {"StringWithoutSeparator", CXTokens().Token(2).Dword(1).Raw("a").Token(11).bytes,
         "a string not ended by a comma or a semicolon (at byte 23)"},
        {"IntegerCut", CXTokens().Token(3).Raw("\1\2").bytes,
         "an integer cut off by the end of the file (at byte 16)"},
        {"GuidCut", CXTokens().Token(5).Raw("0123456789").bytes,
         "a GUID cut off by the end of the file (at byte 16)"},
        // The text form's lexical bounds.
        {"TextNameTooLong", "xof 0303txt 0032\n" + std::string(260, 'n') + " {}",
         "a name longer than 259 bytes (at byte 17)"},
        {"TextStringTooLong", "xof 0303txt 0032\nT { \"" + std::string(260, 's') + "\"; }",
         "a string longer than 259 bytes (at byte 21)"},
        {"TextStringUnclosed", "xof 0303txt 0032\nT { \"open; }",
         "a string without its closing quote (at byte 21)"},
        {"TextNumberTooLong", "xof 0303txt 0032\nT { " + std::string(65, '7') + "; }",
         "a number longer than 64 characters (at byte 21)"},
        {"TextBadGuid", "xof 0303txt 0032\nT { <3D82AB5E-62DA> }",
         "a '<' that does not begin a GUID (at byte 21)"},
        {"TextStrangeCharacter", "xof 0303txt 0032\nT { @ }",
         "a character that begins no token of the text form (at byte 21)"},
        {"TextLoneSlash", "xof 0303txt 0032\nT { / }",
         "a '/' that does not begin a comment (at byte 21)"},
        {"TextUnopenedBrace", "xof 0303txt 0032\nT { } }",
         "a closing brace without its opening brace (at byte 23)"},
        {"TextUnclosedBrace", "xof 0303txt 0032\nT { U { }",
         "an object still open at the end of the file (at byte 26)"},
        {"TextDeepNesting", TextNested(65), "braces nested more than 64 deep (at byte 471)"},
    };
    return files;
}

class XFileCheckBad : public testing::TestWithParam<BadFile>
{
};

TEST_P(XFileCheckBad, IsRefusedWithWhatAndWhere)
{
    const BadFile& bad = GetParam();
    const std::string fault = Check(bad.bytes);
    // A null fault marks a row whose message is not fixed here; the long string's exact place is
    // worked out in ALongStringIsRefusedAtItsLength.
    if (bad.fault)
        EXPECT_EQ(fault, bad.fault);
    else
        EXPECT_NE(fault, "ok");
}

INSTANTIATE_TEST_SUITE_P(Table, XFileCheckBad, testing::ValuesIn(BadFiles()),
                         [](const testing::TestParamInfo<BadFile>& info)
                         { return std::string(info.param.name); });

TEST(XFileCheck, ALongStringIsRefusedAtItsLength)
{
    const std::string quad = BinaryXQuad(std::string(4096, 's'));
    // The 4-byte length stands right before the string's bytes, and that is where an overlong
    // string is reported. Searching for the run keeps the test free of the quad's layout.
    const size_t at = quad.find(std::string(4096, 's')) - 4;
    EXPECT_EQ(Check(quad), "a string of 4096 bytes, longer than " + std::to_string(259) +
                               " (at byte " + std::to_string(at) + ")");
}

// Every cut of a well-formed file inside its object leaves a token or the
// object unfinished; before the object opens there are only names.
TEST(XFileCheck, EveryCutInsideTheObjectIsRefused)
{
    // Cuts of 16 to 36 bytes are left out because they can be well formed: at 26 the file holds
    // the header and the complete name "Mesh", which passes.
    const std::string binary = BinaryXQuad("brick-red.dds");
    for (size_t size = 0; size < 16; ++size)
        EXPECT_NE(Check(binary.substr(0, size)), "ok") << "binary cut at " << size;
    const size_t binaryOpen = 36; // after the names "Mesh" and "quad"
    // If the writer's layout changes, this stops the test instead of letting the loop cut at the
    // wrong places.
    ASSERT_EQ(binary.substr(binaryOpen, 2), std::string("\x0a\x00", 2));
    // Runs from 37, half of the opening brace's token, to one byte short of the whole file, which
    // itself passes.
    for (size_t size = binaryOpen + 1; size < binary.size(); ++size)
        EXPECT_NE(Check(binary.substr(0, size)), "ok") << "binary cut at " << size;
    const std::string text = TextXQuad("ground.dds");
    // The last cut is at the final brace's own position, so that brace is dropped and the object
    // stays open.
    for (size_t size = text.find('{') + 1; size <= text.rfind('}'); ++size)
        EXPECT_NE(Check(text.substr(0, size)), "ok") << "text cut at " << size;
}

// The length and count fields of a well-formed binary file, found by a walk
// of its tokens of the test's own.
struct CountField
{
    size_t at;      // the field's first byte
    size_t tokenAt; // its token's
    bool list;      // a list's count, else a name's or a string's length
    // Bytes per counted item, 1 for names and strings. It is 64-bit so that a 32-bit count times 8
    // cannot wrap in the test's own sums.
    uint64_t elementBytes;
};

// Copies rather than casts, since a field can be unaligned. The bytes are taken in the machine's
// order, which on Windows is the file's little-endian one; at + 4 must not pass the end.
uint32_t DwordAt(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Steps from token to token, adding up payload sizes without checking them, so it is fit for
// well-formed files only. For "Mesh" at 16 the length is at 18 and the next token at 18 + 4 + 4 =
// 26. Payloads must be skipped whole, or their bytes would be read as tokens; tokens not handled
// here are taken as 2 bytes with nothing after them.
std::vector<CountField> CountFields(const std::string& bytes, uint64_t floatBytes)
{
    std::vector<CountField> fields;
    size_t at = 16;
    while (at + 2 <= bytes.size())
    {
        const size_t tokenAt = at;
        // Goes through uint8_t first: a plain char may be signed, and a low byte such as 0xff
        // would then fill the high byte with ones.
        const uint16_t token = static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                                     static_cast<uint8_t>(bytes[at + 1]) << 8);
        at += 2;
        if (token == 1 || token == 2)
        {
            fields.push_back({at, tokenAt, false, 1});
            // A string is followed by a 2-byte separator token, which a name does not have.
            at += 4 + DwordAt(bytes, at) + (token == 2 ? 2 : 0);
        }
        else if (token == 6 || token == 7)
        {
            const uint64_t element = token == 6 ? 4 : floatBytes;
            fields.push_back({at, tokenAt, true, element});
            at += 4 + static_cast<size_t>(DwordAt(bytes, at) * element);
        }
        else if (token == 3)
            at += 4;
        else if (token == 5)
            at += 16;
    }
    return fields;
}

// Every single flipped bit of a length or count of the binary quad that
// takes it past its bound or past the end of the file is refused with that
// fault at that field; any other flip, anywhere in the file, passes or is
// refused with some fault, and the walk stays inside (the sanitizer run).
TEST(XFileCheck, EveryFlippedLengthBitPastItsBoundIsRefusedAtItsField)
{
    const std::string quad = BinaryXQuad("brick-red.dds");
    const std::vector<CountField> fields = CountFields(quad, 4);
    ASSERT_GE(fields.size(), 8u); // the names, the texture's string, the lists
    size_t judged = 0;
    for (const CountField& field : fields)
        for (int bit = 0; bit < 32; ++bit)
        {
            std::string flipped = quad;
            // The field is little-endian, so bit 8 is the lowest bit of its second byte. On the
            // length 4 of "Mesh" it gives 260, one past the bound; bit 0 gives 5, which stays
            // within it.
            flipped[field.at + bit / 8] =
                static_cast<char>(flipped[field.at + bit / 8] ^ (1 << (bit % 8)));
            const uint64_t value = DwordAt(flipped, field.at);
            const uint64_t left = quad.size() - field.at - 4;
            std::string expected;
            const bool name = quad[field.tokenAt] == 1;
            // The order matters: an overlong name is reported by its length even when it also runs
            // past the end, so the bound is tried first. A list has no such bound and is measured
            // against the bytes left.
            if (field.list && value * field.elementBytes > left)
                expected = "a list whose count runs past the end of the file";
            else if (!field.list && value > 259)
                expected = std::string(name ? "a name" : "a string") + " of " +
                           std::to_string(value) + " bytes, longer than 259";
            else if (!field.list && value > left)
                expected =
                    std::string(name ? "a name" : "a string") + " running past the end of the file";
            // The changed value still fits, so no particular fault can be foretold; the second
            // loop covers such flips.
            if (expected.empty())
                continue;
            ++judged;
            const size_t faultAt = field.list ? field.tokenAt : field.at;
            EXPECT_EQ(Check(flipped), expected + " (at byte " + std::to_string(faultAt) + ")")
                << "bit " << bit << " of the field at byte " << field.at;
        }
    // A name or string has at least its 23 bits from 9 up judged, since 512 is already past 259.
    // Asking for more than 16 a field on average shows that the loop did not skip its way through.
    EXPECT_GT(judged, fields.size() * 16);
    // Starts after the header. A flip may leave a valid file, so the verdict can be "ok" or any
    // fault that tells its place.
    for (size_t at = 16; at < quad.size(); ++at)
        for (int bit = 0; bit < 8; ++bit)
        {
            std::string flipped = quad;
            flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
            const std::string fault = Check(flipped);
            EXPECT_TRUE(fault == "ok" || fault.find(" (at byte ") != std::string::npos) << fault;
        }
}

// Each bound of the reader at its edge: the largest value taken and the
// first refused, and values that wrap 32 bits.
std::vector<BadFile> EdgeFiles()
{
    const std::string textHeader = "xof 0303txt 0032";
    std::string sixteenMiB = CXTokens().bytes;
    // Fills the file to exactly the bound: 16 header bytes and 8388600 tokens of 2 bytes make
    // 16777216. The tokens are separators outside any object, which pass. The length of 2 keeps
    // the zero byte of the literal.
    for (size_t k = 0; k < ((16u << 20) - 16) / 2; ++k)
        sixteenMiB.append("\x14\x00", 2);
    const std::string guid = "<3D82AB5E-62DA-11cf-AB39-0020AF71E433>";
    // Some rows fix which fault wins when two apply. One byte over 16 MiB leaves half a token, yet
    // the size is reported. A binary length of 4294967295 is judged against 259 before the end of
    // the file, while an unclosed text string of 260 bytes is reported for its missing quote, not
    // its length.
    return {
        {"BinaryFileOf16MiB", sixteenMiB, "ok"},
        {"BinaryFileOneByteOver16MiB", sixteenMiB + ";",
         "a file larger than 16 MiB (at byte 16777216)"},
        {"TextFileOf16MiB", textHeader + std::string((16u << 20) - 16, ' '), "ok"},
        {"TextFileOneByteOver16MiB", textHeader + std::string((16u << 20) - 15, ' '),
         "a file larger than 16 MiB (at byte 16777216)"},
        {"NameOfTheLongestLength", CXTokens().Name(std::string(259, 'n')).Open().Close().bytes,
         "ok"},
        {"NameLengthAllOnes", CXTokens().Token(1).Dword(0xFFFFFFFFu).Raw("n").bytes,
         "a name of 4294967295 bytes, longer than 259 (at byte 18)"},
        {"NameOneByteLongerThanTheFile", CXTokens().Token(1).Dword(5).Raw("name").bytes,
         "a name running past the end of the file (at byte 18)"},
        {"NameToTheLastByte", CXTokens().Token(1).Dword(4).Raw("name").bytes, "ok"},
        {"StringOneTooLong",
         CXTokens().Name("T").Open().String(std::string(260, 's')).Close().bytes,
         "a string of 260 bytes, longer than 259 (at byte 27)"},
        {"StringWithoutRoomForItsSeparator",
         CXTokens().Token(2).Dword(1).Raw("s").Raw("\x14").bytes,
         "a string not ended by a comma or a semicolon (at byte 23)"},
        {"StringEndedAtTheLastByte", CXTokens().Token(2).Dword(1).Raw("s").Token(20).bytes, "ok"},
        {"ListToTheLastByte", CXTokens().Token(6).Dword(2).Dword(1).Dword(2).bytes, "ok"},
        {"ListOneByteShort", CXTokens().Token(6).Dword(2).Dword(1).Raw("\2\0\0").bytes,
         "a list whose count runs past the end of the file (at byte 16)"},
        {"ListCountAllOnes", CXTokens().Token(6).Dword(0xFFFFFFFFu).Dword(0).bytes,
         "a list whose count runs past the end of the file (at byte 16)"},
        // 2^30 integers of 4 bytes, 2^29 doubles of 8: 2^32 bytes, 0 in 32 bits.
        {"ListOfTwoToTheThirtyIntegers", CXTokens().Token(6).Dword(0x40000000u).bytes,
         "a list whose count runs past the end of the file (at byte 16)"},
        {"ListOfTwoToTheTwentyNineDoubles",
         CXTokens("xof 0303bin 0064").Token(7).Dword(0x20000000u).bytes,
         "a list whose count runs past the end of the file (at byte 16)"},
        {"DoubleOfEightBytes",
         CXTokens("xof 0303bin 0064").Token(7).Dword(1).Dword(0).Dword(0).bytes, "ok"},
        {"DoubleOfFourBytes", CXTokens("xof 0303bin 0064").Token(7).Dword(1).Dword(0).bytes,
         "a list whose count runs past the end of the file (at byte 16)"},
        {"GuidToTheLastByte", CXTokens().Token(5).Raw(std::string(16, '\x22')).bytes, "ok"},
        {"GuidOneByteShort", CXTokens().Token(5).Raw(std::string(15, '\x22')).bytes,
         "a GUID cut off by the end of the file (at byte 16)"},
        {"TextNameOfTheLongestLength", textHeader + "\n" + std::string(259, 'n') + " {}", "ok"},
        {"TextStringOfTheLongestLength", textHeader + "\nT { \"" + std::string(259, 's') + "\"; }",
         "ok"},
        {"TextStringOfTheLongestLengthUnclosed", textHeader + "\nT { \"" + std::string(259, 's'),
         "a string without its closing quote (at byte 21)"},
        {"TextStringOneTooLongUnclosed", textHeader + "\nT { \"" + std::string(260, 's'),
         "a string without its closing quote (at byte 21)"},
        {"TextNumberOfTheLongestLength", textHeader + "\nT { " + std::string(64, '7') + "; }",
         "ok"},
        {"TextGuidToTheLastByte", textHeader + "\n" + guid, "ok"},
        {"TextGuidOneByteShort", textHeader + "\n" + guid.substr(0, 37),
         "a '<' that does not begin a GUID (at byte 17)"},
        {"TextSlashAtTheLastByte", textHeader + "\n/",
         "a '/' that does not begin a comment (at byte 17)"},
        {"TextCommentToTheLastByte", textHeader + "\n// no line end", "ok"},
    };
}

class XFileCheckEdge : public testing::TestWithParam<BadFile>
{
};

TEST_P(XFileCheckEdge, IsTakenUpToItsBoundAndRefusedPastIt)
{
    // Rows of this table have a fault text, "ok" included, so unlike in XFileCheckBad there is no
    // null to allow for.
    EXPECT_EQ(Check(GetParam().bytes), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(Bounds, XFileCheckEdge, testing::ValuesIn(EdgeFiles()),
                         [](const testing::TestParamInfo<BadFile>& info)
                         { return std::string(info.param.name); });
} // namespace
