/*
 * Expands a compressed X file into a buffer the caller supplies. The caller first asks
 * ReadInflatedSize how many bytes to allocate; InflateXFile repeats that check itself, writes a
 * plain header and walks the chunks with a cursor, InflateChunk placing each one's output right
 * after the last. One zlib stream serves the whole file, since later chunks may refer back to
 * earlier output. Failures leave a text with an offset into the compressed file, not into the
 * output.
 */
#include "xfile/XFileInflate.h"

#include "xfile/XFileCheck.h"
#include "xfile/XFileCursor.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace
{
constexpr size_t kSizeFieldEnd = kXFileHeaderSize + 4;

bool Fail(char* fault, size_t faultSize, const char* text, size_t at)
{
    return XFileFault(fault, faultSize).Set(text, at);
}

// One chunk's deflate data into exactly its declared size. The stream has
// been reset with its window kept: distances reach back into the chunks
// before. Each call flushes rather than finishes, so that zlib keeps every
// chunk's output in that window.
bool InflateChunk(z_stream& stream, const uint8_t* data, size_t size, uint8_t* output,
                  size_t outputSize, size_t at, char* fault, size_t faultSize)
{
    stream.next_in = const_cast<Bytef*>(data);
    // Neither cast can lose bits: both sizes come from 16-bit fields, so they are at most 65535.
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = output;
    stream.avail_out = static_cast<uInt>(outputSize);
    int result = inflate(&stream, Z_SYNC_FLUSH);
    if (result == Z_DATA_ERROR || result == Z_NEED_DICT)
        return Fail(fault, faultSize, "a chunk whose deflate data is damaged", at);
    if (result == Z_MEM_ERROR)
        return Fail(fault, faultSize, "no memory to inflate a chunk", at);
    // The final deflate block has ended, so no more output can follow and only a shortfall needs
    // checking.
    if (result == Z_STREAM_END)
    {
        if (stream.avail_out != 0)
            return Fail(fault, faultSize, "a chunk that inflates to fewer bytes than it declares",
                        at);
        return true;
    }
    if (stream.avail_out != 0)
        return Fail(fault, faultSize, "a chunk whose deflate data ends before its declared size",
                    at);
    // The output is full: one more byte out of the rest of the data would be
    // beyond what the chunk declares.
    uint8_t spare = 0;
    stream.next_out = &spare;
    stream.avail_out = 1;
    // Running out of input here is fine: the data may end without a final block, or hold just an
    // end-of-block code after the last byte.
    result = inflate(&stream, Z_SYNC_FLUSH);
    if (stream.avail_out == 0)
        return Fail(fault, faultSize, "a chunk that inflates to more than it declares", at);
    if (result == Z_DATA_ERROR || result == Z_NEED_DICT)
        return Fail(fault, faultSize, "a chunk whose deflate data is damaged", at);
    if (result == Z_MEM_ERROR)
        return Fail(fault, faultSize, "no memory to inflate a chunk", at);
    return true;
}
} // namespace

bool ReadInflatedSize(const void* data, size_t size, size_t& inflatedSize, char* fault,
                      size_t faultSize)
{
    if (fault && faultSize > 0)
        fault[0] = '\0';
    inflatedSize = 0;
    XFileHeader header;
    if (!ReadXFileHeader(data, size, header, fault, faultSize))
        return false;
    // 8 is the offset of the form field, after the 4-byte magic and 4-byte version.
    if (!IsCompressed(header.form))
        return Fail(fault, faultSize, "an X file that is not compressed", 8);
    CXFileCursor cursor(static_cast<const uint8_t*>(data), size, kXFileHeaderSize);
    uint32_t declared = 0;
    if (!cursor.Dword(declared))
        return Fail(fault, faultSize, "a compressed file cut off before its inflated size",
                    kXFileHeaderSize);
    // The declared size counts the header, so 16 means no content. InflateXFile relies on this
    // bound when it copies 16 bytes and subtracts them from outputSize.
    if (declared < kXFileHeaderSize)
        return Fail(fault, faultSize, "an inflated size smaller than the X file header",
                    kXFileHeaderSize);
    if (declared > XFileLimits::kMaxFileBytes)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "an inflated size larger than %lu MiB",
                      static_cast<unsigned long>(XFileLimits::kMaxFileBytes >> 20));
        return Fail(fault, faultSize, text, kXFileHeaderSize);
    }
    inflatedSize = declared;
    return true;
}

