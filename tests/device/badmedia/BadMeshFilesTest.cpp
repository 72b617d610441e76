// The damaged X files that crashed or hung the platform's X-file reader,
// as the run folder's t-pot.x and map.x: each is refused by our own reader
// before the platform sees it, with the damaged mesh's box, a trace line
// naming the file, the fault and its byte, and the program's orderly end;
// a well-formed compressed copy of each runs with all its textures. Then a
// hostile set, one file of each class that the platform's reader fails on
// by meaning (written here, as the teapot): each is refused with its fault
// or loaded and drawn, with no crash and no hang.
#include "tests/device/badmedia/BadMediaRun.h"

#include "mesh/MeshCheck.h"
#include "tests/support/XFileWriter.h"

#include <windows.h>

#include <cmath>
#include <ostream>

namespace
{
// Each case turns a run mesh, or tokens of its own, into the bytes of one X file, writes them into
// a fresh copy of the run folder and starts the whole program there. What the program showed comes
// back in a ProgramRun, while the reader's trace lines arrive through a hook in the fixture, and
// the checks weigh both together. Two tables drive two suites: the first damages each run mesh in
// turn, the second replaces the teapot alone. Many entries splice in tokens right after a 16-byte
// header, so they need run meshes in the binary X form, and their expected byte numbers count from
// the start of the file.
const char kRefusalBox[] = "Could not load required media.\n"
                           "A mesh file is damaged, or is not\n"
                           "an X file.\n"
                           "\n"
                           "This sample will now exit.";

// The trace hook is a plain function that receives only the line, so the running test's list has
// to be reached through a global. It is null outside a test of the fixture.
std::vector<std::string>* traceLines = nullptr;

// Installed by the fixture's SetUp. With no list set, a line is dropped.
void RecordTrace(const char* line)
{
    if (traceLines)
        traceLines->push_back(line);
}

// Reads from the original run folder, not from a case's copy, so a damage always starts from the
// undamaged mesh.
std::string RunFile(const char* name)
{
    return ReadWholeFile(std::string(PARALLAX_RUN_DIR) + "/" + name);
}

// The run mesh with bytes in place of its first name token ("Mesh").
std::string FirstNameReplaced(const std::string& mesh, const std::string& bytes)
{
    // The name token takes 10 bytes after the header: 2 for the token, 4 for the length and 4 for
    // "Mesh". A run mesh that began with another token would be cut in the wrong place.
    return mesh.substr(0, 16) + bytes + mesh.substr(16 + 10);
}

// Both functions get the same undamaged mesh, so a fault's byte can be worked out from its size or
// its chunks instead of being fixed in the table.
struct MeshDamage
{
    const char* name;
    std::function<std::string(const std::string& mesh)> make;
    // The trace line's fault, or its start when the byte depends on the mesh.
    std::function<std::string(const std::string& mesh)> fault;
    bool wholeFault;
};

// Byte offset of the last chunk of a compressed file made of these chunks.
size_t LastChunkAt(const std::vector<XChunk>& chunks)
{
    // The first chunk follows the 16-byte header and the 4-byte size of the whole inflated file.
    size_t at = 20;
    // Each earlier chunk adds its two 2-byte sizes and its data. Writing i + 1 on the left keeps
    // an empty list from wrapping around; it gives 20.
    for (size_t i = 0; i + 1 < chunks.size(); ++i)
        at += 4 + chunks[i].data.size();
    return at;
}

// The faults are compared as text, limits and byte numbers included, so a changed limit or wording
// in the reader must be followed here. The cases keep pointers to these entries, which therefore
// have to outlive the tests.
const MeshDamage kDamages[] = {
    {"NameKilobytesLong",
     [](const std::string& mesh)
     { return FirstNameReplaced(mesh, CXTokens("").Name(std::string(4096, 'n')).bytes); },
     [](const std::string&)
     { return std::string("a name of 4096 bytes, longer than 259 (at byte 18)"); },
     true},
    {"StringKilobytesLong", [](const std::string&) { return BinaryXQuad(std::string(4096, 's')); },
     [](const std::string&)
     { return std::string("a string of 4096 bytes, longer than 259 (at byte "); },
     false},
    {"FlippedNameLength",
     [](const std::string& mesh)
     {
         std::string flipped = mesh;
         // The length of the first name lies in bytes 18 to 21, lowest byte first. Flipping the
         // top bit of byte 21 turns 4 into 4 + 2147483648 = 2147483652.
         flipped[21] = static_cast<char>(flipped[21] ^ 0x80);
         return flipped;
     },
     [](const std::string&)
     { return std::string("a name of 2147483652 bytes, longer than 259 (at byte 18)"); },
     true},
    {"CompressedCutShort",
     [](const std::string& mesh)
     {
         const std::string compressed = CompressXFile(mesh);
         // The first chunk's data starts at byte 24, after its two sizes at 20 and 22. Half the
         // data is kept while the sizes still promise all of it, so the fault is placed at the
         // chunk's start, byte 20.
         return compressed.substr(0, 24 + CompressXChunks(mesh)[0].data.size() / 2);
     },
     [](const std::string&)
     { return std::string("a chunk running past the end of the file (at byte 20)"); },
     true},
    {"ChunkSizeLies",
     [](const std::string& mesh)
     {
         std::vector<XChunk> chunks = CompressXChunks(mesh);
         // The data stays as it was, so the last chunk claims one byte more than the file has
         // left. Earlier chunks remain sound, which puts the fault at the last one.
         chunks.back().compressedSize = static_cast<uint16_t>(chunks.back().compressedSize + 1);
         return JoinXChunks(mesh, static_cast<uint32_t>(mesh.size()), chunks);
     },
     [](const std::string& mesh)
     {
         return "a chunk running past the end of the file (at byte " +
                std::to_string(LastChunkAt(CompressXChunks(mesh))) + ")";
     },
     true},
    {"ChunkInflatesBeyondItsSize",
     [](const std::string& mesh)
     {
         std::vector<XChunk> chunks = CompressXChunks(mesh);
         chunks[0].inflatedSize = static_cast<uint16_t>(chunks[0].inflatedSize - 10);
         // The size of the whole file is lowered by the same 10 bytes, so the declared sizes still
         // agree with each other and only inflating the chunk can reveal the surplus.
         return JoinXChunks(mesh, static_cast<uint32_t>(mesh.size() - 10), chunks);
     },
     [](const std::string&)
     { return std::string("a chunk that inflates to more than it declares (at byte 20)"); },
     true},
    {"UnknownToken",
     [](const std::string& mesh)
     { return mesh.substr(0, 16) + CXTokens("").Token(4).bytes + mesh.substr(16); },
     [](const std::string&)
     { return std::string("a token the binary form does not know (at byte 16)"); },
     true},
    {"UnbalancedBraces", [](const std::string& mesh) { return mesh + CXTokens("").Close().bytes; },
     [](const std::string& mesh)
     {
         // The added brace is the first thing after the original bytes, so its offset equals the
         // size of the mesh.
         return "a closing brace without its opening brace (at byte " +
                std::to_string(mesh.size()) + ")";
     },
     true},
    {"DeepNesting",
     [](const std::string& mesh)
     {
         CXTokens frames("");
         // Each pass writes 13 bytes: 11 for the name "Frame" and 2 for the brace. The 65th brace
         // therefore lies at 16 + 64 * 13 + 11 = 859. The frames need no closing braces, as the
         // reader has to stop before the end.
         for (int i = 0; i < 65; ++i)
             frames.Name("Frame").Open();
         return mesh.substr(0, 16) + frames.bytes + mesh.substr(16);
     },
     [](const std::string&)
     { return std::string("braces nested more than 64 deep (at byte 859)"); },
     true},
    {"CountTimesSizeOverflows",
     [](const std::string& mesh) {
         // At 4 bytes an entry, 0x40000001 entries take 0x100000004 bytes, which wraps to 4 in 32
         // bits. A size check done in 32 bits would let this list through.
         return mesh.substr(0, 16) + CXTokens("").Token(6).Dword(0x40000001).bytes +
                mesh.substr(16);
     },
     [](const std::string&)
     { return std::string("a list whose count runs past the end of the file (at byte 16)"); },
     true},
};

// One start of the program: which run mesh is replaced, and by what.
struct BadMeshCase
{
    std::string name;
    const char* file;
    const MeshDamage* damage; // null: the well-formed compressed copy
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its messages
// in place of the raw bytes of the struct.
void PrintTo(const BadMeshCase& entry, std::ostream* out)
{
    *out << entry.name;
}

// Runs while the tests are being registered, so kDamages has to be defined above the suite in the
// same file.
std::vector<BadMeshCase> AllCases()
{
    std::vector<BadMeshCase> cases;
    for (const char* file : {"t-pot.x", "map.x"})
    {
        const std::string prefix = std::string(file) == "t-pot.x" ? "Teapot" : "Ground";
        // The loop variable must stay a reference: the address of a copy would dangle as soon as
        // the pass ended.
        for (const MeshDamage& damage : kDamages)
            cases.push_back({prefix + damage.name, file, &damage});
        cases.push_back({prefix + "CompressedCopy", file, nullptr});
    }
    return cases;
}

// Records the mesh refusals' trace lines of one run.
class MeshRefusalLines : public testing::Test
{
protected:
    void SetUp() override
    {
        traceLines = &lines;
        // The list is set before the hook goes in, so the first line already has somewhere to go.
        previousTrace = ReplaceMeshTraceFunction(RecordTrace);
    }
    void TearDown() override
    {
        // The earlier hook is put back first and the pointer cleared after it, so no later line
        // can reach the list of a fixture that is gone.
        ReplaceMeshTraceFunction(previousTrace);
        traceLines = nullptr;
    }

