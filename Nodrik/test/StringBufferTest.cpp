/*
 * Checks a text field of limited length laid over storage that the caller owns. Text that fits is
 * copied with a zero byte after it; longer text is cut and reported by its lengths alone.
 */
#include "Nodrik/StringBuffer.h"

#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Nodrik::StringBuffer;
using TestSupport::TraceCapture;
typedef TraceCapture::Message Message;

TEST(StringBufferTest, ShortTextIsCopiedWithAZeroByte)
{
    // A maximum length of 4 needs five bytes, since the zero byte is not counted. The 'x' fill
    // makes a missing zero visible.
    char storage[5];
    std::memset(storage, 'x', sizeof(storage));
    StringBuffer field(storage, 4);
    TraceCapture capture;
    field.Assign("abcd");
    EXPECT_STREQ("abcd", storage);
    EXPECT_EQ(4u, field.GetLength());
    field.Assign("");
    EXPECT_STREQ("", field.GetBuffer());
    EXPECT_EQ(0u, field.GetLength());
    EXPECT_TRUE(capture.Messages().empty());
}

TEST(StringBufferTest, OverlongTextIsCutAndWarnedAboutWithoutTheText)
{
    char storage[6];
    std::memset(storage, 'x', sizeof(storage));
    // With length 4 the text takes bytes 0 to 3 and the zero byte takes 4, so 5 is the first byte
    // outside.
    storage[5] = '#'; // past the field: must stay untouched
    StringBuffer field(storage, 4);
    TraceCapture capture;
    field.Assign("secret");
    EXPECT_EQ("secr", field.ToString());
    EXPECT_STREQ("secr", storage);
    EXPECT_EQ('#', storage[5]);
    EXPECT_EQ(4u, field.GetLength());
    EXPECT_EQ(4u, field.GetMaxLength());
    // These fields carry passwords: the report gives lengths only.
    EXPECT_EQ((std::vector<Message>{{3, "WARNING: Assign - String length overrun the buffer size"},
                                    {1, "  length: 6, maxLength: 4"}}),
              capture.Messages());
    // Searching for the part that was kept also finds the full text.
    EXPECT_FALSE(capture.ContainsFragment("secr"));
}

} // namespace
