/*
 * Checks which names get the "unicode:utf8:" prefix. ToFFmpegFileName wraps a name only when
 * NeedsUnicodeName finds bytes above ASCII and no listed protocol prefix. FFmpegFileNameToWide
 * strips that prefix again.
 */
#include "engine/io/FFmpegFileName.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(NeedsUnicodeName, PrefixesPassAndHighBytesNeedIt)
{
    struct Case {
        const char* name;
        bool needs;
    } cases[] = {
        {"/tmp/clip.mp4", false},
        {"/tmp/clip-äöü.mp4", true},
        {"/tmp/日本.avi", true},
        {"http://example.com/日本.mp4", false},
        {"udp:日本", false},
        {"rtp:ä", false},
        {"tcp:ä", false},
        {"pipe:ä", false},
        {"gopher:ä", false},
        {"stream:ä", false},
        {"unicode:utf8:/tmp/ä.mp4", false},
        // Prefixes compare with letter case; others are file names.
        {"HTTP:ä", true},
        {"file:ä", true},
        {"file:/tmp/a.mp4", false},
        {"C:ä", true},
        {":ä", true},
        {"ht:ä", true},
        {"", false},
    };
    // Prefix matching is case-sensitive and needs one of the listed schemes. "HTTP:", "file:"
    // followed by a high byte, a drive letter or a bare colon therefore count as plain file names.
    for (const Case& c : cases)
        EXPECT_EQ(NeedsUnicodeName(c.name), c.needs) << c.name;
}

TEST(ToFFmpegFileName, WrapsOnlyNamesThatNeedIt)
{
    EXPECT_EQ(ToFFmpegFileName("/tmp/a.mp4"), "/tmp/a.mp4");
    EXPECT_EQ(ToFFmpegFileName("/tmp/日本.mp4"), "unicode:utf8:/tmp/日本.mp4");
    EXPECT_EQ(ToFFmpegFileName("http://h/ä"), "http://h/ä");
    const std::string longName = "/tmp/" + std::string(3000, 'x') + "ä.mp4";
    EXPECT_EQ(ToFFmpegFileName(longName), "unicode:utf8:" + longName);
    // The round trip gives back the original name even at 3000 characters.
    EXPECT_EQ(FFmpegFileNameToWide(ToFFmpegFileName(longName)), longName);
}

TEST(FFmpegFileNameToWide, StripsOnlyAWholePrefix)
{
    EXPECT_EQ(FFmpegFileNameToWide("unicode:utf8:"), "unicode:utf8:");
    EXPECT_EQ(FFmpegFileNameToWide("unicode:utf8:/tmp/日本.mp4"), "/tmp/日本.mp4");
    EXPECT_EQ(FFmpegFileNameToWide("unicode:utf8:a:b"), "a:b");
    EXPECT_EQ(FFmpegFileNameToWide("/tmp/a.mp4"), "/tmp/a.mp4");
    // Only the full prefix followed by a nonempty rest is stripped; the bare prefix or a partial
    // one stays as it is.
    EXPECT_EQ(FFmpegFileNameToWide("unicode:utf"), "unicode:utf");
}

}  // namespace
}  // namespace tessaro
