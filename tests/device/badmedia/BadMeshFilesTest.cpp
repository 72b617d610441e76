// The damaged X files that crashed or hung the platform's X-file reader,
// as the run folder's t-pot.x and map.x: each is refused by our own reader
// before the platform sees it, with the damaged mesh's box, a trace line
// naming the file, the fault and its byte, and the program's orderly end;
// a well-formed compressed copy of each runs with all its textures.
#include "tests/device/badmedia/BadMediaRun.h"

#include "mesh/MeshCheck.h"
#include "tests/support/XFileWriter.h"

#include <windows.h>

#include <ostream>

namespace
{
const char kRefusalBox[] = "Could not load required media.\n"
                           "A mesh file is damaged, or is not\n"
                           "an X file.\n"
                           "\n"
                           "This sample will now exit.";

// The trace hook takes no context argument, so it finds the current case's list here; null between
// cases.
std::vector<std::string>* traceLines = nullptr;

void RecordTrace(const char* line)
{
    if (traceLines)
        traceLines->push_back(line);
}

// Reads from the run folder itself, not a case's copy, so each damage starts from the unaltered
// mesh.
std::string RunFile(const char* name)
{
    return ReadWholeFile(std::string(PARALLAX_RUN_DIR) + "/" + name);
}

// The run mesh with bytes in place of its first name token ("Mesh").
std::string FirstNameReplaced(const std::string& mesh, const std::string& bytes)
{
    // The file header takes 16 bytes. The name token after it takes 10: 2 for the token, 4 for the
    // length and 4 for the letters "Mesh".
    return mesh.substr(0, 16) + bytes + mesh.substr(16 + 10);
}

// One row of the damage table. Both functions receive the same undamaged mesh, so fault can work
// out an offset that depends on its size.
struct MeshDamage
{
    // Becomes part of the gtest case name, so it may hold only letters, digits and underscores.
    const char* name;
    std::function<std::string(const std::string& mesh)> make;
    // The trace line's fault, or its start when the byte depends on the mesh.
    std::function<std::string(const std::string& mesh)> fault;
    // True compares the whole fault text; false compares only its start and checks that the line
    // closes with a bracket.
    bool wholeFault;
};

// Byte offset of the last chunk of a compressed file made of these chunks.
size_t LastChunkAt(const std::vector<XChunk>& chunks)
{
    // The 16-byte header and the 4-byte total size come first; each chunk then has 4 bytes of
    // sizes before its data. With chunks of 100 and 50 data bytes the last one starts at 20 + 4 +
    // 100 = 124.
    size_t at = 20;
    for (size_t i = 0; i + 1 < chunks.size(); ++i)
        at += 4 + chunks[i].data.size();
    return at;
}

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
         // Bytes 18 to 21 hold the name length, low byte first. Flipping the top bit of the last
         // one turns 4 into 0x80000004, which is 2147483652.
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
         // 24 is where the first chunk's data starts, after the file header, the total size and
         // the chunk's own sizes. Half the data remains, so the fault is reported at the chunk's
         // start, byte 20.
         return compressed.substr(0, 24 + CompressXChunks(mesh)[0].data.size() / 2);
     },
     [](const std::string&)
     { return std::string("a chunk running past the end of the file (at byte 20)"); },
     true},
    {"ChunkSizeLies",
     [](const std::string& mesh)
     {
         std::vector<XChunk> chunks = CompressXChunks(mesh);
         // Only the last chunk can show this with one byte: its data ends with the file, so one
         // more byte runs past the end.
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
         // The declared total below drops by the same 10 bytes, so the two sizes still agree and
         // the chunk's own data is what gives the lie away.
         chunks[0].inflatedSize = static_cast<uint16_t>(chunks[0].inflatedSize - 10);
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
         // The extra brace is appended, so its offset is the old file size.
         return "a closing brace without its opening brace (at byte " +
                std::to_string(mesh.size()) + ")";
     },
     true},
    {"DeepNesting",
     [](const std::string& mesh)
     {
         // Each round adds 13 bytes: 11 for the name token and 2 for the brace. The 65th brace,
         // the first beyond 64, is at 16 + 64 * 13 + 11 = 859.
         CXTokens frames("");
         for (int i = 0; i < 65; ++i)
             frames.Name("Frame").Open();
         return mesh.substr(0, 16) + frames.bytes + mesh.substr(16);
     },
     [](const std::string&)
     { return std::string("braces nested more than 64 deep (at byte 859)"); },
     true},
    {"CountTimesSizeOverflows",
     [](const std::string& mesh) {
         // The list claims 0x40000001 four-byte integers. Multiplied in 32 bits that wraps to 4
         // bytes, which the file does have, so a reader must compare without wrapping to refuse
         // it.
         return mesh.substr(0, 16) + CXTokens("").Token(6).Dword(0x40000001).bytes +
                mesh.substr(16);
     },
     [](const std::string&)
     { return std::string("a list whose count runs past the end of the file (at byte 16)"); },
     true},
};

