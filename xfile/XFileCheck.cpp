/*
 * Walks an X file held in memory from its header to its last token and stops at the first fault.
 * The header gives the form and float width that CXFileTokens needs; CheckTokens then feeds the
 * tokens to CObjectNesting, which tracks open braces and the names before them and tells the
 * visitor. The visitor hears of objects during the walk, so what it gathered counts only once
 * CheckXFile returns true.
 */
#include "xfile/XFileCheck.h"

#include "xfile/XFileTokens.h"

#include <cstdio>
#include <cstring>

using namespace XFileLimits;

namespace
{
void SetFault(char* fault, size_t faultSize, const char* text, size_t at)
{
    XFileFault(fault, faultSize).Set(text, at);
}

// Kinds matter only for finding a TextureFilename directly inside a Material; Template keeps a
// declaration of either name from being taken for data.
enum class ObjectKind : uint8_t
{
    Other,
    Template,
    Material,
    TextureFilename,
};

// What both forms share: the nesting of braces with the kind of each open
// object, and the visitor.
class CObjectNesting
{
public:
    CObjectNesting(XFileFault& fault, IXFileVisitor* visitor) : fault(fault), visitor(visitor) {}

    bool Fail(const char* text, size_t at) { return fault.Set(text, at); }

    // The first name before an opening brace, if any; whether the template
    // keyword came before it.
    void NoteName(const uint8_t* text, size_t length)
    {
        // The first name decides the kind and later ones are ignored: in "Material Red {" the
        // object counts as a Material. Only the pointer is kept, so the text must stay in place
        // until the brace.
        if (!pendingName)
        {
            pendingName = reinterpret_cast<const char*>(text);
            pendingLength = length;
            pendingTemplate = afterTemplateKeyword;
        }
        afterTemplateKeyword = false;
    }
    void NoteTemplateKeyword()
    {
        Forget();
        afterTemplateKeyword = true;
    }
    // Called for whatever ends a run of names, so that a name counts for a brace only when nothing
    // but names stands between them.
    void Forget()
    {
        pendingName = nullptr;
        pendingLength = 0;
        pendingTemplate = false;
        afterTemplateKeyword = false;
    }

    bool Open(size_t at)
    {
        if (depth >= kMaxNesting)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "braces nested more than %d deep", kMaxNesting);
            return Fail(text, at);
        }
        ObjectKind kind = ObjectKind::Other;
        if (pendingTemplate)
            kind = ObjectKind::Template;
        else if (pendingName && SameXName(pendingName, pendingLength, "Material"))
            kind = ObjectKind::Material;
        else if (pendingName && SameXName(pendingName, pendingLength, "TextureFilename"))
            kind = ObjectKind::TextureFilename;
        kinds[depth++] = kind;
        // depth is already raised here and Close reports before lowering it, so an outermost
        // object is opened and closed at depth 1. An object without a name gives an empty string
        // of length 0.
        if (visitor)
            visitor->OnObjectOpened(pendingName ? pendingName : "", pendingLength, depth);
        Forget();
        return true;
    }

    bool Close(size_t at)
    {
        if (depth == 0)
            return Fail("a closing brace without its opening brace", at);
        if (visitor)
            visitor->OnObjectClosed(depth);
        --depth;
        Forget();
        return true;
    }

    void String(const uint8_t* text, size_t length)
    {
        Forget();
        if (!visitor)
            return;
        const char* chars = reinterpret_cast<const char*>(text);
        visitor->OnString(chars, length, depth);
        // In "Material { TextureFilename { "a.bmp" } }" the string stands at depth 2, with
        // kinds[1] the TextureFilename and kinds[0] the Material. The depth test keeps the index
        // from going below 0. OnString has been called for the same string just before.
        if (depth >= 2 && kinds[depth - 1] == ObjectKind::TextureFilename &&
            kinds[depth - 2] == ObjectKind::Material)
            visitor->OnTextureFilename(chars, length);
    }

    bool End(size_t at)
    {
        if (depth != 0)
            return Fail("an object still open at the end of the file", at);
        return true;
    }

