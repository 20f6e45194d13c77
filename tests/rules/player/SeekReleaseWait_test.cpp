/*
 * Checks the wait that follows a slider release. Work posted to the main thread runs during the
 * wait, which ends when the position text differs from the given one or at the timeout. A second
 * wait started meanwhile is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "rules/player/PlayerPanelState.h"
#include "platform/core/MainThread.h"

namespace tessaro {
namespace {

TEST(SeekReleaseWait, EndsAtTheFirstChangedTextOrAtTheTimeout)
{
    std::string text = "00:00:01.000";
    PostToMainThread([&] { text = "00:00:01.040"; });
    EXPECT_TRUE(WaitForPositionText([&] { return text; }, "00:00:01.000"));
    EXPECT_EQ(text, "00:00:01.040");

    // The text cannot change here, so the wait runs to its timeout argument of 30 and reports
    // false.
    EXPECT_FALSE(WaitForPositionText([&] { return text; }, text, 30));
    EXPECT_FALSE(SeekReleaseWaiting());
}

TEST(SeekReleaseWait, ACallDuringTheWaitReturnsAtOnce)
{
    std::string text = "a";
    bool nestedResult = true, waitingSeen = false;
    PostToMainThread([&] {
        waitingSeen = SeekReleaseWaiting();
        // Answers false without waiting, because another wait is already running.
        nestedResult = WaitForPositionText([] { return std::string("x"); }, "y");
        text = "b";
    });
    EXPECT_TRUE(WaitForPositionText([&] { return text; }, "a"));
    EXPECT_TRUE(waitingSeen);
    EXPECT_FALSE(nestedResult);  // would have answered true at once had it waited
}

}  // namespace
}  // namespace tessaro
