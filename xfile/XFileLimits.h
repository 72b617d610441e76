// The limits of our X-file reader, named once for the lexical check, the
// reader that builds the model and the mesh buffers made from it. Each limit
// that a file can exceed has its fault text beside it, formatted from the
// constant, so that the text and the bound cannot drift apart.
// Plain C++ with no platform headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "util/ByteCursor.h"

namespace XFileLimits
{
// The largest file the program reads into memory, and the largest file a
// compressed one may inflate to. Our teapot is about 1 MiB and exporters'
// single meshes rarely pass a few MiB; 16 MiB is ample and keeps a bad size
// from asking for gigabytes.
constexpr size_t kMaxFileBytes = 16u << 20;

// The longest name or string, in bytes. The strings our meshes hold are
// texture file names, which the program copies into MAX_PATH (260) buffers
// with their NUL; the names exporters write (frames, materials) are a few
// dozen bytes at most. So the bound is MAX_PATH less the NUL.
constexpr size_t kMaxTextLength = 259;

// The deepest nesting of braces. Our meshes nest 4 deep (Mesh,
// MeshMaterialList, Material, TextureFilename); exporters' frame
// hierarchies for skinned models nest a few dozen at most.
constexpr int kMaxNesting = 64;

// The longest number of the text form, in characters; a float with all its
// digits and an exponent takes about 25.
constexpr size_t kMaxNumberLength = 64;

// Template definitions, read as declarations only. Exporters write the
// standard templates (about 30) and a few of their own; names of templates
// and of members are identifiers of a few dozen bytes, and other readers of
// the format keep them in 40-byte fields, so a file within these bounds
// stays one that other tools read too.
constexpr size_t kMaxDeclarationNameLength = 39;
constexpr unsigned kMaxTemplateMembers = 50;
constexpr unsigned kMaxTemplateRestrictions = 50;
constexpr unsigned kMaxTemplates = 100;

// Children of one object (frames, meshes, materials, references) and data
// objects in the whole file. A frame hierarchy of a skinned model has a few
// hundred frames in all, but rarely more than a few dozen under one frame.
constexpr unsigned kMaxChildren = 200;
constexpr unsigned kMaxObjects = 65536;

// What the built mesh may hold: vertices (after those a normal of their own
// splits off) and triangles (after polygons are cut into fans), over all the
// file's meshes, and materials. A million of each is ten times our teapot's
// vertices in the 16 MiB a file may have.
constexpr uint32_t kMaxVertices = 1u << 20;
constexpr uint32_t kMaxTriangles = 1u << 20;
constexpr uint32_t kMaxMaterials = 4096;

// Work of one read, in units of one token or one built vertex, triangle or
// copied material, per byte of the file: every byte is read once and what is
// built from it is bounded, so no shape of file makes the read slower than
// linear.
constexpr uint64_t kWorkPerByte = 4;
constexpr uint64_t kWorkFloor = 65536;
} // namespace XFileLimits

// The first fault of a read with the byte at which it lies, always
// terminated; fault may be null.
using XFileFault = CReaderFault;