    // The program run once in a copy of the run folder with file replaced
    // by bytes; it closes cleanly whatever it saw.
    ProgramRun RunWith(const char* file, const std::string& bytes)
    {
        // The path is not handed back, so a test that must compare the folder in the trace line
        // makes its own copy instead of calling this.
        const std::string folder = CopyRunFolder();
        WriteWholeFile(folder + "\\" + file, bytes);
        const ProgramRun run = RunProgramIn(folder);
        EXPECT_TRUE(run.closedCleanly);
        return run;
    }

    std::string Seen() const
    {
        std::string seen;
        for (const std::string& line : lines)
            seen += line;
        return seen;
    }

    // GoogleTest builds a new fixture for each test, so the list starts empty and holds the lines
    // of one run.
    std::vector<std::string> lines;
    MeshTraceFunction previousTrace = nullptr;
};

// A run that came up without a box or a refusal and drew its frames.
void ExpectRanAndDrew(const ProgramRun& run, const std::vector<std::string>& lines)
{
    std::string seen;
    for (const std::string& line : lines)
        seen += line;
    // The message after the check is evaluated only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(run.boxes.empty()) << run.boxes.front().text;
    EXPECT_EQ(run.created, S_OK);
    EXPECT_TRUE(run.teapotDrawable);
    // Three is the number of frames RunProgramIn draws by default.
    EXPECT_EQ(run.framesDrawn, 3);
    EXPECT_TRUE(lines.empty()) << seen;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadMeshFile : public MeshRefusalLines, public testing::WithParamInterface<BadMeshCase>
{
};

TEST_P(BadMeshFile, IsRefusedBeforeThePlatformReadsIt)
{
    const BadMeshCase& entry = GetParam();
    const std::string mesh = RunFile(entry.file);
    // A mesh that could not be read, or that holds a header alone, would leave nothing to damage,
    // and substr(16) throws on a shorter string.
    ASSERT_GT(mesh.size(), 16u);
    const std::string folder = CopyRunFolder();
    WriteWholeFile(folder + "\\" + entry.file,
                   entry.damage ? entry.damage->make(mesh) : CompressXFile(mesh));

    const ProgramRun run = RunProgramIn(folder);
    EXPECT_TRUE(run.closedCleanly);
    std::string seen;
    for (const std::string& line : lines)
        seen += line;

    if (!entry.damage)
    {
        ExpectRanAndDrew(run, lines);
        // The compressed copy must lose nothing: the three textures of the teapot and the one of
        // the ground still load, whichever mesh was replaced.
        EXPECT_EQ(run.teapotTextures, std::vector<bool>({true, true, true}));
        EXPECT_EQ(run.groundTextures, std::vector<bool>({true}));
        return;
    }

    // Stops the test here when the count differs, as the next checks index the first box.
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].title, "main");
    EXPECT_EQ(run.boxes[0].text, kRefusalBox);
    EXPECT_TRUE(run.boxes[0].type & MB_ICONERROR);
    EXPECT_TRUE(FAILED(run.created));

