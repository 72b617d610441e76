/*
 * Turns the bytes of an X file into an XFileModel in one forward pass over its tokens. ReadXFile
 * inflates a compressed file first, then ParseUncompressed sets a tokenizer and the parser over
 * the plain bytes. ParseFile takes the top level; ParseObject reads the data of one object by its
 * kind and hands the rest to Children, which calls ParseObject and Reference for what lies inside,
 * a Place telling them what to fill. Tokenizer and parser share one fault, and a failure ends the
 * walk through a chain of false returns. Counts taken from the file are checked before memory is
 * sized from them.
 */
#include "xfile/XFileReader.h"

#include "xfile/XFileCheck.h"
#include "xfile/XFileInflate.h"
#include "xfile/XFileTokens.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

using namespace XFileLimits;

namespace
{
// What an object is to the parser, which decides both how its data is read and which children
// count inside it.
enum class Kind : uint8_t
{
    // Any object that is stepped over: an unknown template, or a standard one in a place where it
    // has no meaning here. The top level of the file is also a Place of this kind.
    Other,
    Frame,
    FrameTransformMatrix,
    Mesh,
    MeshNormals,
    MeshTextureCoords,
    MeshVertexColors,
    MeshMaterialList,
    Material,
    TextureFilename,
};

// The standard templates the reader reads, by name and GUID.
struct StandardTemplate
{
    Kind kind;
    const char* name;
    const char* guid;
};

// Lookups return pointers into this array and TemplateGuid compares those pointers, so a template
// must have one entry that carries both its name and its GUID.
const StandardTemplate kStandardTemplates[] = {
    {Kind::Frame, "Frame", "3D82AB46-62DA-11CF-AB39-0020AF71E433"},
    {Kind::FrameTransformMatrix, "FrameTransformMatrix", "F6F23F41-7686-11CF-8F52-0040333594A3"},
    {Kind::Mesh, "Mesh", "3D82AB44-62DA-11CF-AB39-0020AF71E433"},
    {Kind::MeshNormals, "MeshNormals", "F6F23F43-7686-11CF-8F52-0040333594A3"},
    {Kind::MeshTextureCoords, "MeshTextureCoords", "F6F23F40-7686-11CF-8F52-0040333594A3"},
    {Kind::MeshVertexColors, "MeshVertexColors", "1630B821-7842-11CF-8F52-0040333594A3"},
    {Kind::MeshMaterialList, "MeshMaterialList", "F6F23F42-7686-11CF-8F52-0040333594A3"},
    {Kind::Material, "Material", "3D82AB4D-62DA-11CF-AB39-0020AF71E433"},
    {Kind::TextureFilename, "TextureFilename", "A42790E1-7810-11CF-8F52-0040333594A3"},
};

// Null means that the reader has no use for the template, which is no fault: its objects are
// parsed as Other.
const StandardTemplate* StandardByName(const char* text, size_t length)
{
    for (const StandardTemplate& standard : kStandardTemplates)
        if (SameXName(text, length, standard.name))
            return &standard;
    return nullptr;
}

// The comparison is exact, so guid must be spelled as in the table: upper case, with hyphens and
// without the angle brackets.
const StandardTemplate* StandardByGuid(const char* guid)
{
    for (const StandardTemplate& standard : kStandardTemplates)
        if (std::strcmp(guid, standard.guid) == 0)
            return &standard;
    return nullptr;
}

// What a reference can name: an object seen before it, open or closed.
struct NamedObject
{
    Kind kind = Kind::Other;
    // True from the opening brace until ParseObject has finished the object. Reference refuses an
    // open entry, so an object can't be referred to from within itself.
    bool open = true;
    uint32_t material = 0; // into the parser's materials, for a Material
};

// Where a child object lies, and what it fills.
struct Place
{
    // The kind after the placement test in ParseObject, not the one the template's name suggests.
    // Children of a stepped-over object therefore see Other here.
    Kind kind = Kind::Other;
    // An index into the model's frames, handed down unchanged through objects that are not frames;
    // kNoFrame outside them.
    uint32_t frame = kNoFrame;
    // Points into the model's meshes. It holds because no mesh is added while another is open: a
    // Mesh is taken at the top level or directly in a Frame, and a Frame inside a Mesh is stepped
    // over.
    XFileMesh* mesh = nullptr;
    bool textureSeen = false; // a Material's first TextureFilename is its texture
};

// Work units of one copied material: a reference copies one.
constexpr uint64_t kMaterialWork = sizeof(XFileMaterial) / 4;

// Recursive descent over the tokens with a lookahead of one. The methods return false once a fault
// is set, and the parser must not be used further after that, since its state is not unwound.
class CXFileParser
{
public:
    CXFileParser(CXFileTokens& tokens, size_t size, XFileModel& model, XFileFault& fault)
        : tokens(tokens), size(size), model(model), fault(fault),
          workLeft(kWorkFloor + kWorkPerByte * static_cast<uint64_t>(size))
    {
    }

