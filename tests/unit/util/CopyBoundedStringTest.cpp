// CopyBoundedString: cuts to size - 1 characters, always terminates, fills the
// rest of the size bytes with NUL and never writes past them.
#include "util/MediaSearch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
constexpr int kBufferBytes = 32;
constexpr char kUntouched = '#';

struct Buffer
{
    Buffer() { std::memset(bytes, kUntouched, sizeof(bytes)); }
    char bytes[kBufferBytes];
};
} // namespace

TEST(CopyBoundedString, CopiesCutsAndPads)
{
    struct Case
    {
        const char* source;
        int size;
        const char* expected;
    };
    const Case cases[] = {
        {"teapot", 10, "teapot"}, // shorter: the rest is NUL
        {"teapot", 7, "teapot"},  // exactly fits with its NUL
        {"teapot", 6, "teapo"},   // as long as the size: cut by one
        {"teapot.x", 4, "tea"},   // longer: cut
        {"", 5, ""},              // empty source
        {"teapot", 1, ""},        // size 1 always gives the empty string
        {"", 1, ""},
        {"t-pot.x", kBufferBytes, "t-pot.x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << '"' << c.source << "\" size " << c.size);
        Buffer buffer;

        EXPECT_EQ(CopyBoundedString(buffer.bytes, c.source, c.size), S_OK);

        EXPECT_STREQ(buffer.bytes, c.expected);
        for (int i = static_cast<int>(std::strlen(c.expected)); i < c.size; ++i)
            EXPECT_EQ(buffer.bytes[i], '\0') << "byte " << i;
        for (int i = c.size; i < kBufferBytes; ++i)
            EXPECT_EQ(buffer.bytes[i], kUntouched) << "byte " << i << " written past the size";
    }
}

TEST(CopyBoundedString, RejectsBadArgumentsBeforeWriting)
{
    struct Case
    {
        bool nullDestination;
        const char* source;
        int size;
    };
    const Case cases[] = {
        {true, "teapot", 10},  {false, nullptr, 10},       {false, "teapot", 0},
        {false, "teapot", -1}, {false, "teapot", INT_MIN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.nullDestination << ' ' << (c.source != nullptr) << ' ' << c.size);
        Buffer buffer;

        EXPECT_EQ(CopyBoundedString(c.nullDestination ? nullptr : buffer.bytes, c.source, c.size),
                  E_INVALIDARG);

        EXPECT_EQ(std::string(buffer.bytes, kBufferBytes), std::string(kBufferBytes, kUntouched));
    }
}

TEST(CopyBoundedString, CopiesEveryByteOfAnAnsiName)
{
    const char source[] = "Textur\xE9 \xA7 m\xFC"
                          "de.bmp";
    char buffer[kBufferBytes];

    ASSERT_EQ(CopyBoundedString(buffer, source, kBufferBytes), S_OK);

    EXPECT_STREQ(buffer, source);
}