    // One line: the file's path, then the fault with its byte.
    ASSERT_EQ(lines.size(), 1u) << seen;
    const std::string& line = lines[0];
    const std::string head = std::string("\\") + entry.file + ": mesh refused, ";
    const size_t at = line.find(head);
    ASSERT_NE(at, std::string::npos) << line;
    // Everything before the file's name must be exactly this case's folder, so the line starts
    // with the full path and carries no prefix.
    EXPECT_EQ(line.substr(0, at), folder) << line;
    const std::string fault = line.substr(at + head.size());
    const std::string expected = entry.damage->fault(mesh);
    if (entry.damage->wholeFault)
        EXPECT_EQ(fault, expected + "\n");
    else
    {
        // Here the byte number is left open, but the line still has to begin with the fault and
        // close its bracket before the line break.
        EXPECT_EQ(fault.compare(0, expected.size(), expected), 0) << fault;
        EXPECT_EQ(fault.substr(fault.size() - 2), ")\n") << fault;
    }
}

// The names become parts of test names, so they must be unique within the suite and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, BadMeshFile, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<BadMeshCase>& info)
                         { return info.param.name; });

// The teapot's binary tokens from its first list on, after tokens of our own.
std::string TeapotAfter(const std::string& teapot, const std::string& tokens)
{
    // The added tokens start at byte 16 whatever the teapot holds, so the byte of a fault inside
    // them can be written out as a fixed number.
    return teapot.substr(0, 16) + tokens + teapot.substr(16);
}