    // Separators between top-level objects are skipped, and the end token is the one way to
    // succeed.
    bool ParseFile()
    {
        for (XToken token; Next(token);)
        {
            if (token.kind == XTokenKind::End)
                return true;
            // A fresh Place for each turn: kind Other and no frame or mesh, which together with
            // depth 1 marks the top level for the placement test.
            Place top;
            const bool read = token.kind == XTokenKind::Template ? ParseTemplate(token.at)
                              : token.kind == XTokenKind::Name
                                  ? ParseObject(token, 1, top)
                                  : token.kind == XTokenKind::Separator;
            if (read)
                continue;
            // ParseTemplate and ParseObject have set their own fault, which must stay. Without
            // one, the token was of a kind that can't stand at the top level, and the fault is set
            // below.
            if (fault.failed)
                return false;
            return Fail(token.kind == XTokenKind::Close
                            ? "a closing brace without its opening brace"
                            : "a value outside every object",
                        token.at);
        }
        // Next has failed and the fault is already set, by the work bound or by the tokenizer.
        return false;
    }

private:
    bool Fail(const char* what, size_t at) { return fault.Set(what, at); }

    // A token that was peeked at is handed out first and costs nothing here, as Peek paid for it
    // when it fetched it. A fresh token costs one unit of work.
    bool Next(XToken& token)
    {
        if (peeked)
        {
            token = pending;
            peeked = false;
            return true;
        }
        if (workLeft == 0)
            return Fail("a file whose reading would take more than a bounded walk of its bytes",
                        tokens.Offset());
        --workLeft;
        return tokens.Next(token);
    }

    // The pointer leads to the parser's single pending token, so it is good until the next Peek
    // that fetches another. Calling Peek twice without a Next between gives the same token.
    bool Peek(const XToken*& token)
    {
        if (!peeked)
        {
            if (!Next(pending))
                return false;
            peeked = true;
        }
        token = &pending;
        return true;
    }

    // Pays for work that the token count doesn't show. A reference of a few bytes such as "{ a }"
    // copies a whole material, so without this charge a small file could make a very large model.
    bool Spend(uint64_t units, size_t at)
    {
        // Compared before subtracting, because workLeft is unsigned and would wrap to a huge
        // allowance.
        if (units > workLeft)
            return Fail("a file whose reading would take more than a bounded walk of its bytes",
                        at);
        workLeft -= units;
        return true;
    }

    // The next value of an object's data, separators skipped.
    bool Value(XToken& token, const char* object, const char* what)
    {
        // Runs of separators count as one and a missing one is not noticed, so "1;2;;" and "1 2"
        // give the same values. The data readers above this rely on it and never look for
        // separators themselves.
        do
        {
            if (!Next(token))
                return false;
        } while (token.kind == XTokenKind::Separator);
        if (token.kind == XTokenKind::Integer || token.kind == XTokenKind::Float ||
            token.kind == XTokenKind::String)
            return true;
        char text[128];
        std::snprintf(text, sizeof(text), "a %s object without its %s", object, what);
        return Fail(text, token.at);
    }

    // Takes integer tokens from 0 to 4294967295. A float is refused even when it is whole, such as
    // 3.0, and so is -1. The byte of the count goes to at, so that a later check of its size can
    // name it.
    bool Count(const char* object, const char* what, uint32_t& value, size_t& at)
    {
        XToken token;
        if (!Value(token, object, what))
            return false;
        at = token.at;
        // The token holds a signed 64-bit integer, so both ends are tested before the cast, which
        // would otherwise turn -1 into 4294967295.
        if (token.kind != XTokenKind::Integer || token.integer < 0 ||
            token.integer > static_cast<int64_t>(0xFFFFFFFFu))
        {
            char text[128];
            std::snprintf(text, sizeof(text), "a %s object whose %s is not a whole number", object,
                          what);
            return Fail(text, token.at);
        }
        value = static_cast<uint32_t>(token.integer);
        return true;
    }

    // An integer token is as good as a float here, so a coordinate may be written as 1 or 1.0.
    // Value also lets strings through, which is why they are turned away below.
    bool Number(const char* object, const char* what, float& value)
    {
        XToken token;
        if (!Value(token, object, what))
            return false;
        if (token.kind == XTokenKind::String)
        {
            char text[128];
            std::snprintf(text, sizeof(text), "a %s object with a string for its %s", object, what);
            return Fail(text, token.at);
        }
        value = static_cast<float>(token.number);
        return true;
    }

    // On false the values before the failing one have been written already.
    bool Numbers(const char* object, const char* what, float* values, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            if (!Number(object, what, values[i]))
                return false;
        return true;
    }

    // A count read as Count does that fits as CountFits says.
    bool FittingCount(const char* object, const char* what, uint64_t perItem, uint32_t limit,
                      const char* whose, const char* items, uint32_t& count, size_t& at)
    {
        return Count(object, what, count, at) && CountFits(count, perItem, limit, whose, items, at);
    }

    // A count of vectors of three numbers, then the numbers into values.
    bool CountedVectors(const char* object, const char* what, const char* whose, const char* items,
                        const char* numbers, std::vector<float>& values, uint32_t& count,
                        size_t& at)
    {
        // Three numbers take at least 3 bytes, whatever the form of the file. With 300 bytes left,
        // a count of 101 is refused and one of 100 goes on to be read.
        if (!FittingCount(object, what, 3, kMaxVertices, whose, items, count, at))
            return false;
        // Sized only after the count has passed, so a few bytes claiming a huge count can't demand
        // the memory. It also replaces what an earlier object of the same kind left there.
        values.assign(static_cast<size_t>(count) * 3, 0.0f);
        return Numbers(object, numbers, values.data(), values.size());
    }