bool InflateXFile(const void* data, size_t size, uint8_t* output, size_t outputSize, char* fault,
                  size_t faultSize)
{
    size_t declared = 0;
    if (!ReadInflatedSize(data, size, declared, fault, faultSize))
        return false;
    // The sizes must match exactly, because outputSize is the bound for every chunk below.
    if (!output || outputSize != declared)
        return Fail(fault, faultSize, "an output of another size than the file declares",
                    kXFileHeaderSize);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::memcpy(output, bytes, kXFileHeaderSize);
    // Only "tzip" and "bzip" get this far, so the first letter decides. Version and float size
    // stay as copied.
    std::memcpy(output + 8, bytes[8] == 't' ? "txt " : "bin ", 4);

    z_stream stream;
    // Null allocator fields make zlib use its own default allocation.
    std::memset(&stream, 0, sizeof(stream));
    // Negative window bits select raw deflate, with no zlib header or checksum, and a 32 KiB
    // window. From here on failures go through ok instead of returning, so that inflateEnd is
    // reached.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return Fail(fault, faultSize, "no memory to inflate the file", kSizeFieldEnd);

    CXFileCursor cursor(bytes, size, kSizeFieldEnd);
    // Starts at 16 because the declared size includes the header. With 50016 declared, chunks of
    // 32768 and 17232 take it to 32784, then 50016. It never exceeds outputSize while ok holds, so
    // the subtraction below cannot wrap.
    size_t produced = kXFileHeaderSize;
    bool ok = true;
    while (ok && !cursor.AtEnd())
    {
        const size_t at = cursor.Offset();
        uint16_t inflatedChunk = 0;
        uint16_t compressedChunk = 0;
        const uint8_t* chunk = nullptr;
        // The order of these tests matters: Take sets chunk before its bytes are read, and the
        // length test guards both signature bytes and the later subtraction of 2.
        if (!cursor.Word(inflatedChunk) || !cursor.Word(compressedChunk))
            ok = Fail(fault, faultSize, "a chunk's sizes cut off by the end of the file", at);
        else if (!cursor.Take(compressedChunk, chunk))
            ok = Fail(fault, faultSize, "a chunk running past the end of the file", at);
        else if (compressedChunk < 2 || chunk[0] != 'C' || chunk[1] != 'K')
            ok = Fail(fault, faultSize, "a chunk without its \"CK\" signature", at + 4);
        else if (inflatedChunk > outputSize - produced)
            ok = Fail(fault, faultSize, "chunks that inflate to more than the file declares", at);
        // As in the cabinet format's MSZIP, the history is the last 32 KiB of
        // everything inflated so far, whatever the chunks' sizes; zlib's own
        // window carries it, so no chunk costs more than its own bytes.
        else if (inflateResetKeep(&stream) != Z_OK)
            ok = Fail(fault, faultSize, "the inflater could not start a chunk", at);
        else
            ok = InflateChunk(stream, chunk + 2, compressedChunk - 2u, output + produced,
                              inflatedChunk, at, fault, faultSize);
        // Also added after a failure, which is harmless: the loop ends and the total is compared
        // only when ok.
        produced += inflatedChunk;
    }
    inflateEnd(&stream);
    if (ok && produced != outputSize)
        return Fail(fault, faultSize, "chunks that inflate to fewer bytes than the file declares",
                    size);
    return ok;
}
