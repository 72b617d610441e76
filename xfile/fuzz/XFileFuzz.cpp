// Fuzz target of the X-file reader and inflater: the bytes as a file, read
// as the mesh object reads it (header, inflate when compressed, check), with
// a visitor that touches every name and string it is told of.
#include "xfile/XFileCheck.h"
#include "xfile/XFileInflate.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
class CTouchingVisitor : public IXFileVisitor
{
public:
    void OnObjectOpened(const char* templateName, size_t length, int depth) override
    {
        Touch(templateName, length);
        sum += static_cast<unsigned>(depth);
    }
    void OnObjectClosed(int depth) override { sum += static_cast<unsigned>(depth); }
    void OnString(const char* text, size_t length, int depth) override
    {
        Touch(text, length);
        sum += static_cast<unsigned>(depth);
    }
    void OnTextureFilename(const char* text, size_t length) override { Touch(text, length); }

    volatile unsigned sum = 0;

private:
    void Touch(const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            sum += static_cast<unsigned char>(text[i]);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char fault[160];
    CTouchingVisitor visitor;
    XFileHeader header;
    if (!ReadXFileHeader(data, size, header, fault, sizeof(fault)))
        return 0;
    if (!IsCompressed(header.form))
    {
        CheckXFile(data, size, fault, sizeof(fault), &visitor);
        return 0;
    }
    size_t inflatedSize = 0;
    if (!ReadInflatedSize(data, size, inflatedSize, fault, sizeof(fault)))
        return 0;
    std::vector<uint8_t> inflated(inflatedSize);
    if (InflateXFile(data, size, inflated.data(), inflated.size(), fault, sizeof(fault)))
        CheckXFile(inflated.data(), inflated.size(), fault, sizeof(fault), &visitor);
    return 0;
}