    // A count of items of at least perItem bytes each that the rest of the
    // file can hold, and at most limit; the faults name the count's byte.
    bool CountFits(uint32_t count, uint64_t perItem, uint32_t limit, const char* what,
                   const char* limitName, size_t at)
    {
        char text[160];
        if (count > limit)
        {
            std::snprintf(text, sizeof(text), "%s of %lu %s, more than %lu", what,
                          static_cast<unsigned long>(count), limitName,
                          static_cast<unsigned long>(limit));
            return Fail(text, at);
        }
        // Multiplied in 64 bits, so a large count can't wrap round to a small product. This is a
        // lower bound on the bytes needed; a file that passes may still end early, and then the
        // reading of the values fails.
        if (static_cast<uint64_t>(count) * perItem > tokens.Left())
        {
            std::snprintf(text, sizeof(text), "%s of %lu %s, more than the rest of the file holds",
                          what, static_cast<unsigned long>(count), limitName);
            return Fail(text, at);
        }
        return true;
    }

    // Checks a definition and keeps nothing of it: the layouts of the standard templates are built
    // into the readers below, and objects of other templates are stepped over token by token.
    bool ParseTemplate(size_t at)
    {
        if (++templates > kMaxTemplates)
        {
            char text[96];
            std::snprintf(text, sizeof(text), "more than %u template definitions", kMaxTemplates);
            return Fail(text, at);
        }
        XToken name;
        if (!Next(name))
            return false;
        if (name.kind != XTokenKind::Name)
            return Fail("a template definition without its name", name.at);
        if (!DeclarationName("template", name))
            return false;
        XToken token;
        if (!Next(token))
            return false;
        if (token.kind != XTokenKind::Open)
            return Fail("a template definition without its opening brace", token.at);
        // Null for a template of the file's own. It is kept for the GUID, which comes later.
        const StandardTemplate* standard = StandardByName(name.text, name.length);
        bool guidSeen = false;
        unsigned members = 0;
        // Set between the first token of a member and the separator that ends it. It tells the
        // bracket of an array size from that of a restriction list.
        bool memberOpen = false;
        for (;;)
        {
            if (!Next(token))
                return false;
            switch (token.kind)
            {
            case XTokenKind::End:
                return Fail("an object still open at the end of the file", size);
            case XTokenKind::Close:
                return true;
            case XTokenKind::Open:
                return Fail("a brace inside a template definition", token.at);
            case XTokenKind::Template:
                return Fail("a template definition inside a template definition", token.at);
            case XTokenKind::Guid:
                // The template's own GUID stands before the members. One met later, or a second
                // one, is passed over.
                if (!guidSeen && !memberOpen && members == 0)
                {
                    guidSeen = true;
                    if (!TemplateGuid(name, standard, token))
                        return false;
                }
                break;
            case XTokenKind::Name:
                if (!DeclarationName("member", token))
                    return false;
                memberOpen = true;
                break;
            case XTokenKind::Separator:
                // An empty statement is not a member: in "DWORD a;;" the first separator counts
                // one and the second none, because the test of memberOpen comes first.
                if (memberOpen && ++members > kMaxTemplateMembers)
                {
                    char text[96];
                    std::snprintf(text, sizeof(text), "a template of more than %u members",
                                  kMaxTemplateMembers);
                    return Fail(text, token.at);
                }
                memberOpen = false;
                break;
            case XTokenKind::OpenBracket:
                // Inside a member, as in "array Vector v[n];", the bracket opens an array size,
                // whose tokens this loop takes as part of the member. Elsewhere it opens the
                // restriction list, which Restrictions reads through its closing bracket.
                if (!memberOpen && !Restrictions(token.at))
                    return false;
                break;
            default:
                // A closing bracket never starts a member; the other tokens that come here do, or
                // continue one.
                if (token.kind != XTokenKind::CloseBracket)
                    memberOpen = true;
                break;
            }
        }
    }

    // One check for the names of templates, members and restrictions; what says which of them the
    // fault is about. A name of exactly the limit passes.
    bool DeclarationName(const char* what, const XToken& name)
    {
        if (name.length <= kMaxDeclarationNameLength)
            return true;
        char text[128];
        std::snprintf(text, sizeof(text), "a %s name of %lu bytes, longer than %lu", what,
                      static_cast<unsigned long>(name.length),
                      static_cast<unsigned long>(kMaxDeclarationNameLength));
        return Fail(text, name.at);
    }

    // A file's own template may not pass for a standard one the reader
    // reads: each of name and GUID names the standard template or neither.
    bool TemplateGuid(const XToken& name, const StandardTemplate* byName, const XToken& guid)
    {
        const StandardTemplate* byGuid = StandardByGuid(guid.guid);
        char text[192];
        // Covers both a name of the file's own with a standard GUID and a standard name with the
        // GUID of a different standard template: Frame with the GUID of Mesh stops here.
        if (byGuid && byGuid != byName)
        {
            std::snprintf(text, sizeof(text),
                          "a template %.*s that takes the GUID of the standard template %s",
                          static_cast<int>(name.length), name.text, byGuid->name);
            return Fail(text, guid.at);
        }
        // What is left is a standard name with a GUID the table doesn't hold. Where both lookups
        // gave null, the template is the file's own and passes.
        if (byName && !byGuid)
        {
            std::snprintf(text, sizeof(text),
                          "a template %s with another GUID than the standard one", byName->name);
            return Fail(text, guid.at);
        }
        return true;
    }

