/*
 * Checks the batch's text and geometry helpers. It covers shortening the current-clip line,
 * fitting a preview rectangle into a frame, task and overall percentages and the tray image index.
 * It also checks the failure count text, remaining-time estimates and the "Converting" animation
 * text. Characters counts UTF-8 characters, so that limits on shortened text can be checked by
 * characters rather than by bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "rules/batch/BatchProgress.h"
#include "rules/batch/ClipText.h"
#include "rules/batch/PreviewFit.h"

namespace tessaro {
namespace {

size_t Characters(const std::string& text)
{
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx; skipping them counts each multi-byte character
    // once.
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

TEST(ShortenClipTextTest, DropsTheFoldersNextToTheFileName)
{
    const std::string text =
        "Current Clip [1/2]: C:/Users/Somebody/Documents/My Videos/Converted Output/holiday_clip_(new).mp4";
    // The 97 bytes are over the limit, so the folders after the first two are replaced by "..",
    // giving 63 bytes with the file name whole.
    ASSERT_EQ(text.size(), 97u);
    const std::string shown = ShortenClipText(text);
    EXPECT_EQ(shown, "Current Clip [1/2]: C:/Users/Somebody/../holiday_clip_(new).mp4");
    EXPECT_EQ(shown.size(), 63u);
}

TEST(ShortenClipTextTest, ShortTextsStayAndLongNamesAreCut)
{
    EXPECT_EQ(ShortenClipText("Current Clip [1/1]: /out/a_(new).mp4"), "Current Clip [1/1]: /out/a_(new).mp4");
    // When no folders can be dropped, the name is cut: 63 bytes are kept and ".." is added, giving
    // 65.
    const std::string longName = "Current Clip [1/1]: /" + std::string(80, 'n') + ".mp4";
    const std::string shown = ShortenClipText(longName);
    EXPECT_EQ(shown.size(), 65u);
    EXPECT_EQ(shown.substr(63), "..");
}

TEST(ShortenClipTextTest, TheLabelIsNeverTouchedAndNoCharacterIsCut)
{
    // Slashes in the label before "]: " are no folders.
    const std::string label = "Current Clip [10/12]: ";
    const std::string text = label + "/home/" + std::string(30, 'x') + "/日本語の動画/" + std::string(20, 'y') + "ä.mp4";
    const std::string shown = ShortenClipText(text);
    EXPECT_EQ(shown.substr(0, label.size()), label);
    EXPECT_LE(Characters(shown), 63u);
    EXPECT_NE(shown.find("/../"), std::string::npos);
    // A 22-byte label, 38 letters, nine three-byte characters and ".mp4" are cut to 65 characters,
    // so the cut counts characters, not bytes.
    const std::string cut = ShortenClipText(label + std::string(38, 'z') + "日本語日本語日本語.mp4");
    EXPECT_EQ(Characters(cut), 65u);
    EXPECT_EQ(cut.substr(cut.size() - 2), "..");
}

TEST(FitRectTest, KeepsTheAspectCentred)
{
    const struct {
        // For a 320x240 source in 278x210, the picture is 278 wide and 208 high, with one line
        // above and one below. For a 240x320 source the picture is 158 wide, starting at 60. For a
        // 1280x720 source it is 156 high, starting at 27. A source of zero size gets the whole
        // destination.
        TRect s, d, expected;
    } cases[] = {
        {{0, 0, 320, 240}, {0, 0, 278, 210}, {0, 1, 278, 209}},
        {{0, 0, 240, 320}, {0, 0, 278, 210}, {60, 0, 218, 210}},
        {{0, 0, 1280, 720}, {0, 0, 278, 210}, {0, 27, 278, 183}},
        {{0, 0, 0, 0}, {0, 0, 278, 210}, {0, 0, 278, 210}},
    };
    for (const auto& c : cases) {
        const TRect r = FitRect(c.s, c.d);
        EXPECT_EQ(r.Left, c.expected.Left);
        EXPECT_EQ(r.Top, c.expected.Top);
        EXPECT_EQ(r.Right, c.expected.Right);
        EXPECT_EQ(r.Bottom, c.expected.Bottom) << c.s.Width() << "x" << c.s.Height();
    }
}

TEST(BatchProgressTest, PercentagesAreHeldToTheGauge)
{
    // The position over the duration is held to 0..100, and a duration of zero or below gives 0.
    EXPECT_EQ(TaskPercent(500, 1000), 50);
    EXPECT_EQ(TaskPercent(500, -1), 0);
    EXPECT_EQ(TaskPercent(500, 0), 0);
    EXPECT_EQ(TaskPercent(2000, 1000), 100);
    EXPECT_EQ(TaskPercent(-10, 1000), 0);
    // Task index 2 of 4 at 50 %: round(25 x 2 + 12.5) = 62, tray image 6.
    EXPECT_EQ(OverallPercent(2, 50, 4), 62);
    EXPECT_EQ(TrayImageIndex(OverallPercent(2, 50, 4)), 6);
    // Index 3 of 3 at 100 % would reach 133, so the overall value is held to 100.
    EXPECT_EQ(OverallPercent(3, 100, 3), 100);
    // Image indexes are held to 0..10, so 130 gives 10 and -4 gives 0.
    EXPECT_EQ(TrayImageIndex(130), 10);
    EXPECT_EQ(TrayImageIndex(-4), 0);
}

TEST(BatchProgressTest, TheEndOfABatchWithFailuresSaysHowManyFailed)
{
    EXPECT_EQ(FailedTasksText(1), "1 task failed");
    EXPECT_EQ(FailedTasksText(4), "4 tasks failed");
    // The optional second count adds the tasks that were not converted.
    EXPECT_EQ(FailedTasksText(1, 3), "1 task failed, 3 not converted");
}

TEST(BatchProgressTest, RemainingTimeTexts)
{
    EXPECT_EQ(RemainingTimeText(RemainingTimeEstimate(100, 0, 1000000, std::nullopt)), "??:??:??");
    // 25 of 100 done after 60 s, given in microseconds, leaves three times as long: 180 s, shown
    // as 00:03:00.
    EXPECT_EQ(RemainingTimeText(RemainingTimeEstimate(100, 25, 60000000, std::nullopt)), "00:03:00");
    // At 100 of 100, the fourth argument (5000000) is returned as the estimate.
    EXPECT_EQ(RemainingTimeEstimate(100, 100, 90000000, 5000000), 5000000);
    EXPECT_EQ(RemainingTimeText(-1), "??:??:??");
    EXPECT_EQ(ConvertingText(1), "Converting.");
    EXPECT_EQ(ConvertingText(3), "Converting...");
    // The dots go round in four steps, so 4 shows none again.
    EXPECT_EQ(ConvertingText(4), "Converting");
}

}  // namespace
}  // namespace tessaro
