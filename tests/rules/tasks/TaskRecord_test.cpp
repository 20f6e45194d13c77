/*
 * Tests how a task record is built from probe results. NewTaskRecord copies the probe's facts and
 * texts into a TTree and fills the profile fields with "---" and -1. The texts are cut from the
 * probe's report by DurationTextOf, TotalTimeTextOf and SizeTextOf. NodeKindOf classes a node by
 * its level and its record, and TakeTaskId hands out ids from the global NextTaskId.
 */
#include <gtest/gtest.h>

#include "rules/tasks/TaskGlobals.h"
#include "rules/tasks/TaskRecord.h"

namespace tessaro {
namespace {

// The report has CRLF line ends, and the file-level duration comes before a stream's duration.
const char* const kInfo =
    "File Name: /v/trip.mp4\r\n"
    "File Size: 1.23 mb\r\n"
    "Duration: 00:10:00.040\r\n"
    "Stream #0, Duration: 00:09:59.000\r\n";

TEST(TaskRecordTest, NewTaskTakesTheProbeTextsAndStartsWithoutProfile)
{
    // The duration 600040000 in microseconds is the report's 00:10:00.040.
    TProbeFacts facts{"/v/trip.mp4", kInfo, 600040000, 1, 1, 320, 240};
    const TTree r = NewTaskRecord(facts, 7);
    EXPECT_EQ(r.TaskId, 7);
    EXPECT_EQ(r.SourceFile, "/v/trip.mp4");
    EXPECT_EQ(r.Caption, "trip.mp4");
    EXPECT_EQ(r.OutputName, "/v/trip.mp4");
    // The duration text drops the fraction, and the size unit is written in capitals ("mb" becomes
    // "MB").
    EXPECT_EQ(r.DurationText, "00:10:00");
    EXPECT_EQ(r.SizeText, "1.23 MB");
    EXPECT_EQ(r.ProfileName, "---");
    EXPECT_EQ(r.EstimatedSize, "---");
    EXPECT_EQ(r.State, "---");
    EXPECT_EQ(r.ProfileIndex, -1);
    EXPECT_EQ(r.Volume, -1);
    EXPECT_EQ(r.Duration, 600040000);
    EXPECT_TRUE(r.HasAudio);
    EXPECT_TRUE(r.HasVideo);
    EXPECT_EQ(r.SourceWidth, 320);
    EXPECT_EQ(r.SourceHeight, 240);
    // Only the first "Duration:" is read, so the stream's 00:09:59.000 is ignored.
    EXPECT_EQ(TotalTimeTextOf(kInfo), "00:10:00.040");
}

// The record holds the picture as it is shown: a quarter turn swaps the
// stored size and turns the pixel aspect over.
TEST(TaskRecordTest, SourceSizeAndPixelAspectAreThoseOfTheUprightPicture)
{
    // The pixel aspect is the display aspect times height over width: (16/9)*1080/1440 = 4/3 and
    // (16/9)*576/720 = 64/45. A quarter turn inverts it. A display aspect of 0 gives 1.
    const struct {
        int width, height, rotation;
        double displayAspect;
        int uprightWidth, uprightHeight;
        double pixelAspect;
    } cases[] = {
        {320, 180, 0, 16.0 / 9, 320, 180, 1.0},
        {320, 180, 90, 16.0 / 9, 180, 320, 1.0},
        {320, 180, 180, 0, 320, 180, 1.0},
        {320, 180, 270, 0, 180, 320, 1.0},
        {1440, 1080, 0, 16.0 / 9, 1440, 1080, 4.0 / 3},
        {1440, 1080, 90, 16.0 / 9, 1080, 1440, 3.0 / 4},
        {720, 576, 0, 16.0 / 9, 720, 576, 64.0 / 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " @" + std::to_string(c.rotation));
        TProbeFacts facts{"/v/phone.mp4", kInfo, 1000000, 1, 1, c.width, c.height, c.rotation, c.displayAspect};
        const TTree r = NewTaskRecord(facts, 1);
        EXPECT_EQ(r.SourceWidth, c.uprightWidth);
        EXPECT_EQ(r.SourceHeight, c.uprightHeight);
        EXPECT_NEAR(r.SourcePixelAspect, c.pixelAspect, 1e-6);
    }
}

TEST(TaskRecordTest, AFileWithoutVideoHasNoFrameSize)
{
    // Without video the size is -1, even though the facts give 0 by 0.
    TProbeFacts facts{"/a/tone.mp3", kInfo, 3000000, 1, 0, 0, 0};
    const TTree r = NewTaskRecord(facts, 0);
    EXPECT_FALSE(r.HasVideo);
    EXPECT_EQ(r.SourceWidth, -1);
    EXPECT_EQ(r.SourceHeight, -1);
}

struct TextCase {
    const char* info;
    const char* duration;
    const char* total;
    const char* size;
};

class ProbeTextCutTest : public ::testing::TestWithParam<TextCase> {};

// A missing label gives an empty text, and "kb" becomes "KB".
TEST_P(ProbeTextCutTest, CutsAtTheLineEnd)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(DurationTextOf(c.info), c.duration);
    EXPECT_EQ(TotalTimeTextOf(c.info), c.total);
    EXPECT_EQ(SizeTextOf(c.info), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ProbeTextCutTest,
    ::testing::Values(
        // An unknown duration reads "N/A", never what follows on the next line.
        TextCase{"File Size: 10 kb\r\nDuration: N/A\r\nStream #0\r\n", "N/A", "N/A", "10 KB"},
        TextCase{"Duration: 01:02:03.456\r\n", "01:02:03", "01:02:03.456", ""},
        // No line end within 51 characters: the size is cut there.
        TextCase{"File Size: 0123456789012345678901234567890123456789012345", "", "",
                 "0123456789012345678901234567890123456789"},
        TextCase{"", "", "", ""}));

// Level 0 is a task, or a merge group when IsMergeGroup is set. Level 1 is a marker when the
// record has no source file and a merge member when it has one. Level 2 is a detail.
TEST(TaskRecordTest, MarkersAndDetailsCarryNoProfile)
{
    const TTree marker = MarkerRecord("Effect");
    EXPECT_EQ(marker.Caption, "Effect");
    EXPECT_EQ(marker.ProfileIndex, -1);
    EXPECT_TRUE(marker.SourceFile.empty());
    TTree member;
    member.SourceFile = "/v/a.mp4";
    member.Caption = "a.mp4";
    TTree group;
    group.IsMergeGroup = true;
    EXPECT_EQ(NodeKindOf(0, TTree{}), TNodeKind::nkTask);
    EXPECT_EQ(NodeKindOf(0, group), TNodeKind::nkMergeGroup);
    EXPECT_EQ(NodeKindOf(1, marker), TNodeKind::nkMarker);
    EXPECT_EQ(NodeKindOf(1, MarkerRecord("Clip")), TNodeKind::nkMarker);
    EXPECT_EQ(NodeKindOf(1, MarkerRecord("Crop")), TNodeKind::nkMarker);
    EXPECT_EQ(NodeKindOf(1, member), TNodeKind::nkMergeMember);
    EXPECT_EQ(NodeKindOf(2, MarkerRecord("Brightness = 10")), TNodeKind::nkDetail);
}

// NextTaskId is set to 0 first, so the ids do not depend on other tests. TakeTaskId returns the
// current value and then increments it.
TEST(TaskRecordTest, IdsOnlyGrow)
{
    NextTaskId = 0;
    EXPECT_EQ(TakeTaskId(), 0);
    EXPECT_EQ(TakeTaskId(), 1);
    EXPECT_EQ(NextTaskId, 2);
}

}  // namespace
}  // namespace tessaro