private:
    XFileFault& fault;
    IXFileVisitor* visitor;
    int depth = 0;
    ObjectKind kinds[kMaxNesting] = {};
    const char* pendingName = nullptr;
    size_t pendingLength = 0;
    bool pendingTemplate = false;
    bool afterTemplateKeyword = false;
};

// Every token of the file, the nesting of its braces and what the visitor
// hears.
bool CheckTokens(CXFileTokens& tokens, size_t size, CObjectNesting& nesting)
{
    XToken token;
    for (;;)
    {
        if (!tokens.Next(token))
            return false;
        switch (token.kind)
        {
        case XTokenKind::End:
            // size is the offset just past the last byte, where a missing closing brace would be
            // due.
            return nesting.End(size);
        case XTokenKind::Name:
            nesting.NoteName(reinterpret_cast<const uint8_t*>(token.text), token.length);
            break;
        case XTokenKind::String:
            nesting.String(reinterpret_cast<const uint8_t*>(token.text), token.length);
            break;
        case XTokenKind::Open:
            if (!nesting.Open(token.at))
                return false;
            break;
        case XTokenKind::Close:
            if (!nesting.Close(token.at))
                return false;
            break;
        case XTokenKind::Template:
            nesting.NoteTemplateKeyword();
            break;
        default:
            nesting.Forget();
            break;
        }
    }
}
} // namespace

// header is complete only when this returns true: a bad float size is found after form is set.
// Compressed forms pass here.
bool ReadXFileHeader(const void* data, size_t size, XFileHeader& header, char* fault,
                     size_t faultSize)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The size test comes first, since the fields compared below all lie within these 16 bytes.
    // SetFault returns nothing, so the comma expression supplies the false.
    if (!bytes || size < kXFileHeaderSize)
        return SetFault(fault, faultSize, "a file shorter than the 16-byte X file header", 0),
               false;
    if (std::memcmp(bytes, "xof ", 4) != 0)
        return SetFault(fault, faultSize, "not an X file: no \"xof \" at its start", 0), false;
    if (std::memcmp(bytes + 4, "0302", 4) != 0 && std::memcmp(bytes + 4, "0303", 4) != 0)
        return SetFault(fault, faultSize, "an X file version other than 0302 and 0303", 4), false;
    const uint8_t* form = bytes + 8;
    if (std::memcmp(form, "txt ", 4) == 0)
        header.form = XFileForm::Text;
    else if (std::memcmp(form, "bin ", 4) == 0)
        header.form = XFileForm::Binary;
    else if (std::memcmp(form, "tzip", 4) == 0)
        header.form = XFileForm::CompressedText;
    else if (std::memcmp(form, "bzip", 4) == 0)
        header.form = XFileForm::CompressedBinary;
    else
        return SetFault(fault, faultSize, "an X file form other than txt, bin, tzip and bzip", 8),
               false;
    if (std::memcmp(bytes + 12, "0032", 4) == 0)
        header.floatBytes = 4;
    else if (std::memcmp(bytes + 12, "0064", 4) == 0)
        header.floatBytes = 8;
    else
        return SetFault(fault, faultSize, "a float size other than 0032 and 0064", 12), false;
    return true;
}

bool CheckXFile(const void* data, size_t size, char* fault, size_t faultSize,
                IXFileVisitor* visitor)
{
    if (fault && faultSize > 0)
        fault[0] = '\0';
    XFileHeader header;
    if (!ReadXFileHeader(data, size, header, fault, faultSize))
        return false;
    if (size > kMaxFileBytes)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "a file larger than %lu MiB",
                      static_cast<unsigned long>(kMaxFileBytes >> 20));
        return SetFault(fault, faultSize, text, kMaxFileBytes), false;
    }
    // The tokens are told only whether the form is Binary, so compressed data would otherwise be
    // read as plain text.
    if (IsCompressed(header.form))
        return SetFault(fault, faultSize, "a compressed file that was not inflated", 8), false;
    // One fault object serves both the tokens and the nesting; it is declared first because
    // nesting keeps a reference to it.
    XFileFault walkFault(fault, faultSize);
    CObjectNesting nesting(walkFault, visitor);
    CXFileTokens tokens(static_cast<const uint8_t*>(data), size, header.form == XFileForm::Binary,
                        header.floatBytes, walkFault);
    return CheckTokens(tokens, size, nesting);
}