    // "[...]", or the templates a definition allows as children.
    bool Restrictions(size_t at)
    {
        unsigned names = 0;
        XToken token;
        for (;;)
        {
            if (!Next(token))
                return false;
            if (token.kind == XTokenKind::CloseBracket)
                return true;
            // These can't occur in a list, so the closing bracket is missing. The fault names the
            // opening bracket, as the place where it should have been is unknown.
            if (token.kind == XTokenKind::End || token.kind == XTokenKind::Open ||
                token.kind == XTokenKind::Close)
                return Fail("a template's restriction list without its closing bracket", at);
            // Names are the only tokens counted; GUIDs, separators and the dots of an open list
            // are passed over.
            if (token.kind != XTokenKind::Name)
                continue;
            if (!DeclarationName("template", token))
                return false;
            if (++names > kMaxTemplateRestrictions)
            {
                char text[96];
                std::snprintf(text, sizeof(text), "a restriction list of more than %u templates",
                              kMaxTemplateRestrictions);
                return Fail(text, token.at);
            }
        }
    }

    // After the template's name: the object's own name, its opening brace
    // and its GUID, each but the brace optional.
    bool OpenObject(int depth, const XToken*& objectName, XToken& nameToken, char* guid)
    {
        // On success objectName is null or points to the caller's nameToken, so it lives as long
        // as that does, and guid is an empty string or the token's GUID. The buffer behind guid
        // must hold the token's whole array.
        objectName = nullptr;
        guid[0] = '\0';
        XToken token;
        if (!Next(token))
            return false;
        if (token.kind == XTokenKind::Name)
        {
            nameToken = token;
            objectName = &nameToken;
            if (!Next(token))
                return false;
        }
        if (token.kind != XTokenKind::Open)
            return Fail("an object's name not followed by its opening brace", token.at);
        // Objects at the top level have depth 1. ParseObject and Children call each other for each
        // level, so this bound also limits the use of the stack.
        if (depth > kMaxNesting)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "braces nested more than %d deep", kMaxNesting);
            return Fail(text, token.at);
        }
        if (++objects > kMaxObjects)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "a file of more than %u objects", kMaxObjects);
            return Fail(text, token.at);
        }
        // The token after the brace may already be the first value or child, so it is only looked
        // at and stays for the next reader unless it is a GUID.
        const XToken* first = nullptr;
        if (!Peek(first))
            return false;
        if (first->kind == XTokenKind::Guid)
        {
            std::memcpy(guid, first->guid, sizeof(first->guid));
            // Takes the peeked token away. It can't fail, since a pending token is returned
            // without any check.
            Next(token);
        }
        return true;
    }

    // Gives the object an entry that references can find, before its content is read. A reference
    // from inside is then found and reported as such, not as one to an unknown object. An object
    // without name and GUID can't be referred to and gets none.
    uint32_t Register(const XToken* name, const char* guid, Kind kind)
    {
        if (!name && !guid[0])
            return kNone;
        const uint32_t entry = static_cast<uint32_t>(named.size());
        NamedObject object;
        object.kind = kind;
        named.push_back(object);
        // emplace keeps an existing key, so with two objects named "a" a reference goes on meaning
        // the first. Names are compared byte for byte.
        if (name)
            byName.emplace(std::string(name->text, name->length), entry);
        if (guid[0])
            byGuid.emplace(std::string(guid), entry);
        return entry;
    }

    // A child of place: an object (token is its template's name).
    bool ParseObject(const XToken& templateName, int depth, Place& parent)
    {
        const XToken* objectName = nullptr;
        XToken nameToken;
        char guid[37];
        if (!OpenObject(depth, objectName, nameToken, guid))
            return false;
        const StandardTemplate* standard = StandardByName(templateName.text, templateName.length);
        Kind kind = standard ? standard->kind : Kind::Other;
        // A standard template where the reader does not read it is stepped over.
        const Kind at = parent.kind;
        // Frames and meshes count at the top level or directly in a Frame, materials at the top
        // level or in a material list, and the others directly in their one parent. A Mesh within
        // an unknown object at depth 2 has a parent of kind Other but not depth 1, so it is
        // stepped over.
        const bool placed =
            ((kind == Kind::Frame || kind == Kind::Mesh) &&
             (at == Kind::Other || at == Kind::Frame) && (at == Kind::Frame || depth == 1)) ||
            (kind == Kind::Material && (depth == 1 || at == Kind::MeshMaterialList)) ||
            (kind == Kind::FrameTransformMatrix && at == Kind::Frame) ||
            ((kind == Kind::MeshNormals || kind == Kind::MeshTextureCoords ||
              kind == Kind::MeshVertexColors || kind == Kind::MeshMaterialList) &&
             at == Kind::Mesh) ||
            (kind == Kind::TextureFilename && at == Kind::Material);
        // Demoted before it is registered, so a list that refers to a Material from such a place
        // is told that it is not a Material. Its own children then meet a parent of kind Other and
        // are stepped over as well.
        if (!placed)
            kind = Kind::Other;
        const uint32_t entry = Register(objectName, guid, kind);

        Place place;
        place.kind = kind;
        place.frame = parent.frame;
        place.mesh = parent.mesh;
        bool ok = true;
        // The cases read the data at the front of the object and stop where they have enough. What
        // remains, up to the closing brace, is left to Children.
        switch (kind)
        {
        case Kind::Frame:
            // A frame costs few bytes in the file but a whole record in the model, so its size is
            // charged first.
            ok = Spend(sizeof(XFileFrame) / 4, templateName.at);
            if (ok)
            {
                XFileFrame frame;
                // The parent is in the list before its children are, so a frame's parent index is
                // lower than its own, or kNoFrame. Frames are linked by index because adding one
                // may move the others.
                frame.parent = parent.frame;
                place.frame = static_cast<uint32_t>(model.frames.size());
                model.frames.push_back(frame);
            }
            break;
        case Kind::FrameTransformMatrix:
            // The placement test has made sure that the parent is a Frame, so the index is valid.
            // A second matrix in the same frame overwrites the first.
            ok =
                Numbers("FrameTransformMatrix", "matrix", model.frames[parent.frame].transform, 16);
            break;
        case Kind::Mesh:
            model.meshes.emplace_back();
            place.mesh = &model.meshes.back();
            place.mesh->frame = parent.frame;
            // Kept so that later faults about this mesh can name its place in the file.
            place.mesh->at = templateName.at;
            ok = MeshData(*place.mesh);
            break;
        case Kind::MeshNormals:
        case Kind::MeshTextureCoords:
        case Kind::MeshVertexColors:
            ok = kind == Kind::MeshNormals         ? NormalData(*place.mesh)
                 : kind == Kind::MeshTextureCoords ? TextureCoordData(*place.mesh)
                                                   : ColorData(*place.mesh);
            break;
        case Kind::MeshMaterialList:
            // The count goes to listMaterials, where AddMaterial and EndMaterialList look for it.
            // One variable is enough, since a list inside a list is stepped over.
            ok = MaterialListData(*place.mesh, listMaterials);
            break;
        case Kind::Material:
            // Added before the numbers are read, so they go straight into place. The order of the
            // reads is that of the file: diffuse with alpha, power, then specular and emissive
            // without alpha.
            materials.emplace_back();
            ok = Numbers("Material", "colours", materials.back().diffuse, 4) &&
                 Number("Material", "power", materials.back().power) &&
                 Numbers("Material", "colours", materials.back().specular, 3) &&
                 Numbers("Material", "colours", materials.back().emissive, 3);
            break;
        case Kind::TextureFilename:
            // The parent's Place is passed, not this object's, because the note that a texture has
            // been seen belongs to the Material.
            ok = TextureName(parent);
            break;
        case Kind::Other:
            break;
        }
        if (!ok)
            return false;
        // The children may add materials: the pointer above is an index.
        const uint32_t material = static_cast<uint32_t>(materials.size() - 1);
        // Kinds other than Material pass kNone, which leaves the current material as it is.
        if (!Children(depth, place, kind == Kind::Material ? material : kNone))
            return false;
        if (kind == Kind::MeshMaterialList && !EndMaterialList(*place.mesh))
            return false;
        // The copy into the mesh's list waits until the children are read, as the texture name
        // comes from one of them. Done earlier, the list would hold a material without its
        // texture.
        if (kind == Kind::Material)
        {
            if (parent.kind == Kind::MeshMaterialList &&
                !AddMaterial(*parent.mesh, material, templateName.at))
                return false;
        }
        // From here on references may name the object. The material index means something for a
        // Material only, and Reference checks the kind before using it.
        if (entry != kNone)
        {
            named[entry].open = false;
            named[entry].material = material;
        }
        return true;
    }

    // Fills the Material whose children are being read. It runs only for a direct child of a
    // Material, so currentMaterial is set.
    bool TextureName(Place& material)
    {
        XToken token;
        if (!Value(token, "TextureFilename", "file name"))
            return false;
        if (token.kind != XTokenKind::String)
            return Fail("a TextureFilename object without its file name", token.at);
        XFileMaterial& target = materials[currentMaterial];
        // Later names are read and checked like the first but leave the texture alone.
        if (!material.textureSeen)
        {
            std::memcpy(target.texture, token.text, token.length);
            target.texture[token.length] = '\0';
            material.textureSeen = true;
        }
        return true;
    }

    // Appends a copy of a finished material, whether it lies in the list or is referred to.
    // Several meshes naming one material each get their own copy.
    bool AddMaterial(XFileMesh& mesh, uint32_t material, size_t at)
    {
        // Refused at the material that is one too many. Too few can be known only at the closing
        // brace, where EndMaterialList looks.
        if (mesh.materials.size() >= listMaterials)
        {
            char text[128];
            std::snprintf(text, sizeof(text), "a material list of %lu materials with more given",
                          static_cast<unsigned long>(listMaterials));
            return Fail(text, at);
        }
        if (!Spend(kMaterialWork, at))
            return false;
        mesh.materials.push_back(materials[material]);
        return true;
    }

    // The children of an object up to its closing brace: objects,
    // references, and data the reader does not use.
    bool Children(int depth, Place& place, uint32_t material)
    {
        // Kept in a local so that the calls nest. It is put back at the closing brace alone, as a
        // failure ends the whole parse.
        const uint32_t outerMaterial = currentMaterial;
        if (material != kNone)
            currentMaterial = material;
        unsigned children = 0;
        XToken token;
        for (;;)
        {
            if (!Next(token))
                return false;
            switch (token.kind)
            {
            case XTokenKind::Close:
                currentMaterial = outerMaterial;
                // Objects inside have set this before, so after the return it is the brace of this
                // object.
                closedAt = token.at;
                return true;
            case XTokenKind::End:
                return Fail("an object still open at the end of the file", size);
            case XTokenKind::Template:
                return Fail("a template definition inside an object", token.at);
            case XTokenKind::Name:
            case XTokenKind::Open:
                // References count as children too. The limit is tested before the child is read.
                if (++children > kMaxChildren)
                {
                    char text[64];
                    std::snprintf(text, sizeof(text), "an object with more than %u children",
                                  kMaxChildren);
                    return Fail(text, token.at);
                }
                if (token.kind == XTokenKind::Name ? !ParseObject(token, depth + 1, place)
                                                   : !Reference(token.at, depth + 1, place))
                    return false;
                break;
            default: // data the reader does not use
                break;
            }
        }
    }

    // "{ name }", "{ <guid> }" or "{ name <guid> }", the brace read.
    bool Reference(size_t at, int depth, Place& place)
    {
        // A reference opens a brace of its own, so it is held to the same bounds on depth and
        // number as an object.
        if (depth > kMaxNesting)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "braces nested more than %d deep", kMaxNesting);
            return Fail(text, at);
        }
        if (++objects > kMaxObjects)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "a file of more than %u objects", kMaxObjects);
            return Fail(text, at);
        }
        XToken name, guid, token;
        // The end token's kind serves as the mark for "not given".
        name.kind = guid.kind = XTokenKind::End;
        if (!Next(token))
            return false;
        if (token.kind == XTokenKind::Name)
        {
            name = token;
            if (!Next(token))
                return false;
        }
        if (token.kind == XTokenKind::Guid)
        {
            guid = token;
            if (!Next(token))
                return false;
        }
        if (token.kind != XTokenKind::Close ||
            (name.kind == XTokenKind::End && guid.kind == XTokenKind::End))
            return Fail("a reference that is not a name or a GUID in braces", at);
        uint32_t entry = kNone;
        if (name.kind == XTokenKind::Name)
        {
            const auto found = byName.find(std::string(name.text, name.length));
            if (found != byName.end())
                entry = found->second;
        }
        // The name goes first and the GUID is tried only when the name is absent or unknown. If
        // both are known but belong to different objects, the name decides.
        if (entry == kNone && guid.kind == XTokenKind::Guid)
        {
            const auto found = byGuid.find(std::string(guid.guid));
            if (found != byGuid.end())
                entry = found->second;
        }
        if (entry == kNone)
            return Fail("a reference to no object before it", at);
        // An entry still open is the object around this reference, at whatever distance. Its
        // material may lack its texture yet, so it can't be copied.
        if (named[entry].open)
            return Fail("a reference to itself or to an object it lies in", at);
        // Elsewhere a reference must name a closed object but adds nothing to the model: a mesh
        // referred to from a frame is not repeated.
        if (place.kind != Kind::MeshMaterialList)
            return true;
        if (named[entry].kind != Kind::Material)
            return Fail("a reference in a material list to an object that is not a Material", at);
        return AddMaterial(*place.mesh, named[entry].material, at);
    }

    // Reads the positions, then the faces. Three lists grow together: triangles gets three vertex
    // indices per triangle, triangleFaces the face each triangle came from, and faceCorners the
    // corner count of each face.
    bool MeshData(XFileMesh& mesh)
    {
        uint32_t vertices = 0;
        size_t at = 0;
        if (!CountedVectors("Mesh", "vertex count", "a mesh", "vertices", "positions",
                            mesh.positions, vertices, at))
            return false;
        uint32_t faces = 0;
        // A face takes at least 4 bytes: its corner count and three corners.
        if (!FittingCount("Mesh", "face count", 4, kMaxTriangles, "a mesh", "faces", faces, at))
            return false;
        mesh.faceCorners.reserve(faces);
        for (uint32_t f = 0; f < faces; ++f)
        {
            uint32_t corners = 0;
            // Corners must pass before the fan is cut: the subtraction of 2 below would wrap for a
            // face of fewer than 3.
            if (!Count("Mesh", "face", corners, at) || !Corners(corners, at))
                return false;
            if (!FaceFan("Mesh", corners, vertices, "vertex", mesh.triangles))
                return false;
            // A face of n corners makes n - 2 triangles, so a five-cornered face adds its number
            // three times and keeps this list in step with triangles.
            mesh.triangleFaces.insert(mesh.triangleFaces.end(), corners - 2, f);
            // Kept for NormalData, which holds the faces of a MeshNormals against it.
            mesh.faceCorners.push_back(corners);
        }
        return true;
    }

    // The corners of one face, each an index below limit, cut into a fan
    // of triangles appended to fan: (0, 1, 2), (0, 2, 3) and so on.
    bool FaceFan(const char* object, uint32_t corners, uint32_t limit, const char* what,
                 std::vector<uint32_t>& fan)
    {
        uint32_t first = 0, previous = 0;
        for (uint32_t k = 0; k < corners; ++k)
        {
            uint32_t index = 0;
            size_t at = 0;
            if (!Count(object, "face", index, at))
                return false;
            if (index >= limit)
            {
                char text[128];
                std::snprintf(text, sizeof(text), "a face naming %s %lu of %lu", what,
                              static_cast<unsigned long>(index), static_cast<unsigned long>(limit));
                return Fail(text, at);
            }
            // From the third corner on, each one closes a triangle with the first and the one
            // before it. Corners 7, 8, 9, 10 give (7, 8, 9) at k = 2 and (7, 9, 10) at k = 3; k =
            // 1 only becomes previous.
            if (k == 0)
                first = index;
            else if (k >= 2)
                fan.insert(fan.end(), {first, previous, index});
            previous = index;
        }
        return true;
    }

    // A face's corners: at least 3, within what is left of the file and of
    // the triangles a file may have.
    bool Corners(uint32_t corners, size_t at)
    {
        if (corners < 3)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "a face of %lu corners, fewer than 3",
                          static_cast<unsigned long>(corners));
            return Fail(text, at);
        }
        // A corner takes at least one byte, so this refuses a false count before the loop and the
        // lists grow by it.
        if (corners > tokens.Left())
            return Fail("a face whose corners run past the end of the file", at);
        // The sum runs over all meshes of the file, not just this one. It is 64 bits wide and the
        // parse ends once it passes the limit, so it can't wrap.
        triangles += corners - 2;
        if (triangles > kMaxTriangles)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "faces of more than %lu triangles",
                          static_cast<unsigned long>(kMaxTriangles));
            return Fail(text, at);
        }
        return true;
    }

    // The normals have indices of their own, separate from the vertices'. Their faces are cut by
    // the same FaceFan with the same corner counts, so entry i of normalCorners is the normal for
    // entry i of triangles. That pairing is what the checks on faces and corners protect.
    bool NormalData(XFileMesh& mesh)
    {
        uint32_t count = 0;
        size_t at = 0;
        mesh.hasNormals = true;
        // A second MeshNormals in a mesh replaces the first. Without this its corners would be
        // appended and no longer line up with the triangles.
        mesh.normalCorners.clear();
        if (!CountedVectors("MeshNormals", "normal count", "a MeshNormals", "normals", "normals",
                            mesh.normals, count, at))
            return false;
        uint32_t faces = 0;
        if (!Count("MeshNormals", "face count", faces, at))
            return false;
        if (faces != mesh.FaceCount())
        {
            char text[128];
            std::snprintf(text, sizeof(text), "a MeshNormals of %lu faces for a mesh of %lu",
                          static_cast<unsigned long>(faces),
                          static_cast<unsigned long>(mesh.FaceCount()));
            return Fail(text, at);
        }
        mesh.normalCorners.reserve(mesh.triangles.size());
        for (uint32_t f = 0; f < faces; ++f)
        {
            uint32_t corners = 0;
            if (!Count("MeshNormals", "face", corners, at))
                return false;
            // Equal to a count that Corners has already passed, so it isn't called again here;
            // that would also count the triangles twice.
            if (corners != mesh.faceCorners[f])
            {
                char text[128];
                std::snprintf(text, sizeof(text),
                              "a MeshNormals face of %lu corners for a face of %lu",
                              static_cast<unsigned long>(corners),
                              static_cast<unsigned long>(mesh.faceCorners[f]));
                return Fail(text, at);
            }
            if (!FaceFan("MeshNormals", corners, count, "normal", mesh.normalCorners))
                return false;
        }
        return true;
    }

    // Coordinates belong to vertices one to one, so the count must match exactly, and that check
    // alone bounds the memory.
    bool TextureCoordData(XFileMesh& mesh)
    {
        uint32_t count = 0;
        size_t at = 0;
        if (!Count("MeshTextureCoords", "coordinate count", count, at))
            return false;
        if (count != mesh.VertexCount())
        {
            char text[128];
            std::snprintf(text, sizeof(text),
                          "a MeshTextureCoords of %lu coordinates for a mesh of %lu vertices",
                          static_cast<unsigned long>(count),
                          static_cast<unsigned long>(mesh.VertexCount()));
            return Fail(text, at);
        }
        mesh.hasTextureCoords = true;
        mesh.textureCoords.assign(static_cast<size_t>(count) * 2, 0.0f);
        return Numbers("MeshTextureCoords", "coordinates", mesh.textureCoords.data(),
                       mesh.textureCoords.size());
    }

    // Colours name their vertex, so they may come in any order and need not cover the mesh. A
    // vertex named twice keeps the later colour.
    bool ColorData(XFileMesh& mesh)
    {
        uint32_t count = 0;
        size_t at = 0;
        // A colour takes at least 5 bytes: its vertex index and four components.
        if (!FittingCount("MeshVertexColors", "colour count", 5, kMaxVertices, "a MeshVertexColors",
                          "colours", count, at))
            return false;
        mesh.hasColors = true;
        // Sized by the mesh's vertices, not by the count read, and set to 1 throughout: a vertex
        // that no colour names stays opaque white.
        mesh.colors.assign(static_cast<size_t>(mesh.VertexCount()) * 4, 1.0f);
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t index = 0;
            if (!Count("MeshVertexColors", "vertex index", index, at))
                return false;
            if (index >= mesh.VertexCount())
            {
                char text[128];
                std::snprintf(text, sizeof(text), "a colour naming vertex %lu of %lu",
                              static_cast<unsigned long>(index),
                              static_cast<unsigned long>(mesh.VertexCount()));
                return Fail(text, at);
            }
            if (!Numbers("MeshVertexColors", "colour", &mesh.colors[index * 4], 4))
                return false;
        }
        return true;
    }

    // Reads the counts and the material of each face. The materials themselves are children of the
    // list and come later, so the indices are checked against the announced count, which
    // EndMaterialList then holds the list to.
    bool MaterialListData(XFileMesh& mesh, uint32_t& materialCount)
    {
        uint32_t count = 0, indexes = 0;
        size_t at = 0;
        if (!FittingCount("MeshMaterialList", "material count", 1, kMaxMaterials, "a material list",
                          "materials", count, at) ||
            !FittingCount("MeshMaterialList", "face count", 1, kMaxTriangles, "a material list",
                          "faces", indexes, at))
            return false;
        mesh.hasMaterialList = true;
        // A second list in a mesh starts afresh, so the size compared with listMaterials counts
        // its own materials alone.
        mesh.materials.clear();
        mesh.faceMaterials.assign(mesh.FaceCount(), 0);
        materialCount = count;
        uint32_t last = 0;
        for (uint32_t f = 0; f < indexes; ++f)
        {
            uint32_t material = 0;
            if (!Count("MeshMaterialList", "face material", material, at))
                return false;
            if (material >= count)
            {
                char text[128];
                std::snprintf(text, sizeof(text), "a face's material %lu of a list of %lu",
                              static_cast<unsigned long>(material),
                              static_cast<unsigned long>(count));
                return Fail(text, at);
            }
            // A list longer than the mesh's faces is allowed: the surplus is read and checked but
            // not kept.
            if (f < mesh.faceMaterials.size())
                mesh.faceMaterials[f] = material;
            // For a mesh of 5 faces and the list 0, 1, the loop below gives 0, 1, 1, 1, 1. An
            // empty list leaves this at 0, so the faces stay with material 0.
            last = material;
        }
        // A list shorter than the faces gives the rest its last material.
        for (size_t f = indexes; f < mesh.faceMaterials.size(); ++f)
            mesh.faceMaterials[f] = last;
        return true;
    }

    // AddMaterial has refused any surplus, so a difference here means too few. With this passed,
    // the face indices read earlier point into the list.
    bool EndMaterialList(const XFileMesh& mesh)
    {
        if (mesh.materials.size() == listMaterials)
            return true;
        char text[128];
        std::snprintf(text, sizeof(text), "a material list of %lu materials with %lu given",
                      static_cast<unsigned long>(listMaterials),
                      static_cast<unsigned long>(mesh.materials.size()));
        return Fail(text, closedAt);
    }

    // Marks a missing entry in named and in materials alike.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    CXFileTokens& tokens;
    size_t size;
    XFileModel& model;
    XFileFault& fault;
    // Units of reading still allowed, set from the file's size at the start and never raised.
    uint64_t workLeft;
    // The token of lookahead, meaningful while peeked is true.
    XToken pending;
    bool peeked = false;
    unsigned templates = 0;
    unsigned objects = 0;
    uint64_t triangles = 0;
    size_t closedAt = 0; // the closing brace of the object read last
    // Every Material read, in order, for the meshes' lists and references.
    std::vector<XFileMaterial> materials;
    // The index of the Material whose children are being read. An index stays right when the
    // vector grows, where a pointer would not.
    uint32_t currentMaterial = kNone;
    uint32_t listMaterials = 0; // the open material list's count
    // Entries in order of their opening braces. The two maps hold indices into this list, so an
    // object with both a name and a GUID has one entry under two keys.
    std::vector<NamedObject> named;
    std::unordered_map<std::string, uint32_t> byName;
    std::unordered_map<std::string, uint32_t> byGuid;
};

