// The header of an X file, and a lexical walk of a whole file.
//
// CheckXFile walks an uncompressed file: the header (magic, version, form,
// float size), then every token of either form through the reader's
// tokenizer (XFileTokens.h: known, inside the data, lists, names and strings
// within their bounds), the braces balanced and nested at most kMaxNesting
// deep. Work is linear in the file and nothing recurses. A compressed file
// ("tzip", "bzip") is inflated first (XFileInflate.h) and its inflated bytes
// checked. An optional visitor hears what the file holds, in file order.
// The reader that builds the mesh (XFileReader.h) reads the same tokens and
// refuses the same files, and more: the walk sees only their shape.
// Plain C++ with no platform headers.
#pragma once

#include "xfile/XFileLimits.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kXFileHeaderSize = 16;

enum class XFileForm
{
    Text,
    Binary,
    CompressedText,
    CompressedBinary,
};

struct XFileHeader
{
    XFileForm form = XFileForm::Text;
    unsigned floatBytes = 4; // 4 ("0032") or 8 ("0064")
};

inline bool IsCompressed(XFileForm form)
{
    return form == XFileForm::CompressedText || form == XFileForm::CompressedBinary;
}

class IXFileVisitor
{
public:
    virtual ~IXFileVisitor() = default;
    // An object, a template definition or a data reference opens with its
    // brace: templateName is the object's template ("Mesh", "Material"), the
    // name a definition defines, or empty for a reference; depth counts from
    // 1 for a top-level object.
    virtual void OnObjectOpened(const char* templateName, size_t length, int depth)
    {
        (void)templateName, (void)length, (void)depth;
    }
    virtual void OnObjectClosed(int depth) { (void)depth; }
    // A string inside the innermost open object.
    virtual void OnString(const char* text, size_t length, int depth)
    {
        (void)text, (void)length, (void)depth;
    }
    // The string of a TextureFilename object inside a Material: the texture
    // file the material names.
    virtual void OnTextureFilename(const char* text, size_t length) { (void)text, (void)length; }
};

// True when the first 16 of the size bytes at data are an X file header the
// platform reads: "xof ", version "0302" or "0303", form "txt ", "bin ",
// "tzip" or "bzip", float size "0032" or "0064". On false, fault (faultSize
// bytes, always terminated) names the fault and its byte; fault may be null.
bool ReadXFileHeader(const void* data, size_t size, XFileHeader& header, char* fault,
                     size_t faultSize);

// True when the size bytes at data form an uncompressed X file that is safe
// to hand to the platform's reader (see above). A compressed file is refused:
// inflate it first. On false, fault holds the first fault with its byte.
bool CheckXFile(const void* data, size_t size, char* fault, size_t faultSize,
                IXFileVisitor* visitor = nullptr);