// Comes without the "xof" header, so a caller can put the header and its own templates in front.
// It gives those files a small valid mesh to go with the template under test.
std::string TextTriangle()
{
    return "Mesh t {\n 3;\n 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n}\n";
}

// Unlike the damages above, an entry may expect success, and its fault is a fixed text with the
// byte written out. Several entries ignore the teapot and build a whole file.
struct HostileMesh
{
    const char* name;
    std::function<std::string(const std::string& teapot)> make;
    const char* fault; // null: loads and is drawn
};

const HostileMesh kHostileMeshes[] = {
    {"TemplateName40",
     [](const std::string& teapot)
     { return TeapotAfter(teapot, CXTokens("").Token(31).Name(std::string(40, 't')).bytes); },
     "a template name of 40 bytes, longer than 39 (at byte 18)"},
    {"MemberName40",
     [](const std::string& teapot)
     {
         CXTokens x("");
         // The template token, the name "T" and the brace take 2 + 7 + 2 bytes, up to byte 27. The
         // member's type token follows, and its name token lies at 29, where the fault is placed.
         x.Token(31).Name("T").Open().Token(41).Name(std::string(40, 'm')).Token(20).Close();
         return TeapotAfter(teapot, x.bytes);
     },
     "a member name of 40 bytes, longer than 39 (at byte 29)"},
    {"Members51",
     [](const std::string& teapot)
     {
         CXTokens x("");
         x.Token(31).Name("T").Open();
         // The members start at byte 27 and take 11 bytes each. The 51st begins at 27 + 50 * 11 =
         // 577, and the token that ends it lies 9 bytes on, at 586.
         for (int i = 0; i < 51; ++i)
             x.Token(41).Name("m").Token(20);
         return TeapotAfter(teapot, x.Close().bytes);
     },
     "a template of more than 50 members (at byte 586)"},
    {"Templates101",
     [](const std::string& teapot)
     {
         CXTokens x("");
         // Each empty template takes 13 bytes, so the 101st starts at 16 + 100 * 13 = 1316.
         for (int i = 0; i < 101; ++i)
             x.Token(31).Name("T").Open().Close();
         return TeapotAfter(teapot, x.bytes);
     },
     "more than 100 template definitions (at byte 1316)"},
    {"OwnTemplateWithTextureFilenamesGuid",
     [](const std::string&)
     {
         return "xof 0303txt 0032\ntemplate Mine {\n <A42790E1-7810-11cf-8F52-0040333594A3>\n"
                " DWORD a;\n DWORD b;\n}\n" +
                TextTriangle();
     },
     "a template Mine that takes the GUID of the standard template TextureFilename "
     "(at byte 34)"},
    {"Children201",
     [](const std::string& teapot)
     {
         CXTokens x("");
         x.Name("Frame").Open();
         // The outer frame's name and brace end at byte 29 and each child takes 15 bytes, so the
         // 201st child starts at 29 + 200 * 15 = 3029.
         for (int i = 0; i < 201; ++i)
             x.Name("Frame").Open().Close();
         return TeapotAfter(teapot, x.Close().bytes);
     },
     "an object with more than 200 children (at byte 3029)"},
    {"SelfReference",
     [](const std::string&) { return std::string("xof 0303txt 0032\nFrame A {\n { A }\n}\n"); },
     "a reference to itself or to an object it lies in (at byte 28)"},
    {"AncestorReference",
     [](const std::string&)
     { return std::string("xof 0303txt 0032\nFrame A {\n Frame B {\n  { A }\n }\n}\n"); },
     "a reference to itself or to an object it lies in (at byte 40)"},
    {"Name513",
     [](const std::string& teapot)
     { return FirstNameReplaced(teapot, CXTokens("").Name(std::string(513, 'n')).bytes); },
     "a name of 513 bytes, longer than 259 (at byte 18)"},
    {"FaceNamesAMissingVertex",
     [](const std::string&)
     {
         CXTokens x;
         x.Name("Mesh").Open().Integers({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
         // One face of three corners: 0, 1 and 3. With three vertices the highest valid index is
         // 2. The list's values start at byte 86, so the fifth, the bad index, lies at 86 + 4 * 4
         // = 102.
         return x.Integers({1, 3, 0, 1, 3}).Close().bytes;
     },
     "a face naming vertex 3 of 3 (at byte 102)"},
    // Shapes the platform's reader misread or ran away with, which ours
    // reads as they are meant.
    {"TeapotWithDoubles", [](const std::string& teapot) { return WithDoubles(teapot); }, nullptr},
    {"EmptyIntegerLists",
     [](const std::string& teapot)
     { return TeapotAfter(teapot, CXTokens("").Integers({}).Integers({}).bytes); },
     nullptr},
    {"MultiplyingReferences",
     [](const std::string& teapot)
     {
         CXTokens x("");
         x.Name("Frame").Name("f0").Open().Close();
         // Each frame refers twice to the one before, so a reader that copied what a reference
         // names would build 2^40 copies of f0 from a small file. No frame refers to itself or to
         // one it lies in, so this is no cycle and must load.
         for (int i = 1; i <= 40; ++i)
         {
             const std::string previous = "f" + std::to_string(i - 1);
             x.Name("Frame").Name("f" + std::to_string(i)).Open();
             x.Open().Name(previous).Close().Open().Name(previous).Close().Close();
         }
         return TeapotAfter(teapot, x.bytes);
     },
     nullptr},
    {"ArrayOfAMemberlessTemplate",
     [](const std::string&)
     {
         // An item of a template without members takes no bytes, so the file's size cannot limit
         // the count. A reader that stepped through all 4000000000 items would seem to hang.
         return "xof 0303txt 0032\ntemplate Nothing {\n <11111111-2222-3333-4444-555555555555>\n}\n"
                "template Many {\n <11111111-2222-3333-4444-555555555556>\n DWORD n;\n"
                " array Nothing items[n];\n}\nMany { 4000000000; }\n" +
                TextTriangle();
     },
     nullptr},
    {"OneVertexShared100000Faces",
     [](const std::string&)
     {
         CXTokens x;
         std::vector<float> positions = {0, 0, 0};
         std::vector<uint32_t> faces = {100000};
         // Runs one step past the last face, because face i uses the rim points i + 1 and i + 2.
         // With the centre at index 0 that makes 100002 vertices, and the last face names 100000
         // and 100001. Such indices do not fit in 16 bits.
         for (uint32_t i = 0; i <= 100000; ++i)
         {
             const float angle = 6.2831853f * static_cast<float>(i) / 100000.0f;
             positions.insert(positions.end(), {std::cos(angle), std::sin(angle), 0.0f});
             if (i < 100000)
                 faces.insert(faces.end(), {3, 0, i + 1, i + 2});
         }
         x.Name("Mesh").Open().Integers({100002}).Floats(positions).Integers(faces);
         return x.Close().bytes;
     },
     nullptr},
    {"ExportersExtensionTemplates",
     [](const std::string&)
     {
         // The two extra objects inside the mesh have no template in the file that defines them,
         // yet the mesh must still load.
         return "xof 0303txt 0032\nMesh t {\n 3;\n 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n"
                " 1;\n 3;0,1,2;;\n VertexDuplicationIndices { 3; 3; 0, 1, 2;; }\n"
                " FVFData { 258; 2; 0, 0;; }\n}\n";
     },
     nullptr},
};

void PrintTo(const HostileMesh& hostile, std::ostream* out)
{
    *out << hostile.name;
}

class HostileMeshFile : public MeshRefusalLines, public testing::WithParamInterface<HostileMesh>
{
};

TEST_P(HostileMeshFile, IsRefusedWithItsFaultOrLoaded)
{
    const HostileMesh& hostile = GetParam();
    // Only the teapot is replaced; the ground keeps its sound file, so a refusal can come from the
    // hostile bytes alone.
    const ProgramRun run = RunWith("t-pot.x", hostile.make(RunFile("t-pot.x")));
    if (!hostile.fault)
    {
        ExpectRanAndDrew(run, lines);
        return;
    }
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, kRefusalBox);
    ASSERT_EQ(lines.size(), 1u) << Seen();
    // RunWith keeps the folder to itself, so only the end of the line is compared, from the
    // backslash before the file's name.
    const std::string tail = std::string("\\t-pot.x: mesh refused, ") + hostile.fault + "\n";
    // Without this check a shorter line would make the unsigned subtraction below wrap around, and
    // substr would throw.
    ASSERT_GE(lines[0].size(), tail.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Classes, HostileMeshFile, testing::ValuesIn(kHostileMeshes),
                         [](const testing::TestParamInfo<HostileMesh>& info)
                         { return std::string(info.param.name); });
} // namespace