struct BadMeshCase
{
    std::string name;
    const char* file;
    const MeshDamage* damage; // null: the well-formed compressed copy
};

// gtest finds this by argument type and prints the name instead of the raw bytes of the struct.
void PrintTo(const BadMeshCase& entry, std::ostream* out)
{
    *out << entry.name;
}

std::vector<BadMeshCase> AllCases()
{
    std::vector<BadMeshCase> cases;
    for (const char* file : {"t-pot.x", "map.x"})
    {
        const std::string prefix = std::string(file) == "t-pot.x" ? "Teapot" : "Ground";
        // By reference, because the case keeps the address of the row; a copy would be gone after
        // the loop step.
        for (const MeshDamage& damage : kDamages)
            cases.push_back({prefix + damage.name, file, &damage});
        cases.push_back({prefix + "CompressedCopy", file, nullptr});
    }
    return cases;
}

class BadMeshFile : public testing::TestWithParam<BadMeshCase>
{
protected:
    void SetUp() override
    {
        traceLines = &lines;
        previousTrace = ReplaceMeshTraceFunction(RecordTrace);
    }
    void TearDown() override
    {
        ReplaceMeshTraceFunction(previousTrace);
        traceLines = nullptr;
    }

    std::vector<std::string> lines;
    MeshTraceFunction previousTrace = nullptr;
};

TEST_P(BadMeshFile, IsRefusedBeforeThePlatformReadsIt)
{
    const BadMeshCase& entry = GetParam();
    const std::string mesh = RunFile(entry.file);
    // A file that could not be opened reads as empty, and substr(16) on it would throw.
    ASSERT_GT(mesh.size(), 16u);
    const std::string folder = CopyRunFolder();
    // Overwrites one mesh in the copy; the other media stay good, so a box can only stem from this
    // file.
    WriteWholeFile(folder + "\\" + entry.file,
                   entry.damage ? entry.damage->make(mesh) : CompressXFile(mesh));

    const ProgramRun run = RunProgramIn(folder);
    EXPECT_TRUE(run.closedCleanly);
    std::string seen;
    for (const std::string& line : lines)
        seen += line;

    if (!entry.damage)
    {
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(run.boxes.empty()) << run.boxes.front().text;
        ASSERT_EQ(run.created, S_OK);
        EXPECT_TRUE(run.teapotDrawable);
        EXPECT_EQ(run.framesDrawn, 3);
        EXPECT_EQ(run.teapotTextures, std::vector<bool>({true, true, true}));
        EXPECT_EQ(run.groundTextures, std::vector<bool>({true}));
        EXPECT_TRUE(lines.empty()) << seen;
        return;
    }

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
    // What precedes the head must be the full folder path, although the program was started with
    // that folder as its working folder.
    EXPECT_EQ(line.substr(0, at), folder) << line;
    const std::string fault = line.substr(at + head.size());
    const std::string expected = entry.damage->fault(mesh);
    if (entry.damage->wholeFault)
        EXPECT_EQ(fault, expected + "\n");
    else
    {
        EXPECT_EQ(fault.compare(0, expected.size(), expected), 0) << fault;
        EXPECT_EQ(fault.substr(fault.size() - 2), ")\n") << fault;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, BadMeshFile, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<BadMeshCase>& info)
                         { return info.param.name; });
} // namespace
