/*
 * Checks the option-text helpers. ForEachOptionLine splits a block of name=value lines, normalises
 * each line and passes only the lines of the requested group to a callback. OptionGroupOf maps a
 * name to its group. Recorded collects the callback's pairs, so each table case compares the whole
 * call sequence in one check.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/converter/OptionText.h"

namespace tessaro {
namespace {

// One table row. Label names the case in failure output, and Calls is the exact ordered list of
// name and value pairs the callback must receive for Text filtered by Group.
struct TextCase {
    const char* Label;
    std::string Text;
    int Group;
    std::vector<TOptionLine> Calls;
};

// Records each callback in the order it arrives, so a missing, extra or reordered call shows up as
// a vector mismatch.
std::vector<TOptionLine> Recorded(const std::string& text, int group)
{
    std::vector<TOptionLine> calls;
    ForEachOptionLine(text, group, [&](const std::string& n, const std::string& v) { calls.push_back({n, v}); });
    return calls;
}

TEST(OptionText, LinesReachTheOptionSetterOfTheirGroupOnly)
{
    // Holds one line for each group from 0 to 5, so each "group N" case below proves that only one
    // line passes the filter; for example, group 3 keeps only s=320x240.
    const std::string mixed = "vcodec=mpeg4\napre=fast\ns=320x240\nvfilters=hflip\nnewvideo=1\nab=64000";
    const TextCase cases[] = {
        {"<CRLF> separator", "vn=1<CRLF>ab=64000", 5, {{"vn", "1"}, {"ab", "64000"}}},
        {"CR LF separator", "vn=1\r\nab=64000", 5, {{"vn", "1"}, {"ab", "64000"}}},
        {"lone CR", "vn=1\rab=64000", 5, {{"vn", "1"}, {"ab", "64000"}}},
        {"lone LF", "vn=1\nab=64000", 5, {{"vn", "1"}, {"ab", "64000"}}},
        {"name lower-cased, value kept", "VCODEC=MPEG4", 2, {{"vcodec", "MPEG4"}}},
        {"codec line not in group 5", "VCODEC=mpeg4", 5, {}},
        {"name without =", "croptop", 5, {{"croptop", ""}}},
        {"value split at first =", "metadata=title=A=B", 5, {{"metadata", "title=A=B"}}},
        {"outer blanks and breaks trimmed", " \r\n s=176x144 \r\n", 3, {{"s", "176x144"}}},
        {"inner blanks kept", "s=176x144 \nab=1", 3, {{"s", "176x144 "}}},
        {"marker is case-sensitive", "vn=1<crlf>ab=1", 5, {{"vn", "1<crlf>ab=1"}}},
        {"empty line is an empty name", "a=1\n\nb=2", 5, {{"a", "1"}, {"", ""}, {"b", "2"}}},
        {"trailing marker adds nothing", "a=1<CRLF>", 5, {{"a", "1"}}},
        {"group 0", mixed, 0, {{"newvideo", "1"}}},
        {"group 1", mixed, 1, {{"apre", "fast"}}},
        {"group 2", mixed, 2, {{"vcodec", "mpeg4"}}},
        {"group 3", mixed, 3, {{"s", "320x240"}}},
        {"group 4", mixed, 4, {{"vfilters", "hflip"}}},
        {"group 5", mixed, 5, {{"ab", "64000"}}},
        {"empty text", "", 5, {}},
    };
    // The label is streamed after the expectation, so a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ(Recorded(c.Text, c.Group), c.Calls) << c.Label;
}

TEST(OptionText, GroupsOfTheNames)
{
    EXPECT_EQ(OptionGroupOf("newaudio"), ogNewStreams);
    EXPECT_EQ(OptionGroupOf("newsubtitle"), ogNewStreams);
    EXPECT_EQ(OptionGroupOf("spre"), ogPresets);
    EXPECT_EQ(OptionGroupOf("scodec"), ogCodecs);
    EXPECT_EQ(OptionGroupOf("s"), ogFrameSize);
    EXPECT_EQ(OptionGroupOf("vfilters"), ogFilters);
    EXPECT_EQ(OptionGroupOf(""), ogOther);
    // fpre ends in "pre" like apre and spre, but it still falls to ogOther, just as the empty name
    // does.
    EXPECT_EQ(OptionGroupOf("fpre"), ogOther);
}

}  // namespace
}  // namespace tessaro