// Takes bytes that need no inflating, whether they came so from the caller or out of InflateXFile,
// so both meet the same limits.
bool ParseUncompressed(const uint8_t* bytes, size_t size, const XFileHeader& header,
                       XFileModel& model, XFileFault& fault)
{
    // The fault names the first byte beyond the bound, not the end of the file.
    if (size > kMaxFileBytes)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "a file larger than %lu MiB",
                      static_cast<unsigned long>(kMaxFileBytes >> 20));
        return fault.Set(text, kMaxFileBytes);
    }
    CXFileTokens tokens(bytes, size, header.form == XFileForm::Binary, header.floatBytes, fault);
    CXFileParser parser(tokens, size, model, fault);
    if (!parser.ParseFile())
        return false;
    // A file may parse well and still hold nothing to draw. Meshes without faces are accepted as
    // long as one other has some.
    for (const XFileMesh& mesh : model.meshes)
        if (mesh.FaceCount() > 0)
            return true;
    return fault.Set("a file without a mesh that has faces", size);
}
} // namespace

bool ReadXFile(const void* data, size_t size, XFileModel& model, char* fault, size_t faultSize)
{
    // Emptied first, so nothing of an earlier read mixes with this one.
    model = XFileModel();
    XFileFault found(fault, faultSize);
    XFileHeader header;
    if (!ReadXFileHeader(data, size, header, fault, faultSize))
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!IsCompressed(header.form))
        return ParseUncompressed(bytes, size, header, model, found);

    size_t inflatedSize = 0;
    // The size comes from the file and is needed before anything can be allocated.
    if (!ReadInflatedSize(data, size, inflatedSize, fault, faultSize))
        return false;
    // The size is the file's own claim, so a failed allocation is made a fault like any other, not
    // an exception.
    uint8_t* inflated = new (std::nothrow) uint8_t[inflatedSize];
    if (!inflated)
        return found.Set("no memory to inflate the file", kXFileHeaderSize);
    bool ok = InflateXFile(data, size, inflated, inflatedSize, fault, faultSize);
    if (ok)
    {
        // The inflated bytes are read for a header of their own, as the tokenizer needs the form
        // and the float size of the plain data, not those of the compressed file.
        XFileHeader plain;
        ReadXFileHeader(inflated, inflatedSize, plain, nullptr, 0);
        // The inner fault counts its bytes in the inflated data. It is written to a buffer of its
        // own and then copied behind a prefix that says so, as the offset would mislead in the
        // file as stored.
        char inner[160];
        XFileFault innerFault(inner, sizeof(inner));
        ok = ParseUncompressed(inflated, inflatedSize, plain, model, innerFault);
        if (!ok && fault && faultSize > 0)
            std::snprintf(fault, faultSize, "in its inflated bytes, %s", inner);
    }
    // The model keeps copies of numbers and texture names and nothing that points into these
    // bytes, so they can go whether the parse succeeded or not.
    delete[] inflated;
    // Drops the frames and meshes that were read before the failure.
    if (!ok)
        model = XFileModel();
    return ok;
}
